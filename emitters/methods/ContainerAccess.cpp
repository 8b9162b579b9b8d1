#include "emitters/methods/ContainerAccess.hpp"

#include <utility>

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

Action textAction(Emission& e, std::string text) {
  return [&e, text = std::move(text)] { e.c(text); };
}

ActionParam textParam(Emission& e, std::string type, std::string name) {
  return ActionParam{textAction(e, std::move(type)), textAction(e, std::move(name))};
}

ActionParam typeParam(Emission& e, const TypeRef& t, std::string name) {
  return ActionParam{[&e, &t] { emitCType(e, t); }, textAction(e, std::move(name))};
}

std::string noElementValue(const FieldSpec& element) {
  return std::holds_alternative<TypePrimInt>(element.type) ? "0" : "NULL";
}

void emitChunkWalk(Emission& e, const TypeRef& container, std::string_view giveUp) {
  const std::string giveUpLine = "return" + std::string(giveUp.empty() ? "" : " ") + std::string(giveUp) + ";";
  e.l("");
  emitCType(e, container);
  e.c("t = x;");
  e.l("int m = n;");
  e.l("if(n < 0) ");
  e.c(giveUpLine);
  e.l("while(m >= t->chunk_num) {");
  e.indent([&] {
    e.l("m -= t->chunk_num;");
    e.l("t = t->next;");
    e.l("if(t == x) ");
    e.c(giveUpLine);
  });
  e.l("}");
}

void forEachTaggedAccessor(const std::vector<Alternative>& alternatives, const TaggedAccessors& accessors) {
  for (const auto& alternative : alternatives) {
    const TagSpec& tag = alternative.first;
    const std::vector<FieldSpec>& fields = alternative.second;
    for (const auto& f : fields) accessors.field(tag, f);
    emitFuncPtr(tag, [&](const TypeRef&, const std::string& name, const std::vector<TypeRef>&) {
      accessors.funcPtr(tag, name);
    });
  }
  for (const auto& f : getCommonFields(alternatives)) accessors.commonField(f);
  emitCommonFuncPtr(alternatives, [&](const TypeRef&, const std::string& name, const std::vector<TypeRef>&) {
    accessors.commonFuncPtr(name);
  });
}

void emitAlternativeCheck(Emission& e, const TypeRef& type, const TagSpec& tag, const FunctionNameParts& name) {
  e.filepart({getFileName(type, ".c"), 2, "include assert"}, [&] { e.l("#include <assert.h>"); });
  e.l("assert(GETTAG(x) == ");
  emitTagName(e, tag);
  e.c(" && \"");
  e.emitFunName(name);
  e.c(": object of another alternative\");");
}

void emitTagSwitch(Emission& e, const std::vector<Alternative>& alternatives,
                   const std::function<void(const TagSpec&)>& caseBody) {
  e.l("switch (GETTAG(x)) {");
  for (const auto& alternative : alternatives) {
    const TagSpec& tag = alternative.first;
    e.l("case ");
    emitTagName(e, tag);
    e.c(":");
    e.indent([&] { caseBody(tag); });
  }
  e.l("default:");
  e.indent([&] { e.l("abort();"); });
  e.l("}");
}

}  // namespace kelvarn
