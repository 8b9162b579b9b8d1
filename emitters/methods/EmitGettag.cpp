// gettag of a tagged type: the tag stored with the object.
#include "emitters/methods/EmitGettag.hpp"

#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

void emitGettag(Emission& e, const TypeRef& t) {
  emitType(
      e, t, emitNone, emitNone,
      [&](const TypeRef& ty, const std::vector<Alternative>&, const std::vector<TypeDefAttr>&) {
        e.emitFunDecl(textAction(e, "enum Tags"), TMethodName::TMgettag, ty, {}, {typeParam(e, ty, "x")}, [&] {
          e.l("{");
          e.indent([&] { e.l("return GETTAG(x);"); });
          e.l("}");
        });
      },
      emitNone);
}

}  // namespace kelvarn
