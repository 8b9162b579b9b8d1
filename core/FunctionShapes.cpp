// Shapes of generated functions that several emitters share: bodies, appenders, tag switches, element walks.
#include "core/FunctionShapes.hpp"

#include "core/CSyntax.hpp"

namespace kelvarn {

const std::vector<std::string> kAppendSuffix{"append"};

void emitBody(Emission& e, FunctionRef<void()> statements) {
  e.line("{");
  e.indent(statements);
  e.line("}");
}

void emitContextUnused(Emission& e) { e.line("(void)cx;"); }

void emitReturnBody(Emission& e, std::string_view value) {
  e.block(R"(
    {
      return $value$;
    }
  )",
          {{"value", value}});
}

void emitAppendFunction(Emission& e, TMethodName method, const TypeRef& t, std::initializer_list<Param> params,
                        FunctionRef<void()> statements) {
  // `tail` goes ahead of the caller's params. The call built in emitAppendingFunctions relies on
  // this, since it passes retval first.
  std::vector<Param> withTail{Param{"struct QLstring *", "tail"}};
  withTail.insert(withTail.end(), params.begin(), params.end());
  e.function("struct QLstring *", method, t, kAppendSuffix, withTail, [&] { emitBody(e, statements); });
}

void emitAppendingFunctions(Emission& e, TMethodName method, const TypeRef& t, std::initializer_list<Param> params,
                            FunctionRef<void()> statements) {
  // The arguments of the append call. With params x and y this is "retval, x, y", and retval fills
  // the tail slot.
  std::string args = "retval";
  for (const Param& p : params) args += ", " + p.name;
  e.function("struct QLstring *", method, t, {}, params, [&] {
    // The append call returns the last chunk, which is discarded because the caller gets the head,
    // retval.
    e.block(R"(
      {
        struct QLstring *retval;
        GC_REQUIRE(cx != NULL, "$name$", "NULL context");
        retval = QLstring_new(cx);
        (void)$append$;
        return retval;
      }
    )",
            {{"append", e.call(method, t, kAppendSuffix, {args})}, {"name", e.name(method, t)}});
  });
  // The wrapper just written calls this _append function, so the two are always emitted together.
  emitAppendFunction(e, method, t, params, statements);
}

void emitTagSwitchBreaking(Emission& e, const std::vector<Alternative>& alternatives,
                           FunctionRef<void(const TagSpec&, const std::vector<FieldSpec>&)> body) {
  e.line("switch (GETTAG(x)) {");
  emitTagCases(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
    body(tag, fields);
    // Every case ends in a break, so cases never fall through. A tag with no case reaches
    // `default` and does nothing.
    e.line("break;");
  });
  e.block(R"(
    default:
      break;
    }
  )");
}

void emitElementWalk(Emission& e, std::string_view base, std::string_view cursor, FunctionRef<void()> body) {
  // These holes are shared by the three lines below that name base or cursor.
  const std::initializer_list<Hole> holes{{"base", base}, {"cursor", cursor}};
  e.line("if ($base$ != NULL) {", holes);
  e.indent([&] {
    e.line("do{");
    e.indent([&] {
      e.line("for(i = 0; i < $cursor$->chunk_num; i++) {", holes);
      e.indent(body);
      e.line("}");
    });
    // `cursor` is never assigned here, so the caller must set it to `base` first. The do-while
    // visits `base` even when it is the only chunk, and it stops once the ring leads back to
    // `base`. A chunk whose chunk_num is 0 runs no body.
    e.line("} while(($cursor$ = $cursor$->next) != $base$);", holes);
  });
  e.line("}");
}

}  // namespace kelvarn
