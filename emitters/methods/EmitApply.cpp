// `apply` of a tagged type, with one callback type "<Tag>_apply_func_t" per
// alternative and the macro "<F>_apply_(cx, obj, prefix)", which passes the
// callbacks named prefix##<Tag> in alternative order. The switch has no
// default branch, and a NULL callback is skipped, so a caller passes NULL for
// the tags it does not handle.
#include "emitters/methods/EmitApply.hpp"

#include <string>

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

// The callback types and the macro, in the header before the prototypes.
void emitCallbackTypes(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  e.filepart({getFileName(t, ".h"), 90, "typedef " + getTypeName(t) + "_foreach_func_t"}, [&] {
    for (const auto& [tag, fields] : alternatives) {
      e.l("typedef void (* ");
      emitTagName(e, tag);
      e.c("_apply_func_t)(struct GC_context *");
      for (const auto& f : fields) {
        e.c(", ");
        emitCType(e, f);
      }
      e.c(");");
    }
    e.l("#define ");
    emitFileName(e, t);
    e.c("_apply_(cx, obj, prefix) \\");
    e.indent([&] {
      e.l("(");
      emitFileName(e, t);
      e.c("_apply(cx, obj \\");
      for (const auto& alt : alternatives) {
        e.l(", prefix##");
        emitTagName(e, alt.first);
        e.c(" \\");
      }
      e.l("))");
    });
  });
}

void emitApplyFunction(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  std::vector<ActionParam> params;
  params.reserve(alternatives.size() + 1);
  params.push_back({[&e, &t] { emitCType(e, t); }, [&e] { e.c("x"); }});
  for (const auto& alt : alternatives) {
    const TagSpec& tag = alt.first;
    params.push_back({[&e, &tag] {
                        emitTagName(e, tag);
                        e.c("_apply_func_t");
                      },
                      [&e, &tag] {
                        e.c(" func_");
                        emitTagName(e, tag);
                      }});
  }
  e.emitFunDecl([&e] { e.c("void"); }, TMethodName::TMapply, t, {}, params, [&] {
    e.l("{");
    e.indent([&] {
      e.l("switch(GETTAG(x))");
      e.l("{");
      e.indent([&] {
        for (const auto& [tag, fields] : alternatives) {
          e.l("case ");
          emitTagName(e, tag);
          e.c(":");
          e.indent([&] {
            e.l("if(func_");
            emitTagName(e, tag);
            e.c(" != NULL)");
            e.indent([&] {
              e.l("(*func_");
              emitTagName(e, tag);
              e.c(")(cx ");
              for (const auto& f : fields) {
                e.c(", x->");
                emitFieldName(e, tag);
                e.c(".");
                emitFieldName(e, f);
              }
              e.c(");");
            });
            e.l("break;");
          });
        }
      });
      e.l("}");
    });
    e.l("}");
  });
}

}  // namespace

void emitApply(Emission& e, const TypeRef& t) {
  emitType(
      e, t, emitNone, emitNone,
      [&](const TypeRef& ty, const std::vector<Alternative>& alternatives, const std::vector<TypeDefAttr>&) {
        emitCallbackTypes(e, ty, alternatives);
        emitApplyFunction(e, ty, alternatives);
      },
      emitNone);
}

}  // namespace kelvarn
