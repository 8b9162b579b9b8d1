// `apply` of a tagged type, with one callback type "<Tag>_apply_func_t" per
// alternative and the macro "<F>_apply_(cx, obj, prefix)", which passes the
// callbacks named prefix##<Tag> in alternative order. The switch has no
// default branch, and a NULL callback is skipped, so a caller passes NULL for
// the tags it does not handle. A NULL object has no tag to dispatch on and
// stops at its check.
#include "emitters/methods/EmitApply.hpp"

#include <string>

#include "core/CSyntax.hpp"
#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

namespace {

// The callback types and the macro, in the header before the prototypes.
void emitCallbackTypes(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  const std::string file = getFileName(t, "");
  e.filepart({getFileName(t, ".h"), slot::kCallbackTypedef, "typedef " + getTypeName(t) + "_foreach_func_t"}, [&] {
    for (const auto& [tag, fields] : alternatives) {
      e.line("typedef void (* $tag$_apply_func_t)(struct GC_context *", {{"tag", getTagName(tag)}});
      for (const auto& f : fields) e.append(", $type$", {{"type", getTypeType(f)}});
      e.append(");");
    }
    e.line("#define $file$_apply_(cx, obj, prefix) \\", {{"file", file}});
    e.indent([&] {
      e.line("($apply$(cx, obj \\", {{"apply", e.name(TMethodName::TMapply, t)}});
      for (const auto& alternative : alternatives)
        e.line(", prefix##$tag$ \\", {{"tag", getTagName(alternative.first)}});
      e.line("))");
    });
  });
}

// The case of one alternative: its callback, when the caller passed one,
// gets the alternative's fields.
void emitApplyCase(Emission& e, const TagSpec& tag, const std::vector<FieldSpec>& fields) {
  const std::string& name = getTagName(tag);
  e.line("if(func_$tag$ != NULL)", {{"tag", name}});
  e.indent([&] {
    e.line("(*func_$tag$)(cx ", {{"tag", name}});
    for (const auto& f : fields)
      e.append(", x->$alternative$.$field$", {{"alternative", getFieldName(tag)}, {"field", getFieldName(f)}});
    e.append(");");
  });
  e.line("break;");
}

void emitApplySwitch(Emission& e, const std::vector<Alternative>& alternatives) {
  e.line("switch(GETTAG(x))");
  e.line("{");
  e.indent([&] {
    emitTagCases(e, alternatives,
                 [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) { emitApplyCase(e, tag, fields); });
  });
  e.line("}");
}

void emitApplyFunction(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  std::vector<Param> params;
  params.reserve(alternatives.size() + 1);
  params.push_back(Param{getTypeType(t), "x"});
  // The blank stands before the callback's name, so the -w wrapper passes it
  // on as " func_<Tag>".
  for (const auto& alternative : alternatives)
    params.push_back(Param{getTagName(alternative.first) + "_apply_func_t", " func_" + getTagName(alternative.first)});
  e.function("void", TMethodName::TMapply, t, {}, params, [&] {
    e.line("{");
    e.indent([&] {
      emitNotNullCheck(e, "x", "object", e.name(TMethodName::TMapply, t));
      emitApplySwitch(e, alternatives);
    });
    e.line("}");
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
