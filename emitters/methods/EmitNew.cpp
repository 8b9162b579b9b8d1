// `new`: a fresh object in the young generation. A container starts as one
// empty base chunk; a tagged value gets the size of its own alternative's
// structure (not of the whole union), carries that alternative's tag and has
// every field and every function-pointer member reset. The engine hands out
// memory that earlier objects used, so nothing may be left as it was found.
#include "emitters/methods/EmitNew.hpp"

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

namespace constructor {

void emitConstructor(Emission& e, const TypeRef& t, TMethodName method, std::vector<std::string> suffix,
                     std::span<const Param> params, FunctionRef<void()> statements) {
  const std::string type = getTypeType(t);
  const std::string name = e.name(method, t, suffix);
  e.function(type, method, t, std::move(suffix), params, [&] {
    e.line("{");
    e.indent([&] {
      e.line("$T$x;", {{"T", type}});
      emitContextCheck(e, name);
      statements();
      e.line("return x;");
    });
    e.line("}");
  });
}

void emitAllocation(Emission& e, const TypeRef& t, std::string_view allocator, bool cast, const TagSpec& tag,
                    std::string_view size) {
  const std::string castText = cast ? "(" + getTypeType(t) + ")" : "";
  e.line("x = $cast$$allocator$(cx, (int)$tag$, sizeof($size$));",
         {{"cast", castText}, {"allocator", allocator}, {"tag", getTagName(tag)}, {"size", size}});
}

void emitYoungAlternative(Emission& e, const TypeRef& t, TMethodName method, const TagSpec& tag,
                          std::span<const Param> params, FunctionRef<void()> statements) {
  emitConstructor(e, t, method, {getTagName(tag)}, params, [&] {
    emitAllocation(e, t, "GC_alloc_young", true, tag, alternativeSize(tag));
    statements();
  });
}

std::string alternativeSize(const TagSpec& tag) { return "struct " + getTagName(tag); }

void emitEmptyRing(Emission& e) {
  e.block(R"(
    x->next = x;
    x->prev = x;
    x->chunk_num = 0;
  )");
}

void emitFieldResets(Emission& e, const TagSpec& tag, const std::vector<FieldSpec>& fields) {
  for (const auto& f : fields) {
    const bool integer = std::holds_alternative<TypePrimInt>(f.type);
    e.line("x->$member$.$field$ = $value$;",
           {{"member", getFieldName(tag)}, {"field", getFieldName(f)}, {"value", integer ? "0" : "NULL"}});
  }
  emitFuncPtrResets(e, tag);
}

void emitFuncPtrResets(Emission& e, const TagSpec& tag) {
  emitFuncPtr(tag, [&](const TypeRef&, const std::string& name, const std::vector<TypeRef>&) {
    e.line("x->$member$.$name$ = NULL;", {{"member", getFieldName(tag)}, {"name", name}});
  });
}

}  // namespace constructor

namespace {

using namespace constructor;

void emitTaggedNew(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives,
                   const std::vector<TypeDefAttr>&) {
  for (const auto& alternative : alternatives) {
    const TagSpec& tag = alternative.first;
    emitYoungAlternative(e, t, TMethodName::TMnew, tag, {}, [&] { emitFieldResets(e, tag, alternative.second); });
  }
}

void emitContainerNew(Emission& e, const TypeRef& t, const TagSpec& tag, const FieldSpec&,
                      const std::vector<TypeDefAttr>&) {
  emitConstructor(e, t, TMethodName::TMnew, {}, {}, [&] {
    emitAllocation(e, t, "GC_alloc_young", true, tag, getTypeTypeForEntity(t));
    emitEmptyRing(e);
  });
}

}  // namespace

void emitNew(Emission& e, const TypeRef& t) { emitType(e, t, emitNone, emitNone, emitTaggedNew, emitContainerNew); }

}  // namespace kelvarn
