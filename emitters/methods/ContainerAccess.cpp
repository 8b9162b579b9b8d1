// The pieces shared by the method emitters (see ContainerAccess.hpp).
#include "emitters/methods/ContainerAccess.hpp"

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

std::string noElementValue(const FieldSpec& element) {
  return std::holds_alternative<TypePrimInt>(element.type) ? "0" : "NULL";
}

void emitChunkWalk(Emission& e, const TypeRef& container, std::string_view giveUp) {
  e.block(R"(
    $type$t = x;
    int m = n;
    if(n < 0 || x == NULL) $giveUp$
    while(m >= t->chunk_num) {
      m -= t->chunk_num;
      t = t->next;
      if(t == x) $giveUp$
    }
  )",
          {{"type", getTypeType(container)}, {"giveUp", giveUp}});
}

void forEachTaggedAccessor(const TypeRef& type, const std::vector<Alternative>& alternatives,
                           FunctionRef<void(const TaggedAccessor&)> visit) {
  for (const auto& alternative : alternatives) {
    const TagSpec& tag = alternative.first;
    for (const auto& f : alternative.second)
      visit(TaggedAccessor{&tag, &f, getFieldName(f), getTypeType(f), getTaggedFieldName(tag, f)});
    emitFuncPtr(tag, [&](const TypeRef&, const std::string& name, const std::vector<TypeRef>&) {
      visit(TaggedAccessor{&tag, nullptr, name, getFuncPtrType(type, tag, name),
                           getTaggedFieldNameForFuncPtr(tag, name)});
    });
  }
  for (const auto& f : getCommonFields(alternatives))
    visit(TaggedAccessor{nullptr, &f, getFieldName(f), getTypeType(f), {getFieldName(f)}});
  emitCommonFuncPtr(alternatives, [&](const TypeRef&, const std::string& name, const std::vector<TypeRef>&) {
    visit(TaggedAccessor{nullptr, nullptr, name, getCommonFuncPtrType(type, name), {name}});
  });
}

void emitNotNullCheck(Emission& e, std::string_view value, std::string_view what, std::string_view function) {
  e.line("GC_REQUIRE($value$ != NULL, \"$function$\", \"NULL $what$\");",
         {{"value", value}, {"what", what}, {"function", function}});
}

void emitContextCheck(Emission& e, std::string_view function) {
  e.line("GC_REQUIRE(cx != NULL, \"$function$\", \"NULL context\");", {{"function", function}});
}

void emitAlternativeCheck(Emission& e, const TagSpec& tag, std::string_view function) {
  e.line("GC_REQUIRE(GETTAG(x) == $tag$, \"$function$\", \"object of another alternative\");",
         {{"tag", getTagName(tag)}, {"function", function}});
}

void emitTagSwitch(Emission& e, const std::vector<Alternative>& alternatives, std::string_view function,
                   FunctionRef<void(const TagSpec&)> caseBody) {
  e.line("switch (GETTAG(x)) {");
  emitTagCases(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>&) { caseBody(tag); });
  // A tag of no alternative (a corrupted object, or one of another type)
  // is misuse as an object of another alternative is.
  e.block(R"(
    default:
      GC_stop("$function$", "object of another alternative");
    }
  )",
          {{"function", function}});
}

}  // namespace kelvarn
