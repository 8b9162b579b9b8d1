// removeall of a container: the base chunk becomes an empty ring of one.
#include "emitters/methods/EmitRemoveall.hpp"

#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

void emitRemoveall(Emission& e, const TypeRef& t) {
  emitType(e, t, emitNone, emitNone, emitNone,
           [&](const TypeRef& ty, const TagSpec&, const FieldSpec&, const std::vector<TypeDefAttr>&) {
             e.emitFunDecl(textAction(e, "void"), TMethodName::TMremoveall, ty, {}, {typeParam(e, ty, "base")}, [&] {
               e.l("{");
               e.indent([&] {
                 e.l("base->chunk_num = 0;");
                 e.l("base->next = base;");
                 e.l("base->prev = base;");
               });
               e.l("}");
             });
           });
}

}  // namespace kelvarn
