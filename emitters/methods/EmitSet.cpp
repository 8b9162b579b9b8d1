// Setters: a container's element by index; for a tagged type one setter per
// field and function pointer of every alternative, which first checks the
// object's tag, and one per field and function pointer common to all
// alternatives, which dispatches on the tag.
// A store of a collected object is followed by its write barrier. Every
// setter checks first that its object is not NULL: a store into NULL stops
// with the setter's name, and so does a container's store at an index out
// of range.
#include "emitters/methods/EmitSet.hpp"

#include "core/CSyntax.hpp"
#include "core/FunctionShapes.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

namespace {

// Whether storing a value of `f`'s type calls the write barrier (which uses
// the context): a pointer does, an integer does not.
bool hasBarrier(const FieldSpec& f) { return !std::holds_alternative<TypePrimInt>(f.type); }

// "x-><member of tag>.<member> = arg;" and, for a field, its barrier (a
// function pointer needs none).
void emitStoreMember(Emission& e, const TagSpec& tag, const TaggedAccessor& setter) {
  e.line("x->$alternative$.$member$ = arg;", {{"alternative", getFieldName(tag)}, {"member", setter.member}});
  if (setter.field) emitElementBarrier(e, *setter.field, "x", "arg");
}

void emitTaggedSetter(Emission& e, const TypeRef& ty, const std::vector<Alternative>& alternatives,
                      const TaggedAccessor& setter) {
  e.function("void", TMethodName::TMset, ty, setter.suffix,
             {Param{getTypeType(ty), "x"}, Param{setter.valueType, "arg"}}, [&] {
               e.line("{");
               e.indent([&] {
                 if (!setter.field || !hasBarrier(*setter.field))
                   emitContextUnused(e);
                 else
                   emitContextCheck(e, e.name(TMethodName::TMset, ty, setter.suffix));
                 emitNotNullCheck(e, "x", "object", e.name(TMethodName::TMset, ty, setter.suffix));
                 if (setter.tag) {
                   emitAlternativeCheck(e, *setter.tag, e.name(TMethodName::TMset, ty, setter.suffix));
                   emitStoreMember(e, *setter.tag, setter);
                 } else {
                   emitTagSwitch(e, alternatives, e.name(TMethodName::TMset, ty, setter.suffix),
                                 [&](const TagSpec& tag) {
                                   emitStoreMember(e, tag, setter);
                                   e.line("break;");
                                 });
                 }
               });
               e.line("}");
             });
}

void emitContainerSet(Emission& e, const TypeRef& ty, const FieldSpec& element) {
  e.function("void", TMethodName::TMset, ty, {},
             {Param{getTypeType(ty), "x"}, Param{"int ", "n"}, Param{getTypeType(element), "arg"}}, [&] {
               e.line("{");
               e.indent([&] {
                 if (hasBarrier(element)) emitContextCheck(e, e.name(TMethodName::TMset, ty));
                 emitNotNullCheck(e, "x", "container", e.name(TMethodName::TMset, ty));
                 // A store out of range is a failure: it stops, as a
                 // store into NULL does, rather than storing nothing.
                 emitChunkWalk(e, ty, "GC_stop(\"" + e.name(TMethodName::TMset, ty) + "\", \"index out of range\");");
                 if (!hasBarrier(element)) emitContextUnused(e);
                 e.line("t->$elements$[m] = arg;", {{"elements", getFieldName(element)}});
                 emitElementBarrier(e, element, "t", "arg");
                 e.line("return;");
               });
               e.line("}");
             });
}

}  // namespace

void emitSet(Emission& e, const TypeRef& t) {
  emitType(
      e, t, emitNone, emitNone,
      [&](const TypeRef& ty, const std::vector<Alternative>& alternatives, const std::vector<TypeDefAttr>&) {
        forEachTaggedAccessor(ty, alternatives,
                              [&](const TaggedAccessor& setter) { emitTaggedSetter(e, ty, alternatives, setter); });
      },
      [&](const TypeRef& ty, const TagSpec&, const FieldSpec& element, const std::vector<TypeDefAttr>&) {
        emitContainerSet(e, ty, element);
      });
}

}  // namespace kelvarn
