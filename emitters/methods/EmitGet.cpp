// Getters: a container's element by index; for a tagged type one getter per
// field and function pointer of every alternative, which first checks the
// object's tag, and one per field and function pointer common to all
// alternatives, which dispatches on the tag. A tagged getter checks first
// that its object is not NULL; a container's getter gives for NULL, the
// empty container, what it gives out of range.
#include "emitters/methods/EmitGet.hpp"

#include "core/CSyntax.hpp"
#include "core/FunctionShapes.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

namespace {

// "return x-><member of tag>.<member>;"
void emitReturnMember(Emission& e, const TagSpec& tag, const std::string& member) {
  e.line("return x->$alternative$.$member$;", {{"alternative", getFieldName(tag)}, {"member", member}});
}

void emitTaggedGetter(Emission& e, const TypeRef& ty, const std::vector<Alternative>& alternatives,
                      const TaggedAccessor& getter) {
  e.function(getter.valueType, TMethodName::TMget, ty, getter.suffix, {Param{getTypeType(ty), "x"}}, [&] {
    e.line("{");
    e.indent([&] {
      emitContextUnused(e);
      emitNotNullCheck(e, "x", "object", e.name(TMethodName::TMget, ty, getter.suffix));
      if (getter.tag) {
        emitAlternativeCheck(e, *getter.tag, e.name(TMethodName::TMget, ty, getter.suffix));
        emitReturnMember(e, *getter.tag, getter.member);
      } else {
        emitTagSwitch(e, alternatives, e.name(TMethodName::TMget, ty, getter.suffix),
                      [&](const TagSpec& tag) { emitReturnMember(e, tag, getter.member); });
      }
    });
    e.line("}");
  });
}

void emitContainerGet(Emission& e, const TypeRef& ty, const FieldSpec& element) {
  e.function(getTypeType(element), TMethodName::TMget, ty, {}, {Param{getTypeType(ty), "x"}, Param{"int ", "n"}}, [&] {
    e.line("{");
    e.indent([&] {
      // An integer element has no NULL: out of range gives 0.
      emitChunkWalk(e, ty, "return " + noElementValue(element) + ";");
      emitContextUnused(e);
      e.line("return t->$elements$[m];", {{"elements", getFieldName(element)}});
    });
    e.line("}");
  });
}

}  // namespace

void emitGet(Emission& e, const TypeRef& t) {
  emitType(
      e, t, emitNone, emitNone,
      [&](const TypeRef& ty, const std::vector<Alternative>& alternatives, const std::vector<TypeDefAttr>&) {
        forEachTaggedAccessor(ty, alternatives,
                              [&](const TaggedAccessor& getter) { emitTaggedGetter(e, ty, alternatives, getter); });
      },
      [&](const TypeRef& ty, const TagSpec&, const FieldSpec& element, const std::vector<TypeDefAttr>&) {
        emitContainerGet(e, ty, element);
      });
}

}  // namespace kelvarn
