// The run's reader automaton, noted in the definitions for the emitters.
#include "emitters/text/ReaderTables.hpp"

#include "core/TypeQueries.hpp"

namespace kelvarn::textform {

bool answerReaderTables(const std::vector<TypeDefSpec>& defs) {
  const std::shared_ptr<const StartStates> starts = readerStartStates(defs);
  for (const TypeDefSpec& d : defs) {
    if (firstDefinition(d.type) != &d.body) continue;
    d.body.textReader = TextReaderFacts{};
    if (starts != nullptr) d.body.textReader.startState = starts->at(&d.body);
  }
  notePredictiveReaders(defs);
  return starts != nullptr;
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
