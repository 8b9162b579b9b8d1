// Naming statements: the function, tag and field naming rules.
//
// A rule is written as a pattern: words in braces ("{TYPE}", "{tag}") and
// literal runs of letters, digits and '_', concatenated without separator.
// The pattern parsers below are used for the "%" statements and for the
// "TagNaming" and "FieldNaming" tag attributes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Emission.hpp"
#include "frontend/Lexer.hpp"
#include "frontend/Statements.hpp"

namespace kelvarn {

// A tag naming pattern at the current position (words over the type, the tag
// name and the fields).
bool tagNaming(Lexer& lx, TagNamingFn& out);
// A field naming pattern (the word "index").
bool fieldNaming(Lexer& lx, FieldNamingFn& out);
// The statement after "%": "FunctionNaming", "FieldNaming", "TagNaming" or
// "TLVformat", then "=" and a pattern of its kind.
bool specialStatement(Lexer& lx, Stmt& out);

// The tag's name as written; for an unnamed tag the type's name followed by
// the fields' postfix literals.
std::string defaultTagNaming(const TypeRef& type, const std::string& tag, const std::vector<FieldSpec>& fields);
// "m" and the index.
std::string defaultFieldNaming(std::int64_t index, const std::string& name);
// {type}_{method}{_additional_parts}: "Shape_addlist", "uint32_tlvencode_big".
std::string defaultFunctionNaming(const FunctionNameParts& parts);

// The names of the library's functions under a function naming pattern:
// those of the string type keep their documented names ("QLstring_new",
// "QLstring_show_append"), since its fixed source defines and calls them so;
// every other function is named by the pattern.
FunctionNamingFn libraryFunctionNaming(FunctionNamingFn pattern);

// The emission environment and the naming rules (last statement of a kind
// first, then the default tag rule and the default field rule). With
// `weakFunctions` (-w) every generated function is declared a weak symbol.
std::pair<EmitterEnv, std::vector<NamingRule>> extractNamings(bool weakFunctions, const std::vector<Stmt>& stmts);

}  // namespace kelvarn
