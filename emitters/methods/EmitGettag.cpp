// gettag of a tagged type: the tag stored with the object.
#include "emitters/methods/EmitGettag.hpp"

#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

void emitTaggedGettag(Emission& e, const TypeRef& t, const std::vector<Alternative>&, const std::vector<TypeDefAttr>&) {
  e.function("enum Tags", TMethodName::TMgettag, t, {}, {Param{getTypeType(t), "x"}}, [&] {
    e.block(R"(
      {
        (void)cx;
        return GETTAG(x);
      }
    )");
  });
}

}  // namespace

void emitGettag(Emission& e, const TypeRef& t) { emitType(e, t, emitNone, emitNone, emitTaggedGettag, emitNone); }

}  // namespace kelvarn
