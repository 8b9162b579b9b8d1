// Every name that the library's fixed texts declare, tried as the name of a
// type, a tag, a field, a container's element, an alternative's member and a
// function pointer: the check refuses it with the position of its
// definition, or the library built with it compiles without a warning. The
// refusals are checked in this process, name by name; the names accepted in
// one role go into one definition file, whose library is built once (the
// LibraryBuild tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "driver/FixedNamesRoles.hpp"
#include "driver/NameTables.hpp"
#include "support/LibraryBuild.hpp"

namespace kelvarn {
namespace {

using namespace fixednames;

// Every name in every role is refused with the definition's position or
// accepted (the accepted ones are built by the library tests).
TEST(FixedNames, RefusedWithThePositionOrAccepted) {
  for (const Role& role : kRoles) acceptedNames(role);
}

// The build of the scanner found the names it must: those of every fixed
// header, of each kind, at their places.
TEST(FixedNames, TheTextsAreRead) {
  const auto has = [](std::string_view name, FixedName::Kind kind, std::string_view file) {
    return std::any_of(fixedNames().begin(), fixedNames().end(),
                       [&](const FixedName& f) { return f.name == name && f.kind == kind && f.file == file; });
  };
  EXPECT_GT(fixedNames().size(), 100u);
  EXPECT_TRUE(has("textread", FixedName::Kind::tag, "TextBacktrack.h"));
  EXPECT_TRUE(has("textread_frame", FixedName::Kind::tag, "TextBacktrack.h"));
  EXPECT_TRUE(has("TEXTREAD_TAIL", FixedName::Kind::macro, "TextBacktrack.h"));
  EXPECT_TRUE(has("textread_writable", FixedName::Kind::macro, "TextBacktrack.h"));
  EXPECT_TRUE(has("textread_step", FixedName::Kind::ordinary, "TextBacktrack.h"));
  EXPECT_TRUE(has("textread_call", FixedName::Kind::ordinary, "TextBacktrack.h"));
  EXPECT_TRUE(has("textread_item", FixedName::Kind::tag, "TextRead.h"));
  EXPECT_TRUE(has("TEXTREAD_IS_SPACE", FixedName::Kind::macro, "TextRead.h"));
  EXPECT_TRUE(has("GC_walk_init", FixedName::Kind::ordinary, "Walk.h"));
  EXPECT_TRUE(has("GC_WALK_ENTER", FixedName::Kind::macro, "Walk.h"));
  EXPECT_TRUE(has("GCcopyfunc_t", FixedName::Kind::ordinary, "GCapi.h"));
  EXPECT_TRUE(has("GCAPI_H_INCLUDED", FixedName::Kind::macro, "GCapi.h"));
  EXPECT_TRUE(has("GC_REQUIRE", FixedName::Kind::macro, "GCengine.h"));
  EXPECT_TRUE(has("QLstring", FixedName::Kind::tag, "QLstring.h"));
  EXPECT_TRUE(has("SSIZE_T", FixedName::Kind::macro, "QLstring.h"));
  EXPECT_TRUE(has("GC_walk_step", FixedName::Kind::ordinary, "Walk.h"));
  EXPECT_TRUE(has("GC_walker", FixedName::Kind::tag, "Walk.h"));
  EXPECT_TRUE(has("GC_walk_run", FixedName::Kind::ordinary, "Walk.h"));
  EXPECT_TRUE(has("GC_WALK_FIRST_FRAMES", FixedName::Kind::macro, "Walk.h"));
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

}  // namespace
}  // namespace kelvarn
