// Tests of the emission writer and the order of its parts: part keys, ordering, first-written wins, the line writer.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/Emission.hpp"
#include "core/PartOrder.hpp"

namespace kelvarn {
namespace {

// Runs an emission and returns, per kept part in output order, its key and text.
std::vector<std::pair<std::string, std::string>> run(const std::function<void(Emission&)>& action) {
  // Collects one (key text, rendered text) pair for each part the emission keeps, in the order the
  // callback is called.
  std::vector<std::pair<std::string, std::string>> out;
  const EmitterEnv env{};
  // runEmission calls the lambda once per kept part; the lambda returns the part's file name, and
  // the test ignores what runEmission does with it.
  runEmission(
      [&out](const EmitFilePart& p) {
        out.emplace_back(showFilePartKey(p.key), renderEmitItems(p));
        return p.key.file;
      },
      env, action);
  return out;
}

using Parts = std::vector<std::pair<std::string, std::string>>;

// Lines and appends written while no part is open belong to no part, so the callback is never
// called and the result is empty.
TEST(Engine, TextOutsidePartsIsDropped) {
  EXPECT_TRUE(run([](Emission& e) {
                e.line("int x;");
                e.append("y");
              }).empty());
}

// The text one action writes into a part, as rendered.
std::string written(const std::function<void(Emission&)>& action) {
  // Wraps the action in the part ("t",0,""). An action that writes nothing still leaves that part,
  // so the empty-string fallback only covers a run that keeps no part.
  const auto parts = run([&](Emission& e) { e.filepart({"t", 0, ""}, [&] { action(e); }); });
  return parts.empty() ? std::string() : parts.front().second;
}

TEST(LineWriter, HolesAreFilledAndTextWithoutHolesStandsAsItIs) {
  struct Row {
    const char* what;
    std::function<void(Emission&)> write;
    const char* text;
  };
  const Row rows[] = {
      {"holes, one named twice, one level deeper",
       [](Emission& e) { e.indent([&] {
                           // The hole size appears twice and both are replaced, and the enclosing
                           // indent adds one leading tab.
                           e.line("if(m->n >= $size$){ $size$; }", {{"size", "Foo_SIZE"}});
                         }); },
       "\tif(m->n >= Foo_SIZE){ Foo_SIZE; }\n"},
      {"a hole's value is not scanned for holes",
       [](Emission& e) {
         // Substitution is a single pass: the value "$b$" is copied as it is, even though a value
         // for b is given.
         e.line("$a$", {{"a", "$b$"}, {"b", "x"}});
       },
       "$b$\n"},
      {"$$ is a dollar in a template with holes",
       [](Emission& e) {
         // A doubled dollar becomes one literal dollar, and only in a template that has values to
         // fill in.
         e.line("$$x = $v$;", {{"v", "1"}});
       },
       "$x = 1;\n"},
      {"without holes nothing is scanned", [](Emission& e) { e.line("a $b$ $"); }, "a $b$ $\n"},
      {"append continues the line",
       [](Emission& e) {
         e.line("f(");
         // The text appended to the open line "f(" also has its holes filled.
         e.append("$x$, $y$)", {{"x", "a"}, {"y", "b"}});
       },
       "f(a, b)\n"},
  };
  // The row's description is streamed into the failure message, so a failing row can be
  // identified.
  for (const auto& r : rows) EXPECT_EQ(written(r.write), r.text) << r.what;
}

TEST(LineWriter, AHoleTheTemplateDoesNotGiveIsAnError) {
  // Both a hole with no value (y) and an unclosed dollar ("$x") throw std::logic_error, even when
  // the other holes have values.
  EXPECT_THROW(written([](Emission& e) { e.line("$x$ $y$", {{"x", "1"}}); }), std::logic_error);
  EXPECT_THROW(written([](Emission& e) { e.line("$x", {{"x", "1"}}); }), std::logic_error);
}

// A block drops the leading line feed and the closing line of blanks and removes the indent its
// lines share. Each further two blanks or tab then adds one level: the return line is two blanks
// plus a tab past the while, so it gets three tabs. The blank line keeps only the current level's
// tab.
TEST(LineWriter, BlocksDropTheirCommonIndentAndIndentByTwoBlanksOrATab) {
  EXPECT_EQ(written([](Emission& e) {
              e.indent([&] {
                e.block(R"(
                  while(t != $base$){
                    if(m < t->n)
                    	return t;

                    t = t->next;
                  }
                )",
                        {{"base", "x"}});
              });
            }),
            "\twhile(t != x){\n"
            "\t\tif(m < t->n)\n"
            "\t\t\treturn t;\n"
            "\t\n"
            "\t\tt = t->next;\n"
            "\t}\n");
  // A block without a leading line feed or a closing line of blanks.
  EXPECT_EQ(written([](Emission& e) { e.block("a\n  b"); }), "a\n\tb\n");
}

// Both parts have the same key. Only the first body's text is kept, and the key prints as
// ("file",priority,"subKey").
TEST(Engine, FirstPartOfAKeyWins) {
  auto parts = run([](Emission& e) {
    e.filepart({"Foo.c", 5100, "TMadd"}, [&] { e.line("first"); });
    e.filepart({"Foo.c", 5100, "TMadd"}, [&] { e.line("second"); });
  });
  EXPECT_EQ(parts, (Parts{{"(\"Foo.c\",5100,\"TMadd\")", "first\n"}}));
}

// A fixed part runs its body once an emission, whatever plain parts of the
// same key come before or after it; the output is as if every one had run.
TEST(Engine, FixedPartsRunOnceAnEmissionAndKeepTheFirstWritten) {
  // Counts how many times any fixed part's body actually runs.
  int runs = 0;
  const auto fixed = [&](Emission& e, const char* file) {
    // For A.c the fixed part comes first, so its text wins and the later plain part is dropped.
    // For B.c the plain part comes first, so the fixed body still runs once but its text is
    // dropped.
    e.fixedPart({file, 1, "k"}, [&] {
      ++runs;
      e.line("fixed");
    });
  };
  auto parts = run([&](Emission& e) {
    fixed(e, "A.c");
    e.filepart({"A.c", 1, "k"}, [&] { e.line("plain after"); });
    fixed(e, "A.c");
    e.filepart({"B.c", 1, "k"}, [&] { e.line("plain before"); });
    fixed(e, "B.c");
    fixed(e, "B.c");
    // claimFixedPart returns false for a key that has already been claimed and true for a new one.
    // Claiming (A.c,2) adds no part to the output.
    EXPECT_FALSE(e.claimFixedPart({"A.c", 1, "k"}));
    EXPECT_TRUE(e.claimFixedPart({"A.c", 2, "k"}));
  });
  // One run per distinct key (A.c and B.c), not one per call.
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(parts, (Parts{{"(\"A.c\",1,\"k\")", "fixed\n"}, {"(\"B.c\",1,\"k\")", "plain before\n"}}));
  // Another emission starts afresh.
  runs = 0;
  // The set of claimed fixed keys is per emission, so the body runs again in a new run.
  run([&](Emission& e) { fixed(e, "A.c"); });
  EXPECT_EQ(runs, 1);
}

// The expected order: ".hidden" and "" come first, then base names in byte order. Within one base
// name the .h part comes before the .c part, which comes before the bare name. After that come
// priority as a signed number (-3, 9, 10, 5100, 99999999) and then the sub key.
TEST(Engine, PartsAreOrderedByBaseExtensionPriorityAndSubKey) {
  auto parts = run([](Emission& e) {
    const FilePartKey keys[] = {{"Makefile", 1, ""}, {"Foo.c", 10, "y"},      {"GCapi.h", 1, ""},
                                {"Foo", 1, ""},      {"Foo.c", 10, "x"},      {"Foo.c", 9, "z"},
                                {"Foo.h", 110, "a"}, {"00PrimInt.c", 1, ""},  {"Foo.c", 99999999, ""},
                                {"Foo.c", 5100, ""}, {"00EnumTags.h", 1, ""}, {"00PrimInt.h", 1, ""},
                                {"", 7, ""},         {".hidden", 1, ""},      {"Foo.c", -3, ""}};
    // Empty bodies still produce parts, with empty text, so every key appears.
    for (const auto& k : keys) e.filepart(k, [] {});
  });
  std::vector<std::string> keys;
  for (const auto& p : parts) keys.push_back(p.first);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"(\".hidden\",1,\"\")", "(\"\",7,\"\")", "(\"00EnumTags.h\",1,\"\")",
                                      "(\"00PrimInt.h\",1,\"\")", "(\"00PrimInt.c\",1,\"\")", "(\"Foo.h\",110,\"a\")",
                                      "(\"Foo.c\",-3,\"\")", "(\"Foo.c\",9,\"z\")", "(\"Foo.c\",10,\"x\")",
                                      "(\"Foo.c\",10,\"y\")", "(\"Foo.c\",5100,\"\")", "(\"Foo.c\",99999999,\"\")",
                                      "(\"Foo\",1,\"\")", "(\"GCapi.h\",1,\"\")", "(\"Makefile\",1,\"\")"}));
}

// "TMadd" sorts before "TMaddlist" because a prefix comes first. "Z" (byte 90) sorts before byte
// 0xE9 (233), so bytes compare unsigned. The key text shows that byte as the decimal escape \233.
TEST(Engine, SubKeysCompareByteWiseWithPrefixFirst) {
  auto parts = run([](Emission& e) {
    for (const char* k : {"TMnew", "TMaddlist", "TMadd", "\xe9", "Z"}) e.filepart({"F.c", 5100, k}, [] {});
  });
  std::vector<std::string> keys;
  for (const auto& p : parts) keys.push_back(p.first);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"(\"F.c\",5100,\"TMadd\")", "(\"F.c\",5100,\"TMaddlist\")",
                                      "(\"F.c\",5100,\"TMnew\")", "(\"F.c\",5100,\"Z\")", "(\"F.c\",5100,\"\\233\")"}));
}

// Each case runs in its own part ("F.c",1,"").
TEST(Engine, RenderingOfLinesLevelsAndText) {
  struct Case {
    const char* name;
    std::function<void(Emission&)> body;
    std::string expected;
  };
  const Case cases[] = {
      {"braces and indent",
       [](Emission& e) {
         e.line("{");
         e.indent([&] { e.line("x"); });
         e.line("}");
       },
       "{\n\tx\n}\n"},
      {"empty line keeps its tabs", [](Emission& e) { e.indent([&] { e.indent([&] { e.line(""); }); }); }, "\t\t\n"},
      {"text before the first line",
       [](Emission& e) {
         // An append with no line open starts a line, and rendering ends the text with a line
         // feed.
         e.append("a");
         e.append("b");
       },
       "ab\n"},
      {"c continues l",
       [](Emission& e) {
         // The appends join the line "int" until the next line() starts a new one.
         e.line("int");
         e.append(" x");
         e.append(";");
         e.line("y");
       },
       "int x;\ny\n"},
      {"no items", [](Emission&) {}, ""},
      {"one empty text", [](Emission& e) { e.append(""); }, "\n"},
  };
  for (const auto& tc : cases) {
    auto parts = run([&](Emission& e) { e.filepart({"F.c", 1, ""}, [&] { tc.body(e); }); });
    ASSERT_EQ(parts.size(), 1u) << tc.name;
    EXPECT_EQ(parts[0].second, tc.expected) << tc.name;
  }
}

// Builds an Emission directly and reads parts() without the sorting or dropping done by run.
TEST(Engine, NestedPartStartsAtLevelZeroAndFollowsItsOuterPart) {
  std::vector<FilePartKey> order;
  Emission e(EmitterEnv{});
  // The indent outside any part does not carry into the parts. The outer part's lines get one tab
  // only from the inner indent, and the nested part renders "b" with no tab, though three indents
  // enclose it.
  e.indent([&] {
    e.filepart({"Z.c", 1, "outer"}, [&] {
      e.indent([&] {
        e.line("a");
        e.filepart({"A.c", 1, "inner"}, [&] { e.line("b"); });
        e.line("c");
      });
    });
    // After the part returns, the level is again that of the enclosing indent.
    EXPECT_EQ(e.level(), 1);
  });
  // Outer comes before inner even though A.c would sort before Z.c, so parts() follows the order
  // in which parts were opened. The nested line does not split "a" and "c" in the outer part.
  const auto parts = e.parts();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].key.subKey, "outer");
  EXPECT_EQ(renderEmitItems(parts[0]), "\ta\n\tc\n");
  EXPECT_EQ(parts[1].key.subKey, "inner");
  EXPECT_EQ(renderEmitItems(parts[1]), "b\n");
}

// The second ("F.c",1) part is dropped as a duplicate, yet the ("F.c",2) part opened inside it is
// still kept.
TEST(Engine, PartsInsideADroppedPartAreKept) {
  auto parts = run([](Emission& e) {
    e.filepart({"F.c", 1, ""}, [&] { e.line("one"); });
    e.filepart({"F.c", 1, ""}, [&] {
      e.line("two");
      e.filepart({"F.c", 2, ""}, [&] { e.line("inner"); });
    });
  });
  EXPECT_EQ(parts, (Parts{{"(\"F.c\",1,\"\")", "one\n"}, {"(\"F.c\",2,\"\")", "inner\n"}}));
}

TEST(Engine, KeyTextEscapesLikeTheListing) {
  // Quotes and backslashes in the strings are escaped with a backslash.
  EXPECT_EQ(showFilePartKey({"Foo.h", 110, "TMadd"}), "(\"Foo.h\",110,\"TMadd\")");
  // The explicit length 8 keeps the final 0x01 byte. Control bytes print as names (\t, \n, \SO,
  // \DEL, \SOH) and 0xC8 prints as \200. A \& goes after \SO before "H" so it is not read as \SOH,
  // and after \200 before the digit "1".
  EXPECT_EQ(showFilePartKey({"a\"b\\c", -1,
                             std::string("\t\n\x0e"
                                         "H\x7f\xc8"
                                         "1\x01",
                                         8)}),
            "(\"a\\\"b\\\\c\",-1,\"\\t\\n\\SO\\&H\\DEL\\200\\&1\\SOH\")");
  // The length-1 std::string keeps the NUL byte, which prints as \NUL; 0x1F prints as \US.
  EXPECT_EQ(showFilePartKey({std::string("\0", 1), 0, "\x1f\x0e"}), "(\"\\NUL\",0,\"\\US\\SO\")");
}

TEST(Engine, ManyPartsSortQuickly) {
  // 200k parts with distinct and repeated keys: the engine must not compare
  // parts pairwise while de-duplicating.
  auto parts = run([](Emission& e) {
    // Each round writes keys with priorities 0 to 99999 across 1000 file names. The second round
    // repeats every key of the first.
    for (int round = 0; round < 2; ++round)
      for (int i = 0; i < 100000; ++i)
        e.filepart({"T" + std::to_string(i % 1000) + ".c", i, "k"}, [&] { e.line("x"); });
  });
  // 100000 distinct keys; the whole second round is dropped as duplicates.
  EXPECT_EQ(parts.size(), 100000u);
}

TEST(Engine, LongTextsAndTextsInterruptedByNestedPartsStayWhole) {
  // Longer than a block of the text store; a block exactly; less than a
  // block, with a block of its own all the same.
  for (const std::size_t length : {std::size_t{3} << 20, std::size_t{256} << 10, std::size_t{100} << 10}) {
    // Labels failures with the length under test (3 MiB, 256 KiB, 100 KiB).
    SCOPED_TRACE(length);
    const std::string longLine(length, 'x');
    auto parts = run([&](Emission& e) {
      for (int i = 0; i < 3; ++i)
        e.filepart({"F.c", i, ""}, [&] {
          e.line("a");
          e.append(longLine);
          // The nested G.c part opens while the long text sits on the open line of F.c, which must
          // still render in one piece.
          e.filepart({"G.c", i, ""}, [&] { e.line(longLine.substr(0, 1000)); });
          e.indent([&] { e.line("b"); });
        });
    });
    // Three F.c parts and three G.c parts; F.c sorts first, so indexes 0 to 2 are the F.c parts.
    ASSERT_EQ(parts.size(), 6u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(parts[static_cast<std::size_t>(i)].second, "a" + longLine + "\n\tb\n");
      EXPECT_EQ(parts[static_cast<std::size_t>(3 + i)].second, longLine.substr(0, 1000) + "\n");
    }
  }
}

}  // namespace
}  // namespace kelvarn
