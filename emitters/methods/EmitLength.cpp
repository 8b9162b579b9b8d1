// length of a container: the used slots of all chunks of the ring.
#include "emitters/methods/EmitLength.hpp"

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

void emitLength(Emission& e, const TypeRef& t) {
  emitType(e, t, emitNone, emitNone, emitNone,
           [&](const TypeRef& ty, const TagSpec&, const FieldSpec&, const std::vector<TypeDefAttr>&) {
             e.emitFunDecl(textAction(e, "int"), TMethodName::TMlength, ty, {}, {typeParam(e, ty, "x")}, [&] {
               e.l("{");
               e.indent([&] {
                 e.l("");
                 emitCType(e, ty);
                 e.c("m = x;");
                 e.l("int n = 0;");
                 e.l("do {");
                 e.indent([&] { e.l("n += m->chunk_num;"); });
                 e.l("} while ((m = m->next) != x);");
                 e.l("return n;");
               });
               e.l("}");
             });
           });
}

}  // namespace kelvarn
