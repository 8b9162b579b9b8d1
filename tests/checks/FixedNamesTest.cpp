// Every name that the library's fixed texts declare, tried as the name of a
// type, a tag, a field, a container's element, an alternative's member and a
// function pointer: the check refuses it with the position of its
// definition, or the library built with it compiles without a warning. The
// refusals are checked in this process, name by name; the names accepted in
// one role go into one definition file, whose library is built once (the
// LibraryBuild tests).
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
#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

// A role a name can take in a definition file, and the file that gives
// each of `names` that role.
struct Role {
  const char* name;
  std::string (*definitions)(const std::vector<std::string>& names);
};

const Role kRoles[] = {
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
std::vector<std::string> fixedNameList() {
  std::set<std::string> names;
  for (const FixedName& f : fixedNames()) names.insert(std::string(f.name));
  return {names.begin(), names.end()};
}

// What the definitions' check prints for `text`.
std::string definitionMessages(const std::string& text) {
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
std::vector<std::string> acceptedNames(const Role& role) {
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

// The build of the scanner found the names it must: those of every fixed
// header, of each kind, at their places.
TEST(FixedNames, TheTextsAreRead) {
  const auto has = [](std::string_view name, FixedName::Kind kind, std::string_view file) {
    return std::any_of(fixedNames().begin(), fixedNames().end(),
                       [&](const FixedName& f) { return f.name == name && f.kind == kind && f.file == file; });
  };
  EXPECT_GT(fixedNames().size(), 100u);
  EXPECT_TRUE(has("textread", FixedName::Kind::tag, "TextRead.h"));
  EXPECT_TRUE(has("textread_frame", FixedName::Kind::tag, "TextRead.h"));
  EXPECT_TRUE(has("TEXTREAD_TAIL", FixedName::Kind::macro, "TextRead.h"));
  EXPECT_TRUE(has("textread_writable", FixedName::Kind::macro, "TextRead.h"));
  EXPECT_TRUE(has("textread_step", FixedName::Kind::ordinary, "TextRead.h"));
  EXPECT_TRUE(has("textread_call", FixedName::Kind::ordinary, "TextRead.h"));
  EXPECT_TRUE(has("GC_walk_init", FixedName::Kind::ordinary, "GCengine.h"));
  EXPECT_TRUE(has("GC_WALK_ENTER", FixedName::Kind::macro, "GCengine.h"));
  EXPECT_TRUE(has("GCcopyfunc_t", FixedName::Kind::ordinary, "GCapi.h"));
  EXPECT_TRUE(has("GCAPI_H_INCLUDED", FixedName::Kind::macro, "GCapi.h"));
  EXPECT_TRUE(has("QLstring", FixedName::Kind::tag, "QLstring.h"));
  EXPECT_TRUE(has("SSIZE_T", FixedName::Kind::macro, "QLstring.h"));
  EXPECT_TRUE(has("GC_isequal_step_t", FixedName::Kind::ordinary, "IsEqualWalk.h"));
  EXPECT_TRUE(has("QLSTRING_SIZE", FixedName::Kind::macro, "QLstring.c"));
  // Names of a function's body are no file's names.
  EXPECT_FALSE(std::any_of(fixedNames().begin(), fixedNames().end(),
                           [](const FixedName& f) { return f.name == "r" || f.name == "i" || f.name == "cx"; }));
}

// The names that the reader machine declares are refused as types and tags,
// its macros in every role.
TEST(FixedNames, ReaderNamesAreRefused) {
  for (const char* name : {"textread", "textread_alt", "textread_choice", "textread_frame", "textread_seen",
                           "textread_undo", "TEXTREAD_TAIL", "TEXTREAD_ELEMENT", "TEXTREAD_BRACKETED"}) {
    EXPECT_NE(definitionMessages(kRoles[0].definitions({name})), "") << name;
    EXPECT_NE(definitionMessages(kRoles[1].definitions({name})), "") << name;
  }
  for (const Role& role : kRoles) EXPECT_NE(definitionMessages(role.definitions({"TEXTREAD_TAIL"})), "") << role.name;
}

// The headers that the emitters write whole for the library (the integer
// types', with the walks of the methods and the reader machine, the
// collector tables and the enumeration of tags) declare only names that the
// feature rows or the fixed texts keep: each is refused as a tag, the role
// that meets every name of these headers (an enumerator, and the struct of
// its alternative).
TEST(FixedNames, NamesOfTheWrittenHeadersAreKept) {
  const auto dir = testing::freshDir("written-headers");
  testing::writeFile(dir / "own.kv", "Own ::= \"own\" string int8 ;\n");
  ASSERT_EQ(testing::runKelvarn({"-o", "lib", "own.kv"}, dir).status, 0);
  const auto scanned = testing::shell(
      testing::shellQuote(KELVARN_SCAN_NAMES) + " names.inc lib/00PrimInt.h lib/GCfunc.h lib/00EnumTags.h", dir);
  ASSERT_EQ(scanned.status, 0) << scanned.out << scanned.err;
  std::set<std::string> names;
  std::istringstream lines(testing::readFile(dir / "names.inc"));
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("KELVARN_FIXED_NAME(\"")) names.insert(line.substr(20, line.find('"', 20) - 20));
  names.erase("Own");
  names.erase("own");
  EXPECT_GT(names.size(), 50u);
  std::string definitions;
  int i = 0;
  for (const std::string& name : names) definitions += "T" + std::to_string(i++) + " ::= \"" + name + "\" int8 ;\n";
  testing::writeFile(dir / "d.kv", definitions);
  const auto r = testing::runKelvarn({"d.kv"}, dir);
  EXPECT_EQ(r.status, 1);
  std::set<std::string> refused;
  std::istringstream messages(r.out);
  for (std::string line; std::getline(messages, line);) {
    if (!line.starts_with("\"d.kv\" (line ")) continue;
    for (const std::string& name : names)
      if (line.find(": " + name + " in T") != std::string::npos) refused.insert(name);
  }
  for (const std::string& name : names) EXPECT_TRUE(refused.count(name)) << name << " is accepted as a tag";
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

// Builds in `dir` the library of the names of the fixed texts that the check
// lets take `role`, when there are any.
void buildAccepted(const std::filesystem::path& dir, const Role& role) {
  const std::vector<std::string> accepted = acceptedNames(role);
  if (accepted.empty()) return;
  const std::string definitions = role.definitions(accepted);
  ASSERT_EQ(definitionMessages(definitions), "") << role.name;
  testing::writeFile(dir / "d.kv", definitions);
  const auto r = testing::runKelvarn({"-o", "lib", "d.kv"}, dir);
  ASSERT_EQ(r.status, 0) << role.name << "\n" << r.out << r.err;
  // Unoptimized and two files at a time: a name clashes or not whatever the
  // optimization, and the library of a container per name is large.
  const auto built = testing::shell(
      "MAKEFLAGS=-j2 sh " + testing::shellQuote(testing::kSupportDir + "/build_clean.sh") + " lib gcc c99 -O0", dir);
  EXPECT_EQ(built.status, 0) << role.name << ": " << accepted.size() << " names\n" << built.out;
}

using testing::LibraryBuild;

TEST_F(LibraryBuild, FixedNamesAsTypeNames) { buildAccepted(dir, kRoles[0]); }
TEST_F(LibraryBuild, FixedNamesAsTagNames) { buildAccepted(dir, kRoles[1]); }
TEST_F(LibraryBuild, FixedNamesAsFieldNames) { buildAccepted(dir, kRoles[2]); }
TEST_F(LibraryBuild, FixedNamesAsElementNames) { buildAccepted(dir, kRoles[3]); }
TEST_F(LibraryBuild, FixedNamesAsMemberNames) { buildAccepted(dir, kRoles[4]); }
TEST_F(LibraryBuild, FixedNamesAsFunctionPointerNames) { buildAccepted(dir, kRoles[5]); }

}  // namespace
}  // namespace kelvarn
