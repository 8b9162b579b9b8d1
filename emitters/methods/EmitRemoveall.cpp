// removeall of a container: the base chunk becomes an empty ring of one. A
// NULL container stops at its check.
#include "emitters/methods/EmitRemoveall.hpp"

#include "core/FunctionShapes.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

namespace {

void emitContainerRemoveall(Emission& e, const TypeRef& t, const TagSpec&, const FieldSpec&,
                            const std::vector<TypeDefAttr>&) {
  e.function("void", TMethodName::TMremoveall, t, {}, {Param{getTypeType(t), "base"}}, [&] {
    e.line("{");
    e.indent([&] {
      emitContextUnused(e);
      emitNotNullCheck(e, "base", "container", e.name(TMethodName::TMremoveall, t));
      e.block(R"(
        base->chunk_num = 0;
        base->next = base;
        base->prev = base;
      )");
    });
    e.line("}");
  });
}

}  // namespace

void emitRemoveall(Emission& e, const TypeRef& t) {
  emitType(e, t, emitNone, emitNone, emitNone, emitContainerRemoveall);
}

}  // namespace kelvarn
