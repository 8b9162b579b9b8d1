// removeall of a container: the base chunk becomes an empty ring of one.
#include "emitters/methods/EmitRemoveall.hpp"

#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

void emitContainerRemoveall(Emission& e, const TypeRef& t, const TagSpec&, const FieldSpec&,
                            const std::vector<TypeDefAttr>&) {
  e.function("void", TMethodName::TMremoveall, t, {}, {Param{getTypeType(t), "base"}}, [&] {
    e.block(R"(
      {
        (void)cx;
        base->chunk_num = 0;
        base->next = base;
        base->prev = base;
      }
    )");
  });
}

}  // namespace

void emitRemoveall(Emission& e, const TypeRef& t) {
  emitType(e, t, emitNone, emitNone, emitNone, emitContainerRemoveall);
}

}  // namespace kelvarn
