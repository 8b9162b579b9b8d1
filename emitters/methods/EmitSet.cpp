// Setters: a container's element by index; for a tagged type one setter per
// field and function pointer of every alternative, which first asserts the
// object's tag, and one per field and function pointer common to all
// alternatives, which dispatches on the tag.
// A store of a collected object is followed by its write barrier.
#include "emitters/methods/EmitSet.hpp"

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

namespace {

// "x-><member of tag>.<name> = arg;" and, for a field, its barrier.
void emitStoreMember(Emission& e, const TagSpec& tag, const std::string& name, const FieldSpec* field) {
  e.l("x->");
  emitFieldName(e, tag);
  e.c(".");
  e.c(name);
  e.c(" = arg;");
  if (field) emitElementBarrier(e, *field, "x", "arg");
}

void emitTaggedSetters(Emission& e, const TypeRef& ty, const std::vector<Alternative>& alternatives) {
  const Action ret = textAction(e, "void");
  // `field` is null for a function pointer, whose store needs no barrier.
  auto perAlternative = [&](const ActionParam& arg, std::vector<std::string> suffix, const TagSpec& tag,
                            const std::string& name, const FieldSpec* field) {
    const FunctionNameParts function{TMethodName::TMset, ty, suffix};
    e.emitFunDecl(ret, TMethodName::TMset, ty, std::move(suffix), {typeParam(e, ty, "x"), arg}, [&] {
      e.l("{");
      e.indent([&] {
        emitAlternativeCheck(e, ty, tag, function);
        emitStoreMember(e, tag, name, field);
      });
      e.l("}");
    });
  };
  auto common = [&](const ActionParam& arg, const std::string& name, const FieldSpec* field) {
    e.emitFunDecl(ret, TMethodName::TMset, ty, {name}, {typeParam(e, ty, "x"), arg}, [&] {
      e.l("{");
      e.indent([&] {
        emitTagSwitch(e, alternatives, [&](const TagSpec& tag) {
          emitStoreMember(e, tag, name, field);
          e.l("break;");
        });
      });
      e.l("}");
    });
  };
  forEachTaggedAccessor(
      alternatives,
      {[&](const TagSpec& tag, const FieldSpec& f) {
         perAlternative(typeParam(e, f.type, "arg"), getTaggedFieldName(tag, f), tag, getFieldName(f), &f);
       },
       [&](const TagSpec& tag, const std::string& fp) {
         perAlternative(textParam(e, getFuncPtrType(ty, tag, fp), "arg"), getTaggedFieldNameForFuncPtr(tag, fp), tag,
                        fp, nullptr);
       },
       [&](const FieldSpec& f) { common(typeParam(e, f.type, "arg"), getFieldName(f), &f); },
       [&](const std::string& fp) { common(textParam(e, getCommonFuncPtrType(ty, fp), "arg"), fp, nullptr); }});
}

void emitContainerSet(Emission& e, const TypeRef& ty, const FieldSpec& element) {
  e.emitFunDecl(textAction(e, "void"), TMethodName::TMset, ty, {},
                {typeParam(e, ty, "x"), textParam(e, "int ", "n"), typeParam(e, element.type, "arg")}, [&] {
                  e.l("{");
                  e.indent([&] {
                    emitChunkWalk(e, ty, "");
                    e.l("t->");
                    emitFieldName(e, element);
                    e.c("[m] = arg;");
                    emitElementBarrier(e, element, "t", "arg");
                    e.l("return;");
                  });
                  e.l("}");
                });
}

}  // namespace

void emitSet(Emission& e, const TypeRef& t) {
  emitType(
      e, t, emitNone, emitNone,
      [&](const TypeRef& ty, const std::vector<Alternative>& alternatives, const std::vector<TypeDefAttr>&) {
        emitTaggedSetters(e, ty, alternatives);
      },
      [&](const TypeRef& ty, const TagSpec&, const FieldSpec& element, const std::vector<TypeDefAttr>&) {
        emitContainerSet(e, ty, element);
      });
}

}  // namespace kelvarn
