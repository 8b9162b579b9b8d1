// Of two parts written under one key the emission keeps the first: the
// emitters rely on it to write a shared part (an include, a declaration)
// wherever it is needed. That is only sound while every writer of a key
// writes the same text, so this test runs the whole emitter table over the
// golden cases, the round trip's definitions and the example, and fails on
// a key written with two texts, unless the key is one of the named
// exceptions below.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/FileSlots.hpp"
#include "support/EmittedParts.hpp"
#include "support/RunKelvarn.hpp"

namespace kelvarn {
namespace {

namespace fs = std::filesystem;
namespace kt = kelvarn::testing;

// Keys that are written with different texts on purpose, and why the first
// is the one to keep.
struct Exception {
  const char* name;
  bool (*matches)(const FilePartKey& key);
  const char* reason;
};

const Exception kExceptions[] = {
    {"a type's prior declaration of itself",
     [](const FilePartKey& key) {
       return key.file.ends_with(".h") && key.priority == slot::kPriorDeclaration &&
              key.subKey == key.file.substr(0, key.file.size() - 2) + " prior declaration";
     },
     "the TLV encoder writes the integer header's include under this key of every type's header (emitIncludePart "
     "in emitters/tlv/EmitTLVEncode.cpp), so that the header of a type that refers to itself keeps the "
     "declaration of itself instead of the include"},
};

bool excepted(const FilePartKey& key) {
  for (const auto& x : kExceptions)
    if (x.matches(key)) return true;
  return false;
}

// A key written with two texts: the text kept and a later one.
struct TwoTexts {
  FilePartKey key;
  std::string where;  // the definition file, and -w
  std::string kept, later;
};

// The keys written with two texts (the first later text of each) when the
// golden cases, the round trip's types and the example are compiled, each
// plainly and with -w.
std::vector<TwoTexts> keysWithTwoTexts() {
  const fs::path source(KELVARN_SOURCE_DIR);
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(source / "tests" / "golden"))
    if (e.path().extension() == ".kv") files.push_back(e.path());
  files.push_back(source / "tests" / "roundtrip" / "every.kv");
  files.push_back(source / "examples" / "shapes.kv");
  std::vector<TwoTexts> found;
  for (const auto& file : files)
    for (bool weak : {false, true}) {
      Options options;
      options.optWeakNaming = weak;
      std::map<std::string, std::string> first;
      std::set<std::string> seen;
      for (const auto& part : kt::writtenParts(kt::readFile(file), options)) {
        const std::string key = showFilePartKey(part.key);
        const auto [kept, isNew] = first.emplace(key, part.text);
        if (!isNew && kept->second != part.text && seen.insert(key).second)
          found.push_back({part.key, file.filename().string() + (weak ? " -w" : ""), kept->second, part.text});
      }
    }
  return found;
}

TEST(RepeatedKeys, CarryOneText) {
  for (const auto& t : keysWithTwoTexts())
    if (!excepted(t.key))
      ADD_FAILURE() << showFilePartKey(t.key) << " is written with two texts (" << t.where << "); the first is kept:\n"
                    << t.kept << "---- and later:\n"
                    << t.later;
}

// Every exception still names a key written with two texts, so that the
// list does not outlive its reasons.
TEST(RepeatedKeys, EveryExceptionIsNeeded) {
  const auto found = keysWithTwoTexts();
  for (const auto& x : kExceptions)
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&x](const TwoTexts& t) { return x.matches(t.key); }))
        << x.name << ": " << x.reason;
}

// The library header's fixed texts (the walks' runtime, about 26 KB) are
// the same for every type, and every method's emitter of every type asks
// for them: one emission writes each of them once, not once a request.
TEST(RepeatedKeys, TheLibraryHeadersFixedTextsAreWrittenOnceAnEmission) {
  const fs::path source(KELVARN_SOURCE_DIR);
  const auto parts = kt::writtenParts(kt::readFile(source / "examples" / "shapes.kv"));
  std::map<std::string, int> written;
  std::set<std::string> sources;
  for (const auto& part : parts) {
    if (part.key.priority == slot::kWalkRuntime || part.key.file == "00Library.h") ++written[showFilePartKey(part.key)];
    if (part.key.subKey == "include 00Library.h") sources.insert(part.key.file);
  }
  EXPECT_GT(sources.size(), 2u);  // many files ask for the header
  for (const char* file : {"00Library.h", "00PrimInt.c"}) {
    const std::string key = showFilePartKey({file, slot::kWalkRuntime, "walk runtime"});
    EXPECT_EQ(written[key], 1) << key;
  }
  for (const auto& [key, times] : written) {
    if (key.find("include <") != std::string::npos || key.find(",\"\")") != std::string::npos) {
      EXPECT_EQ(times, 1) << key;
    }
  }
}

}  // namespace
}  // namespace kelvarn
