// `new`: a fresh object in the young generation. A container starts as one
// empty base chunk; a tagged value gets the size of its own alternative's
// structure (not of the whole union), carries that alternative's tag and has
// every field and every function-pointer member reset. The engine hands out
// memory that earlier objects used, so nothing may be left as it was found.
#include "emitters/methods/EmitNew.hpp"

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace constructor {

void emitConstructor(Emission& e, const TypeRef& t, TMethodName method, std::vector<std::string> suffix,
                     const std::vector<ActionParam>& params, const Action& statements) {
  e.emitFunDecl([&] { emitCType(e, t); }, method, t, std::move(suffix), params, [&] {
    e.l("{");
    e.indent([&] {
      e.l("");
      emitCType(e, t);
      e.c("x;");
      statements();
      e.l("return x;");
    });
    e.l("}");
  });
}

void emitAllocation(Emission& e, const TypeRef& t, std::string_view allocator, bool cast, const TagSpec& tag,
                    const Action& size) {
  e.l("x = ");
  if (cast) {
    e.c("(");
    emitCType(e, t);
    e.c(")");
  }
  e.c(allocator);
  e.c("(cx, (int)");
  emitTagName(e, tag);
  e.c(", sizeof(");
  size();
  e.c("));");
}

Action containerSize(Emission& e, const TypeRef& t) {
  return [&e, &t] { emitCTypeForEntity(e, t); };
}

Action alternativeSize(Emission& e, const TagSpec& tag) {
  return [&e, &tag] {
    e.c("struct ");
    emitTagName(e, tag);
  };
}

void emitEmptyRing(Emission& e) {
  e.l("x->next = x;");
  e.l("x->prev = x;");
  e.l("x->chunk_num = 0;");
}

void emitMemberStore(Emission& e, const TagSpec& tag, const FieldSpec& field) {
  e.l("x->");
  emitFieldName(e, tag);
  e.c(".");
  emitFieldName(e, field);
}

void emitFieldResets(Emission& e, const TagSpec& tag, const std::vector<FieldSpec>& fields) {
  const auto pointer = [&](const FieldSpec& f) {
    emitMemberStore(e, tag, f);
    e.c(" = NULL;");
  };
  const auto integer = [&](const FieldSpec& f) {
    emitMemberStore(e, tag, f);
    e.c(" = 0;");
  };
  for (const auto& f : fields) emitField(e, f, integer, pointer, pointer);
  emitFuncPtrResets(e, tag);
}

void emitFuncPtrResets(Emission& e, const TagSpec& tag) {
  emitFuncPtr(tag, [&](const TypeRef&, const std::string& name, const std::vector<TypeRef>&) {
    e.l("x->");
    emitFieldName(e, tag);
    e.c("." + name + " = NULL;");
  });
}

}  // namespace constructor

void emitNew(Emission& e, const TypeRef& t) {
  using namespace constructor;
  emitType(
      e, t, emitNone, emitNone,
      [&](const TypeRef& ty, const std::vector<Alternative>& alternatives, const std::vector<TypeDefAttr>&) {
        for (const auto& alternative : alternatives) {
          const TagSpec& tag = alternative.first;
          const std::vector<FieldSpec>& fields = alternative.second;
          emitConstructor(e, ty, TMethodName::TMnew, {getTagName(tag)}, {}, [&] {
            emitAllocation(e, ty, "GC_alloc_young", true, tag, alternativeSize(e, tag));
            emitFieldResets(e, tag, fields);
          });
        }
      },
      [&](const TypeRef& ty, const TagSpec& tag, const FieldSpec&, const std::vector<TypeDefAttr>&) {
        emitConstructor(e, ty, TMethodName::TMnew, {}, {}, [&] {
          emitAllocation(e, ty, "GC_alloc_young", true, tag, containerSize(e, ty));
          emitEmptyRing(e);
        });
      });
}

}  // namespace kelvarn
