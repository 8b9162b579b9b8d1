// The readers of the textual form that the printers write, one per type (the protocol is in ReadProtocol.hpp).
#include "emitters/text/EmitRead.hpp"

#include "core/TypeQueries.hpp"
#include "emitters/text/ReadProtocol.hpp"

namespace kelvarn {

// Dispatches on the kind of `t` through emitType, so integers, strings, tagged types and lists
// each get their own reader.
void emitRead(Emission& e, const TypeRef& t) {
  using namespace textread;
  emitType(
      e, t, [&](const TypeRef& ty) { emitReadInt(e, ty); }, [&](const TypeRef& ty) { emitReadString(e, ty); },
      [&](const TypeRef& ty, const std::vector<Alternative>& alternatives, const std::vector<TypeDefAttr>&) {
        // Writes the automaton tables only where this type's definition carries them; otherwise it
        // writes nothing.
        emitNotedTables(e, ty);
        // A start state of 0 or more means the public reader runs the automaton from that state,
        // with the build function written alongside it.
        if (readByAutomaton(ty))
          emitReadAutomatonTagged(e, ty, alternatives);
        else {
          // Without a start state the build function is still written, ahead of each field's
          // emitReaderAtOf and the tagged reader.
          emitAutomatonBuild(e, ty, alternatives);
          for (const auto& alternative : alternatives)
            for (const FieldSpec& field : alternative.second) emitReaderAtOf(e, field);
          emitReadTagged(e, ty, alternatives);
        }
      },
      [&](const TypeRef& ty, const TagSpec&, const FieldSpec& element, const std::vector<TypeDefAttr>&) {
        emitNotedTables(e, ty);
        if (readByAutomaton(ty))
          emitReadAutomatonList(e, ty, element);
        else {
          emitAutomatonBuild(e, ty, element);
          emitReaderAtOf(e, element);
          emitReadList(e, ty, element);
        }
      });
}

}  // namespace kelvarn
