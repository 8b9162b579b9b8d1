// The run's reader automaton, noted in the definitions for the emitters.
#include "emitters/text/ReaderTables.hpp"

#include <algorithm>

#include "core/TypeQueries.hpp"

namespace kelvarn::textform {

namespace {

// Notes each first definition's start state, `startOf` it (-1: read by the
// backtracking reader), and then which types read predictively.
template <class StartOf>
void noteStartStates(const std::vector<TypeDefSpec>& defs, StartOf startOf) {
  for (const TypeDefSpec& d : defs) {
    if (firstDefinition(d.type) != &d.body) continue;
    d.body.textReader = TextReaderFacts{};
    d.body.textReader.startState = startOf(&d.body);
  }
  notePredictiveReaders(defs);
}

}  // namespace

bool answerReaderTables(const std::vector<TypeDefSpec>& defs) {
  const std::shared_ptr<const StartStates> starts = readerStartStates(defs);
  noteStartStates(defs, [&](const TypeDefBody* b) { return starts != nullptr ? starts->at(b) : -1; });
  return starts != nullptr;
}

void noteExpectedReaderTables(const std::vector<TypeDefSpec>& defs) {
  int next = 0;
  noteStartStates(defs, [&](const TypeDefBody*) { return next++; });
}

bool settleReaderTables(const std::vector<TypeDefSpec>& defs, const StartStates* starts) {
  const auto startOf = [&](const TypeDefBody* b) { return starts != nullptr ? starts->at(b) : -1; };
  const bool held = std::all_of(defs.begin(), defs.end(), [&](const TypeDefSpec& d) {
    return firstDefinition(d.type) != &d.body || d.body.textReader.startState == startOf(&d.body);
  });
  if (!held) noteStartStates(defs, startOf);
  return held;
}

void noteReaderTables(const std::vector<TypeDefSpec>& defs) {
  for (const TypeDefSpec& d : defs) {
    if (firstDefinition(d.type) != &d.body) continue;
    if (d.body.textReader.startState >= 0 && d.body.textReader.tables == nullptr)
      d.body.textReader.tables = buildReaderTables(defs);
    return;
  }
}

}  // namespace kelvarn::textform
