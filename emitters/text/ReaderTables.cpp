// The run's reader automaton, noted in the definitions for the emitters.
#include "emitters/text/ReaderTables.hpp"

#include <algorithm>

#include "core/TypeQueries.hpp"

namespace kelvarn::textform {

namespace {

// A first definition's start state in `starts` (-1 where its part of the
// automaton is past the budget: read by the backtracking reader).
int startIn(const StartStates* starts, const TypeDefBody* b) { return starts != nullptr ? starts->at(b) : -1; }

// Notes each first definition's start state in `starts`.
void noteStartStates(const std::vector<TypeDefSpec>& defs, const StartStates* starts) {
  for (const TypeDefSpec& d : defs) {
    if (firstDefinition(d.type) != &d.body) continue;
    d.body.textReader = TextReaderFacts{};
    d.body.textReader.startState = startIn(starts, &d.body);
  }
}

}  // namespace

bool answerReaderTables(const std::vector<TypeDefSpec>& defs) {
  const std::shared_ptr<const StartStates> starts = readerStartStates(defs);
  noteStartStates(defs, starts.get());
  return starts != nullptr;
}

void noteReaderTables(const std::vector<TypeDefSpec>& defs) {
  const TypeDefSpec* writer = nullptr;
  bool any = false;
  for (const TypeDefSpec& d : defs) {
    if (firstDefinition(d.type) != &d.body) continue;
    if (writer == nullptr) writer = &d;
    any = any || d.body.textReader.startState >= 0;
  }
  if (any && writer->body.textReader.tables == nullptr) writer->body.textReader.tables = buildReaderTables(defs);
}

}  // namespace kelvarn::textform
