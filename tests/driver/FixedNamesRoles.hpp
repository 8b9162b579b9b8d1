// The roles a name of the library's fixed texts can take in a definition
// file, and the check of those names in each role, shared by the in-process
// tests of the names and the library builds of those accepted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/DefinitionNames.hpp"
#include "driver/NameTables.hpp"
#include "frontend/BuildTypeModel.hpp"
#include "frontend/Checks.hpp"
#include "frontend/Naming.hpp"
#include "frontend/Parser.hpp"

namespace kelvarn::fixednames {

// A role a name can take in a definition file, and the file that gives
// each of `names` that role.
struct Role {
  const char* name;
  std::string (*definitions)(const std::vector<std::string>& names);
};

inline const Role kRoles[] = {
    {"type",
     [](const std::vector<std::string>& names) {
       std::string text;
       for (std::size_t i = 0; i < names.size(); ++i) text += names[i] + " ::= \"k" + std::to_string(i) + "\" int8 ;\n";
       return text;
     }},
    {"tag",
     [](const std::vector<std::string>& names) {
       std::string text = "T ::= \"t\" int8";
       for (const auto& n : names) text += "\n    | \"" + n + "\" int8";
       return text + " ;\n";
     }},
    {"field",
     [](const std::vector<std::string>& names) {
       std::string text = "T ::= \"t\" int8 {first}";
       for (const auto& n : names) text += "\n    int8 {" + n + "}";
       return text + " ;\n";
     }},
    {"element",
     [](const std::vector<std::string>& names) {
       std::string text;
       for (std::size_t i = 0; i < names.size(); ++i)
         text += "L" + std::to_string(i) + " ::= * int8 {" + names[i] + "} ;\n";
       return text;
     }},
    {"member",
     [](const std::vector<std::string>& names) {
       std::string text = "T ::= \"t\" int8";
       for (std::size_t i = 0; i < names.size(); ++i)
         text += "\n    | [FieldNaming = " + names[i] + "] \"a" + std::to_string(i) + "\" int8";
       return text + " ;\n";
     }},
    {"function pointer",
     [](const std::vector<std::string>& names) {
       std::string text = "T ::= [FuncPtr = int8 first ()";
       for (const auto& n : names) text += ",\n    FuncPtr = int8 " + n + " ()";
       return text + "] \"t\" int8 ;\n";
     }},
};

// Every name of the fixed texts once, in order.
inline std::vector<std::string> fixedNameList() {
  std::set<std::string> names;
  for (const FixedName& f : fixedNames()) names.insert(std::string(f.name));
  return {names.begin(), names.end()};
}

// What the definitions' check prints for `text`.
inline std::string definitionMessages(const std::string& text) {
  const auto stmts = parseDefinitions(text, "d.kv");
  std::ostringstream messages;
  auto [emitterEnv, rules] = extractNamings(false, stmts);
  const auto env = buildTypeEnv(rules, checkDefinitions(stmts, messages));
  const DefinitionNames check(*env, messages);
  EXPECT_EQ(check.failed(), !messages.str().empty()) << text;
  return messages.str();
}

// The names of the fixed texts that the check lets take `role`: each one
// that it refuses must be refused with the definition's position, on lines
// that all name it.
inline std::vector<std::string> acceptedNames(const Role& role) {
  std::vector<std::string> accepted;
  for (const std::string& name : fixedNameList()) {
    const std::string messages = definitionMessages(role.definitions({name}));
    if (messages.empty()) {
      accepted.push_back(name);
      continue;
    }
    std::istringstream lines(messages);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(line.starts_with("\"d.kv\" (line ")) << role.name << " " << name << ": " << line;
      EXPECT_TRUE(line.find(": " + name + " ") != std::string::npos ||
                  line.find(": " + name + ";") != std::string::npos)
          << role.name << " " << name << ": " << line;
    }
  }
  return accepted;
}

}  // namespace kelvarn::fixednames
