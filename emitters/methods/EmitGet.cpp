// Getters: a container's element by index; for a tagged type one getter per
// field and function pointer of every alternative, which first asserts the
// object's tag, and one per field and function pointer common to all
// alternatives, which dispatches on the tag.
#include "emitters/methods/EmitGet.hpp"

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

namespace {

// "return x-><member of tag>.<name>;"
void emitReturnMember(Emission& e, const TagSpec& tag, const std::string& name) {
  e.l("return x->");
  emitFieldName(e, tag);
  e.c(".");
  e.c(name);
  e.c(";");
}

void emitTaggedGetters(Emission& e, const TypeRef& ty, const std::vector<Alternative>& alternatives) {
  const std::vector<ActionParam> params{typeParam(e, ty, "x")};
  auto perAlternative = [&](const Action& ret, std::vector<std::string> suffix, const TagSpec& tag,
                            const std::string& name) {
    const FunctionNameParts function{TMethodName::TMget, ty, suffix};
    e.emitFunDecl(ret, TMethodName::TMget, ty, std::move(suffix), params, [&] {
      e.l("{");
      e.indent([&] {
        emitAlternativeCheck(e, ty, tag, function);
        emitReturnMember(e, tag, name);
      });
      e.l("}");
    });
  };
  auto common = [&](const Action& ret, const std::string& name) {
    e.emitFunDecl(ret, TMethodName::TMget, ty, {name}, params, [&] {
      e.l("{");
      e.indent([&] { emitTagSwitch(e, alternatives, [&](const TagSpec& tag) { emitReturnMember(e, tag, name); }); });
      e.l("}");
    });
  };
  forEachTaggedAccessor(
      alternatives, {[&](const TagSpec& tag, const FieldSpec& f) {
                       perAlternative([&] { emitCType(e, f); }, getTaggedFieldName(tag, f), tag, getFieldName(f));
                     },
                     [&](const TagSpec& tag, const std::string& fp) {
                       perAlternative(textAction(e, getFuncPtrType(ty, tag, fp)), getTaggedFieldNameForFuncPtr(tag, fp),
                                      tag, fp);
                     },
                     [&](const FieldSpec& f) { common([&] { emitCType(e, f); }, getFieldName(f)); },
                     [&](const std::string& fp) { common(textAction(e, getCommonFuncPtrType(ty, fp)), fp); }});
}

void emitContainerGet(Emission& e, const TypeRef& ty, const FieldSpec& element) {
  // An integer element has no NULL: out of range gives 0.
  const std::string none = noElementValue(element);
  e.emitFunDecl([&] { emitCType(e, element); }, TMethodName::TMget, ty, {},
                {typeParam(e, ty, "x"), textParam(e, "int ", "n")},
                [&] {
                  e.l("{");
                  e.indent([&] {
                    emitChunkWalk(e, ty, none);
                    e.l("return t->");
                    emitFieldName(e, element);
                    e.c("[m];");
                  });
                  e.l("}");
                });
}

}  // namespace

void emitGet(Emission& e, const TypeRef& t) {
  emitType(
      e, t, emitNone, emitNone,
      [&](const TypeRef& ty, const std::vector<Alternative>& alternatives, const std::vector<TypeDefAttr>&) {
        emitTaggedGetters(e, ty, alternatives);
      },
      [&](const TypeRef& ty, const TagSpec&, const FieldSpec& element, const std::vector<TypeDefAttr>&) {
        emitContainerGet(e, ty, element);
      });
}

}  // namespace kelvarn
