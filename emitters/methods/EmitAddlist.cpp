// addlist of a container: appends every element of `right` to `left`
// through add, as many as `right` holds when the call begins.
#include "emitters/methods/EmitAddlist.hpp"

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

void emitAddlist(Emission& e, const TypeRef& t) {
  emitType(e, t, emitNone, emitNone, emitNone,
           [&](const TypeRef& ty, const TagSpec&, const FieldSpec& element, const std::vector<TypeDefAttr>&) {
             e.emitFunDecl(textAction(e, "void"), TMethodName::TMaddlist, ty, {},
                           {typeParam(e, ty, "left"), typeParam(e, ty, "right")}, [&] {
                             e.l("{");
                             e.indent([&] {
                               e.l("int i, n;");
                               e.l("");
                               emitCType(e, ty);
                               e.c(" p = right;");
                               // The elements are counted before any is added, so
                               // that adding a container to itself appends one copy
                               // instead of chasing its own growing end.
                               e.l("");
                               emitCType(e, ty);
                               e.c(" last = right->prev;");
                               e.l("int last_num = last->chunk_num;");
                               e.l("do {");
                               e.indent([&] {
                                 e.l("n = p == last ? last_num : p->chunk_num;");
                                 e.l("for(i = 0 ; i < n ; i++) {");
                                 e.indent([&] {
                                   e.l("");
                                   e.emitFunCall(TMethodName::TMadd, ty, {}, {textAction(e, "left"), [&] {
                                                                                e.c("p->");
                                                                                emitFieldName(e, element);
                                                                                e.c("[i]");
                                                                              }});
                                   e.c(";");
                                 });
                                 e.l("}");
                                 e.l("if (p == last)");
                                 e.indent([&] { e.l("break;"); });
                                 e.l("p = p->next;");
                               });
                               e.l("} while (p != right);");
                             });
                             e.l("}");
                           });
           });
}

}  // namespace kelvarn
