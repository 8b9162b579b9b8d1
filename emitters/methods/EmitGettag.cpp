// gettag of a tagged type: the tag stored with the object; NULL has none and
// stops at its check.
#include "emitters/methods/EmitGettag.hpp"

#include "core/FunctionShapes.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

namespace {

void emitTaggedGettag(Emission& e, const TypeRef& t, const std::vector<Alternative>&, const std::vector<TypeDefAttr>&) {
  e.function("enum Tags", TMethodName::TMgettag, t, {}, {Param{getTypeType(t), "x"}}, [&] {
    e.line("{");
    e.indent([&] {
      emitContextUnused(e);
      emitNotNullCheck(e, "x", "object", e.name(TMethodName::TMgettag, t));
      e.line("return GETTAG(x);");
    });
    e.line("}");
  });
}

}  // namespace

void emitGettag(Emission& e, const TypeRef& t) { emitType(e, t, emitNone, emitNone, emitTaggedGettag, emitNone); }

}  // namespace kelvarn
