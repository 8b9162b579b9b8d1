// The run's reader automaton, noted in the definitions for the emitters.
#include "emitters/text/ReaderTables.hpp"

#include "core/TypeQueries.hpp"

namespace kelvarn::textform {

bool answerReaderTables(const std::vector<TypeDefSpec>& defs) {
  std::shared_ptr<const ReaderTables> tables = buildReaderTables(defs);
  bool first = true;
  for (const TypeDefSpec& d : defs) {
    if (firstDefinition(d.type) != &d.body) continue;
    d.body.textReader = TextReaderFacts{};
    if (tables == nullptr) continue;
    d.body.textReader.startState = tables->startState.at(&d.body);
    if (first) d.body.textReader.tables = tables;
    first = false;
  }
  return tables != nullptr;
}

}  // namespace kelvarn::textform
