// foreach of a container: calls a callback for every element in ring order,
// and the callback's typedef in the type's header.
#include "emitters/methods/EmitForeach.hpp"

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

void emitForeach(Emission& e, const TypeRef& t) {
  emitType(e, t, emitNone, emitNone, emitNone,
           [&](const TypeRef& ty, const TagSpec&, const FieldSpec& element, const std::vector<TypeDefAttr>&) {
             // The callback type is named after the type itself, not through
             // the function name pattern.
             const std::string funcType = getTypeName(ty) + "_foreach_func_t ";
             e.filepart({getFileName(ty, ".h"), 90, "typedef " + getTypeName(ty) + "_foreach_func_t"}, [&] {
               e.l("typedef void (*" + funcType + ")(struct GC_context *,");
               emitCType(e, element);
               e.c(");");
             });
             e.emitFunDecl(textAction(e, "void"), TMethodName::TMforeach, ty, {},
                           {typeParam(e, ty, "x"), textParam(e, funcType, "func")}, [&] {
                             e.l("{");
                             e.indent([&] {
                               e.l("");
                               emitCType(e, ty);
                               e.c(" m = x;");
                               e.l("int i;");
                               e.l("do {");
                               e.indent([&] {
                                 e.l("for(i = 0; i < m->chunk_num; i++)");
                                 e.indent([&] {
                                   e.l("(*func)(cx, m->");
                                   emitFieldName(e, element);
                                   e.c("[i]);");
                                 });
                               });
                               e.l("} while((m = m->next) != x);");
                             });
                             e.l("}");
                           });
           });
}

}  // namespace kelvarn
