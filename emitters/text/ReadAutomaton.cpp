// The readers that run the automaton of the run's texts (ReaderTables.hpp):
// its tables, written once into 00PrimInt.c, and per type the function that
// builds a value on a reduction and the public reader.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/CSyntax.hpp"
#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/text/ReadProtocol.hpp"
#include "emitters/text/ReaderTables.hpp"
#include "emitters/text/TextForm.hpp"

namespace kelvarn::textread {

namespace {

using textform::ReaderTables;
using textform::ReduceKind;

std::string buildName(const Emission& e, const TypeRef& t) { return e.name(TMethodName::TMread, t, {"build"}); }

constexpr std::string_view kBuildParams =
    "(struct GC_context *cx, unsigned int alt, struct textread_item *items, void **value, const char **failed)";

// int <T>_read_build(cx, alt, items, value, failed): the body between the
// function's braces is `body`.
void emitBuild(Emission& e, const TypeRef& t, FunctionRef<void()> body) {
  e.filepart({getFileName(t, ".c"), slot::kReadStep, "read build"}, [&] {
    e.line("int $build$$params$", {{"build", buildName(e, t)}, {"params", kBuildParams}});
    e.line("{");
    e.indent([&] { body(); });
    e.line("}");
  });
}

// An integer or a string from its token at `at` into `target`; a failure
// (a number out of range) returns 0 with its place in *failed.
void emitScalarFromToken(Emission& e, const TypeRef& scalar, std::string_view at, std::string_view target) {
  e.line("if ($read$ == NULL) {",
         {{"read", e.call(TMethodName::TMread, scalar, {"at"}, {std::string(at), std::string(target), "failed"})}});
  e.indent([&] { e.line("return 0; /* failed */"); });
  e.line("}");
}

// The public reader: the automaton from the type's start state.
void emitAutomatonReader(Emission& e, const TypeRef& t, int start) {
  const Param params[] = {{"const char *", "str"}, {getTypeType(t) + "*", "x"}, {"void *", "cont0"}};
  e.function("const char *", TMethodName::TMread, t, {}, params, [&] {
    e.block(R"(
      {
      	void *value;
      	const char *failed;
      	GC_REQUIRE(cx != NULL, "$read$", "NULL context");
      	GC_REQUIRE(str != NULL, "$read$", "NULL text");
      	GC_REQUIRE(x != NULL, "$read$", "NULL target");
      	(void)cont0;
      	failed = textread_lr(cx, &textread_tables, $start$, str, &value);
      	*x = value;
      	return failed;
      }
    )",
            {{"read", e.name(TMethodName::TMread, t)}, {"start", std::to_string(start)}});
  });
}

// The place of each field among the symbols of an alternative's
// production: after the literal, each field followed by its postfix.
std::vector<unsigned> fieldPlaces(const Alternative& a) {
  std::vector<unsigned> out;
  unsigned at = textform::readLiteral(getTagLiteral(a.first)).empty() ? 0 : 1;
  for (const FieldSpec& f : a.second) {
    out.push_back(at);
    at += textform::readLiteral(getFieldPostfix(f)).empty() ? 1 : 2;
  }
  return out;
}

void emitTaggedBuild(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitBuild(e, t, [&] {
    e.line("$T$obj;", {{"T", getTypeType(t)}});
    e.line("(void)items;");
    e.line("(void)failed;");
    e.line("switch (alt) {");
    for (unsigned i = 0; i < alternatives.size(); ++i) {
      const auto& [tag, fields] = alternatives[i];
      e.line("case $i$:", {{"i", std::to_string(i)}});
      e.indent([&] {
        e.line("obj = $new$;", {{"new", e.call(TMethodName::TMnew, t, {getTagName(tag)}, {})}});
        const std::vector<unsigned> places = fieldPlaces(alternatives[i]);
        for (std::size_t k = 0; k < fields.size(); ++k) {
          const std::string member = "obj->" + getFieldName(tag) + "." + getFieldName(fields[k]);
          const std::string item = "items[" + std::to_string(places[k]) + "]";
          if (isPrimitiveType(getType(fields[k])))
            emitScalarFromToken(e, getType(fields[k]), item + ".at", "&" + member);
          else
            e.line("$member$ = $item$.value;", {{"member", member}, {"item", item}});
        }
        e.line("break;");
      });
    }
    e.block(R"(
      default:
      	return 0; /* no such alternative */
      }
      *value = obj;
      return 1;
    )");
  });
}

// A list: alt 0 a new one, 1 the element items[1] appended to items[0]:
// into the last chunk directly while it has room, else by the append method.
void emitListBuild(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const TypeRef& elem = getType(element);
  emitBuild(e, t, [&] {
    e.line("$T$obj, $star$last;", {{"T", getTypeType(t)}, {"star", getTypeType(t).back() == '*' ? "*" : ""}});
    e.line("$E$v;", {{"E", getTypeType(elem)}});
    e.block(R"(
      (void)failed;
      if (alt == 0) {
      	*value = $new$;
      	return 1;
      }
      obj = items[0].value;
    )",
            {{"new", e.call(TMethodName::TMnew, t, {})}});
    if (isPrimitiveType(elem))
      emitScalarFromToken(e, elem, "items[1].at", "&v");
    else
      e.line("v = items[1].value;");
    e.block(R"(
      last = obj->prev;
      if (last->chunk_num < $list_file$_CONTAINER_CHUNK_SIZE) {
      	last->$elements$[last->chunk_num++] = v;
    )",
            {{"list_file", getFileName(t, "")}, {"elements", getFieldName(element)}});
    e.indent([&] { emitElementBarrier(e, element, "last", "v"); });
    e.line("} else {");
    e.indent([&] { e.line("$add$;", {{"add", e.call(TMethodName::TMadd, t, {"obj", "v"})}}); });
    e.line("}");
    e.line("*value = obj;");
    e.line("return 1;");
  });
}

// Writes `count` entries, eight to a line, each by `entry`, and a closing
// dummy where there are none (C has no empty arrays).
template <class F>
void emitEntries(Emission& e, std::size_t count, std::string_view dummy, F&& entry) {
  std::string line;
  for (std::size_t i = 0; i < count; ++i) {
    line += entry(i);
    line += ',';
    if (i % 8 == 7 || i + 1 == count) {
      e.line(line);
      line.clear();
    } else {
      line += ' ';
    }
  }
  if (count == 0) e.line(std::string(dummy) + ",");
}

std::string kindName(ReduceKind k) {
  switch (k) {
    case ReduceKind::Build:
      return "TEXTREAD_BUILD";
    case ReduceKind::Absent:
      return "TEXTREAD_ABSENT";
    case ReduceKind::Pass:
      return "TEXTREAD_PASS";
    case ReduceKind::Accept:
      return "TEXTREAD_ACCEPT";
    case ReduceKind::Append:
      return "TEXTREAD_APPEND";
  }
  return "TEXTREAD_PASS";
}

void emitTables(Emission& e, const ReaderTables& tables) {
  e.filepart({"00PrimInt.c", slot::kReadTables, "reader automaton"}, [&] {
    std::vector<const TypeDefSpec*> built;
    for (const auto& p : tables.productions)
      if (p.type != nullptr && std::find(built.begin(), built.end(), p.type) == built.end()) built.push_back(p.type);
    for (const TypeDefSpec* d : built)
      e.line("int $build$$params$;", {{"build", buildName(e, d->type)}, {"params", kBuildParams}});
    std::vector<std::pair<unsigned, unsigned>> spans;  // actions, gotos of each state
    std::vector<const textform::ReaderAction*> actions;
    std::vector<const std::pair<int, int>*> gotos;
    for (const auto& s : tables.states) {
      spans.emplace_back(static_cast<unsigned>(actions.size()), static_cast<unsigned>(gotos.size()));
      for (const auto& a : s.actions) actions.push_back(&a);
      for (const auto& g : s.gotos) gotos.push_back(&g);
    }
    e.line("static const struct textread_state textread_states[] = {");
    e.indent([&] {
      emitEntries(e, tables.states.size(), "{0, 0, 0, 0, 0, 0, 0}", [&](std::size_t i) {
        return "{" + std::to_string(spans[i].first) + ", " + std::to_string(tables.states[i].actions.size()) + ", " +
               std::to_string(spans[i].second) + ", " + std::to_string(tables.states[i].gotos.size()) + ", " +
               std::to_string(tables.states[i].reduce) + ", " + std::to_string(tables.states[i].otherwise) + ", " +
               (tables.states[i].value ? "1" : "0") + "}";
      });
    });
    e.line("};");
    e.line("static const struct textread_action textread_actions[] = {");
    e.indent([&] {
      emitEntries(e, actions.size(), "{0, 0, 0}", [&](std::size_t i) {
        return "{" + std::to_string(actions[i]->terminal) + ", " + std::to_string(actions[i]->action) + ", " +
               (actions[i]->hand ? "1" : "0") + "}";
      });
    });
    e.line("};");
    e.line("static const struct textread_goto textread_gotos[] = {");
    e.indent([&] {
      emitEntries(e, gotos.size(), "{0, 0}", [&](std::size_t i) {
        return "{" + std::to_string(gotos[i]->first) + ", " + std::to_string(gotos[i]->second) + "}";
      });
    });
    e.line("};");
    e.line("static const struct textread_production textread_productions[] = {");
    e.indent([&] {
      emitEntries(e, tables.productions.size(), "{NULL, 0, 0, 0, 0}", [&](std::size_t i) {
        const auto& p = tables.productions[i];
        return "{" + (p.type != nullptr ? buildName(e, p.type->type) : std::string("NULL")) + ", " +
               std::to_string(p.lhs) + ", " + std::to_string(p.length) + ", " + kindName(p.kind) + ", " +
               std::to_string(p.alt) + "}";
      });
    });
    e.line("};");
    // The literals by first character, longest first.
    std::vector<unsigned> order(tables.literals.size());
    for (unsigned i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
      const std::string& x = tables.literals[a];
      const std::string& y = tables.literals[b];
      if (x[0] != y[0]) return static_cast<unsigned char>(x[0]) < static_cast<unsigned char>(y[0]);
      return x.size() > y.size();
    });
    std::array<unsigned, 257> byChar{};
    for (const unsigned i : order) ++byChar[static_cast<unsigned char>(tables.literals[i][0]) + 1];
    for (std::size_t c = 1; c < byChar.size(); ++c) byChar[c] += byChar[c - 1];
    e.line("static const struct textread_literal textread_literals[] = {");
    e.indent([&] {
      emitEntries(e, order.size(), "{\"\", 0, 0, 0}", [&](std::size_t i) {
        const std::string& text = tables.literals[order[i]];
        return "{\"" + cStringText(text) + "\", " + std::to_string(text.size()) + ", " +
               std::to_string(textform::kFirstLiteral + static_cast<int>(order[i])) + ", " +
               (tables.words[order[i]] ? "1" : "0") + "}";
      });
    });
    e.line("};");
    e.line("static const unsigned int textread_by_char[257] = {");
    e.indent([&] { emitEntries(e, byChar.size(), "", [&](std::size_t i) { return std::to_string(byChar[i]); }); });
    e.line("};");
    e.block(R"(
      const struct textread_tables textread_tables = {
      	textread_states, textread_actions, textread_gotos, textread_productions, textread_literals,
      	textread_by_char, $nonterminals$
      };
    )",
            {{"nonterminals", std::to_string(tables.nonterminals)}});
  });
}

const ReaderTables* tablesOf(const TypeDefBody* b) {
  return static_cast<const ReaderTables*>(b->textReader.tables.get());
}

}  // namespace

bool readByAutomaton(const TypeRef& t) {
  const TypeDefBody* b = firstDefinition(t);
  return b != nullptr && b->textReader.startState >= 0;
}

void emitReadAutomatonTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  const TypeDefBody* b = firstDefinition(t);
  emitReadIncludes(e, t);
  if (const ReaderTables* tables = tablesOf(b)) emitTables(e, *tables);
  emitTaggedBuild(e, t, alternatives);
  emitAutomatonReader(e, t, b->textReader.startState);
}

void emitReadAutomatonList(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const TypeDefBody* b = firstDefinition(t);
  emitReadIncludes(e, t);
  if (const ReaderTables* tables = tablesOf(b)) emitTables(e, *tables);
  emitListBuild(e, t, element);
  emitAutomatonReader(e, t, b->textReader.startState);
}

}  // namespace kelvarn::textread
