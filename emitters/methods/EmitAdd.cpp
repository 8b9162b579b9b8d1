// add of a container: appends one element behind the last one, opening a new
// chunk when the last chunk is full.
#include "emitters/methods/EmitAdd.hpp"

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

void emitAdd(Emission& e, const TypeRef& t) {
  emitType(e, t, emitNone, emitNone, emitNone,
           [&](const TypeRef& ty, const TagSpec&, const FieldSpec& element, const std::vector<TypeDefAttr>&) {
             auto slot = [&](const char* chunk, const char* index) {
               e.l(chunk);
               e.c("->");
               emitFieldName(e, element);
               e.c(index);
               e.c(" = x;");
             };
             auto local = [&](const char* name) {
               e.l("");
               emitCType(e, ty);
               e.c(name);
             };
             e.emitFunDecl(textAction(e, "void"), TMethodName::TMadd, ty, {},
                           {typeParam(e, ty, "base"), typeParam(e, element.type, "x")}, [&] {
                             e.l("{");
                             e.indent([&] {
                               local("m;");
                               local("n;");
                               e.l("m = base->prev;");
                               e.l("if(m->chunk_num >= ");
                               emitFileName(e, ty);
                               e.c("_CONTAINER_CHUNK_SIZE){");
                               e.indent([&] {
                                 e.l("n = ");
                                 e.emitFunCall(TMethodName::TMnew, ty, {}, {});
                                 e.c(";");
                                 e.l("m->next = n;");
                                 e.l("n->prev = m;");
                                 e.l("base->prev = n;");
                                 e.l("n->next = base;");
                                 slot("n", "[0]");
                                 e.l("n->chunk_num = 1;");
                                 // The chunk links are recorded whatever the
                                 // elements are; the element only when it is
                                 // a collected object.
                                 e.l("GC_add_card(cx, m, n);");
                                 e.l("GC_add_card(cx, n, base);");
                                 e.l("GC_add_card(cx, base, n);");
                                 e.l("GC_add_card(cx, n, m);");
                                 emitElementBarrier(e, element, "n", "x");
                               });
                               e.l("}");
                               e.l("else");
                               e.l("{");
                               e.indent([&] {
                                 slot("m", "[m->chunk_num]");
                                 e.l("m->chunk_num++;");
                                 emitElementBarrier(e, element, "m", "x");
                               });
                               e.l("}");
                               e.l("return;");
                             });
                             e.l("}");
                           });
           });
}

}  // namespace kelvarn
