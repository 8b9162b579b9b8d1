// remove of a container: takes out the first element equal to `x` (by C
// equality), closing the gap in its chunk and unlinking a chunk other than
// the base that becomes empty. Later equal elements, in the same chunk or in
// another, stay: the function returns as soon as one is gone.
#include "emitters/methods/EmitRemove.hpp"

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

void emitRemove(Emission& e, const TypeRef& t) {
  emitType(e, t, emitNone, emitNone, emitNone,
           [&](const TypeRef& ty, const TagSpec&, const FieldSpec& element, const std::vector<TypeDefAttr>&) {
             auto slot = [&](const char* index) {
               e.c("curr->");
               emitFieldName(e, element);
               e.c(index);
             };
             e.emitFunDecl(textAction(e, "void"), TMethodName::TMremove, ty, {},
                           {typeParam(e, ty, "base"), typeParam(e, element.type, "x")}, [&] {
                             e.l("{");
                             e.indent([&] {
                               e.l("");
                               emitCType(e, ty);
                               e.c("curr = base;");
                               e.l("int i, j;");
                               e.l("do {");
                               e.indent([&] {
                                 e.l("for(i = 0; i < curr->chunk_num; i++) {");
                                 e.indent([&] {
                                   e.l("if(");
                                   slot("[i]");
                                   e.c(" == x) {");
                                   e.indent([&] {
                                     e.l("for(j = i + 1; j < curr->chunk_num; j++)");
                                     e.indent([&] {
                                       e.l("");
                                       slot("[j - 1]");
                                       e.c(" = ");
                                       slot("[j]");
                                       e.c(";");
                                     });
                                     e.l("curr->chunk_num--;");
                                     e.l("if(curr->chunk_num == 0 && curr != base) {");
                                     e.indent([&] {
                                       e.l("curr->prev->next = curr->next;");
                                       e.l("curr->next->prev = curr->prev;");
                                       e.l("GC_add_card(cx, curr->prev, curr->next);");
                                       e.l("GC_add_card(cx, curr->next, curr->prev);");
                                     });
                                     e.l("}");
                                     e.l("return;");
                                   });
                                   e.l("}");
                                 });
                                 e.l("}");
                               });
                               e.l("} while ((curr = curr->next) != base);");
                               e.l("return;");
                             });
                             e.l("}");
                           });
           });
}

}  // namespace kelvarn
