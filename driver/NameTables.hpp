// The names that the generated C keeps for itself, and the rules that a
// generated C name follows. The fixed texts' own names are read from the
// texts when kelvarn is built (cmake/ScanFixedNames.cpp), the names and
// macros that the generated code adds come from the feature rows, and those
// of C and its headers are listed here.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kelvarn {

// A name that a fixed text of the library (emitters/runtime) declares at
// file scope, and in which text.
struct FixedName {
  enum class Kind {
    macro,     // a #define: replaces the name wherever it stands
    tag,       // a struct, union or enum tag
    ordinary,  // a function, typedef, object or enumerator
  };
  std::string_view name;
  Kind kind;
  std::string_view file;
};

// Every name that the fixed texts declare, once per text and kind.
std::span<const FixedName> fixedNames();

bool isCIdentifier(std::string_view s);

// Why a tag's C name cannot be used (the start of the message, before the
// name), or "" when it can: a tag is an enumerator beside the library's
// names, the struct of its alternative, and names the collector callbacks
// GCcopy<Tag> and GCmark<Tag>.
std::string badTagName(const std::string& tag);

// Why a field's, a function pointer's, a container element's or an
// alternative's member name cannot be a member of the generated structures
// ("is ..."), or "" when it can: only a macro reaches a member.
std::string badMemberName(const std::string& name);

// Why a type's name cannot be used (the start of the message), or "" when it
// can: a type is a struct or union tag, a container's tag, the base of its
// files' names and of its header's guard.
std::string badTypeName(const std::string& type);

// Whether a container's element would take the name of a member that its
// chunk structure has beside the elements.
bool isChunkMember(std::string_view name);

}  // namespace kelvarn
