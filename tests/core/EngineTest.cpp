// Tests of the emission engine: part keys, ordering, first-written wins, the line writer, parallel runs and streaming.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>

#include "core/Emission.hpp"

namespace kelvarn {
namespace {

// Runs an emission and returns, per kept part in output order, its key and text.
std::vector<std::pair<std::string, std::string>> run(const std::function<void(Emission&)>& action) {
  std::vector<std::pair<std::string, std::string>> out;
  const EmitterEnv env{};
  runEmission(
      [&out](const EmitFilePart& p) {
        out.emplace_back(showFilePartKey(p.key), renderEmitItems(p));
        return p.key.file;
      },
      env, action);
  return out;
}

using Parts = std::vector<std::pair<std::string, std::string>>;

TEST(Engine, TextOutsidePartsIsDropped) {
  EXPECT_TRUE(run([](Emission& e) {
                e.line("int x;");
                e.append("y");
              }).empty());
}

// The text one action writes into a part, as rendered.
std::string written(const std::function<void(Emission&)>& action) {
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
                           e.line("if(m->n >= $size$){ $size$; }", {{"size", "Foo_SIZE"}});
                         }); },
       "\tif(m->n >= Foo_SIZE){ Foo_SIZE; }\n"},
      {"a hole's value is not scanned for holes",
       [](Emission& e) {
         e.line("$a$", {{"a", "$b$"}, {"b", "x"}});
       },
       "$b$\n"},
      {"$$ is a dollar in a template with holes",
       [](Emission& e) {
         e.line("$$x = $v$;", {{"v", "1"}});
       },
       "$x = 1;\n"},
      {"without holes nothing is scanned", [](Emission& e) { e.line("a $b$ $"); }, "a $b$ $\n"},
      {"append continues the line",
       [](Emission& e) {
         e.line("f(");
         e.append("$x$, $y$)", {{"x", "a"}, {"y", "b"}});
       },
       "f(a, b)\n"},
  };
  for (const auto& r : rows) EXPECT_EQ(written(r.write), r.text) << r.what;
}

TEST(LineWriter, AHoleTheTemplateDoesNotGiveIsAnError) {
  EXPECT_THROW(written([](Emission& e) { e.line("$x$ $y$", {{"x", "1"}}); }), std::logic_error);
  EXPECT_THROW(written([](Emission& e) { e.line("$x", {{"x", "1"}}); }), std::logic_error);
}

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

TEST(Engine, FirstPartOfAKeyWins) {
  auto parts = run([](Emission& e) {
    e.filepart({"Foo.c", 5100, "TMadd"}, [&] { e.line("first"); });
    e.filepart({"Foo.c", 5100, "TMadd"}, [&] { e.line("second"); });
  });
  EXPECT_EQ(parts, (Parts{{"(\"Foo.c\",5100,\"TMadd\")", "first\n"}}));
}

TEST(Engine, PartsAreOrderedByBaseExtensionPriorityAndSubKey) {
  auto parts = run([](Emission& e) {
    const FilePartKey keys[] = {{"Makefile", 1, ""}, {"Foo.c", 10, "y"},      {"GCapi.h", 1, ""},
                                {"Foo", 1, ""},      {"Foo.c", 10, "x"},      {"Foo.c", 9, "z"},
                                {"Foo.h", 110, "a"}, {"00PrimInt.c", 1, ""},  {"Foo.c", 99999999, ""},
                                {"Foo.c", 5100, ""}, {"00EnumTags.h", 1, ""}, {"00PrimInt.h", 1, ""},
                                {"", 7, ""},         {".hidden", 1, ""},      {"Foo.c", -3, ""}};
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
         e.append("a");
         e.append("b");
       },
       "ab\n"},
      {"c continues l",
       [](Emission& e) {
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

TEST(Engine, NestedPartStartsAtLevelZeroAndFollowsItsOuterPart) {
  std::vector<FilePartKey> order;
  Emission e(EmitterEnv{});
  e.indent([&] {
    e.filepart({"Z.c", 1, "outer"}, [&] {
      e.indent([&] {
        e.line("a");
        e.filepart({"A.c", 1, "inner"}, [&] { e.line("b"); });
        e.line("c");
      });
    });
    EXPECT_EQ(e.level(), 1);
  });
  const auto parts = e.parts();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].key.subKey, "outer");
  EXPECT_EQ(renderEmitItems(parts[0]), "\ta\n\tc\n");
  EXPECT_EQ(parts[1].key.subKey, "inner");
  EXPECT_EQ(renderEmitItems(parts[1]), "b\n");
}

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
  EXPECT_EQ(showFilePartKey({"Foo.h", 110, "TMadd"}), "(\"Foo.h\",110,\"TMadd\")");
  EXPECT_EQ(showFilePartKey({"a\"b\\c", -1,
                             std::string("\t\n\x0e"
                                         "H\x7f\xc8"
                                         "1\x01",
                                         8)}),
            "(\"a\\\"b\\\\c\",-1,\"\\t\\n\\SO\\&H\\DEL\\200\\&1\\SOH\")");
  EXPECT_EQ(showFilePartKey({std::string("\0", 1), 0, "\x1f\x0e"}), "(\"\\NUL\",0,\"\\US\\SO\")");
}

TEST(Engine, ManyPartsSortQuickly) {
  // 200k parts with distinct and repeated keys: the engine must not compare
  // parts pairwise while de-duplicating.
  auto parts = run([](Emission& e) {
    for (int round = 0; round < 2; ++round)
      for (int i = 0; i < 100000; ++i)
        e.filepart({"T" + std::to_string(i % 1000) + ".c", i, "k"}, [&] { e.line("x"); });
  });
  EXPECT_EQ(parts.size(), 100000u);
}

// What a finished emission holds, file by file: each part's key and text.
Parts flatten(const EmittedFiles& files) {
  Parts out;
  for (std::size_t f = 0; f < files.fileCount(); ++f)
    for (std::size_t i = 0; i < files.partCount(f); ++i) {
      std::string text;
      files.appendPart(f, i, text);
      out.emplace_back(showFilePartKey(files.key(f, i)), text);
    }
  return out;
}

// Piece i writes a part of its own, one repeating a key of every piece, and
// one of a key that pieces share with the piece before them.
void piece(Emission& e, std::size_t i) {
  const std::string n = std::to_string(i);
  e.filepart({"P" + std::to_string(i % 7) + (i % 2 ? ".c" : ".h"), static_cast<std::int64_t>(i % 3), n}, [&] {
    e.line("own " + n);
    e.indent([&] { e.filepart({"Shared.c", 1, ""}, [&] { e.line("shared " + n); }); });
    e.append(" end");
  });
  e.filepart({"Pair.c", 5100, std::to_string(i / 2)}, [&] { e.line("pair " + n); });
}

TEST(Engine, PiecesOnManyThreadsGiveTheOrderOfOneSequentialRun) {
  constexpr std::size_t kPieces = 300;
  const Parts sequential = run([](Emission& e) {
    for (std::size_t i = 0; i < kPieces; ++i) piece(e, i);
  });
  ASSERT_EQ(sequential.front(), (std::pair<std::string, std::string>{"(\"P0.h\",0,\"0\")", "own 0 end\n"}));
  for (const unsigned threads : {1u, 2u, 8u}) {
    const auto files = runEmissions(EmitterEnv{}, kPieces, piece, threads);
    EXPECT_EQ(flatten(files), sequential) << threads << " threads";
  }
  // The shared part and the pairs keep the text of the first writer.
  const auto shared = std::find_if(sequential.begin(), sequential.end(),
                                   [](const auto& p) { return p.first == "(\"Shared.c\",1,\"\")"; });
  ASSERT_NE(shared, sequential.end());
  EXPECT_EQ(shared->second, "shared 0\n");
  const auto pair = std::find_if(sequential.begin(), sequential.end(),
                                 [](const auto& p) { return p.first == "(\"Pair.c\",5100,\"7\")"; });
  ASSERT_NE(pair, sequential.end());
  EXPECT_EQ(pair->second, "pair 14\n");
}

TEST(Engine, TheErrorOfTheFirstFailingPieceIsRaised) {
  for (const unsigned threads : {1u, 4u}) {
    try {
      runEmissions(
          EmitterEnv{}, 64,
          [](Emission& e, std::size_t i) {
            e.filepart({"F.c", 1, ""}, [&] { e.line("x"); });
            if (i == 5 || i == 40) throw CompilerError("piece " + std::to_string(i));
          },
          threads);
      ADD_FAILURE() << "no error with " << threads << " threads";
    } catch (const CompilerError& error) {
      EXPECT_STREQ(error.what(), "piece 5") << threads << " threads";
    }
  }
}

TEST(Engine, LongTextsAndTextsInterruptedByNestedPartsStayWhole) {
  const std::string longLine(3 << 20, 'x');  // longer than a block of the text store
  auto parts = run([&](Emission& e) {
    for (int i = 0; i < 3; ++i)
      e.filepart({"F.c", i, ""}, [&] {
        e.line("a");
        e.append(longLine);
        e.filepart({"G.c", i, ""}, [&] { e.line(longLine.substr(0, 1000)); });
        e.indent([&] { e.line("b"); });
      });
  });
  ASSERT_EQ(parts.size(), 6u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(parts[static_cast<std::size_t>(i)].second, "a" + longLine + "\n\tb\n");
    EXPECT_EQ(parts[static_cast<std::size_t>(3 + i)].second, longLine.substr(0, 1000) + "\n");
  }
}

// Piece i writes the files of its own type Ti (a key twice, the first text
// wins) and parts of two files that every piece, the first one included,
// writes into (there too a key twice, and keys of later pieces that sort
// before those of earlier ones: "T10" < "T2").
void typePiece(Emission& e, std::size_t i) {
  const std::string t = "T" + std::to_string(i);
  e.filepart({t + ".c", 5100, "TMnew"}, [&] { e.line("new " + t); });
  e.filepart({t + ".h", 110, "TMnew"}, [&] { e.line("proto " + t); });
  e.filepart({t + ".c", 5100, "TMnew"}, [&] { e.line("again " + t); });
  e.filepart({t + ".c", 10, ""}, [&] { e.filepart({"Makefile", 100, t}, [&] { e.line(t + ".o"); }); });
  e.filepart({"Makefile", 1, ""}, [&] { e.line("header " + t); });
  e.filepart({"Makefile", 1, ""}, [&] { e.line("header again " + t); });
}

// The files of a whole emission as (name, text), in output order.
std::vector<std::pair<std::string, std::string>> wholeFiles(const EmittedFiles& files) {
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t f = 0; f < files.fileCount(); ++f) {
    std::string text;
    files.appendFile(f, text);
    out.emplace_back(files.fileName(f), text);
  }
  return out;
}

TEST(Engine, StreamedFilesAreTheFilesOfOneRun) {
  constexpr std::size_t kPieces = 200;
  const auto expected = wholeFiles(runEmissions(EmitterEnv{}, kPieces, typePiece, 1));
  ASSERT_EQ(expected.size(), 2 * (kPieces - 1) + 3);  // T0 files, Makefile and two files per type
  for (const unsigned threads : {1u, 3u, 8u}) {
    std::map<std::string, std::string> streamed;
    std::mutex mutex;  // the sink is called from several threads
    const auto names =
        streamEmissions(EmitterEnv{}, kPieces, typePiece, threads, [&](std::string_view name, std::string_view text) {
          const std::lock_guard<std::mutex> lock(mutex);
          EXPECT_TRUE(streamed.emplace(name, text).second) << name;
        });
    ASSERT_TRUE(names.has_value()) << threads << " threads";
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& name : *names) got.emplace_back(name, streamed.at(name));
    EXPECT_EQ(got, expected) << threads << " threads";
  }
}

TEST(Engine, StreamingStopsWhenAPieceWritesIntoAFileHandedOut) {
  const auto names = streamEmissions(
      EmitterEnv{}, 20,
      [](Emission& e, std::size_t i) {
        typePiece(e, i);
        if (i == 12) e.filepart({"T5.c", 1, "late"}, [&] { e.line("late"); });
      },
      2, [](std::string_view, std::string_view) {});
  EXPECT_FALSE(names.has_value());
}

TEST(Engine, StreamingRaisesAnActionsErrorBeforeAFailedHandOut) {
  const auto failingSink = [](std::string_view name, std::string_view) {
    throw CompilerError("cannot write " + std::string(name));
  };
  for (const unsigned threads : {1u, 4u}) {
    try {
      streamEmissions(
          EmitterEnv{}, 30,
          [](Emission& e, std::size_t i) {
            typePiece(e, i);
            if (i == 20) throw CompilerError("piece 20");
          },
          threads, failingSink);
      ADD_FAILURE() << "no error";
    } catch (const CompilerError& error) {
      EXPECT_STREQ(error.what(), "piece 20") << threads << " threads";
    }
    try {
      streamEmissions(EmitterEnv{}, 30, typePiece, threads, failingSink);
      ADD_FAILURE() << "no error";
    } catch (const CompilerError& error) {
      EXPECT_STREQ(error.what(), "cannot write T1.c") << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace kelvarn
