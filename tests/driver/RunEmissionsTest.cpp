// Tests of running an emission on several threads: joined as one sequential
// run, the first error raised, and files written out as their pieces are
// done.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "driver/Output.hpp"
#include "driver/RunEmissions.hpp"
#include "support/RunKelvarn.hpp"

namespace kelvarn {
namespace {

using Parts = std::vector<std::pair<std::string, std::string>>;

// A file's text as the sink of writeEmissions receives it, in one.
std::string joined(std::span<const std::string_view> text) {
  std::string whole;
  for (const auto piece : text) whole += piece;
  return whole;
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

TEST(RunEmissions, PiecesOnManyThreadsGiveTheOrderOfOneSequentialRun) {
  constexpr std::size_t kPieces = 300;
  // All pieces in turn in one emission.
  const Parts sequential = flatten(runEmissions(
      EmitterEnv{}, 1,
      [](Emission& e, std::size_t) {
        for (std::size_t i = 0; i < kPieces; ++i) piece(e, i);
      },
      1));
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

TEST(RunEmissions, TheErrorOfTheFirstFailingPieceIsRaised) {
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

// The files as writeEmissions hands them to its sink, by name, and the
// names it returns; the sink is called from several threads.
struct Written {
  std::vector<std::pair<std::string, std::string>> files;  // in the order returned
};

Written writeAll(std::size_t pieces, const EmissionPiece& action, unsigned threads) {
  std::map<std::string, std::string> handed;
  std::mutex mutex;
  const auto names = writeEmissions(
      EmitterEnv{}, pieces, action, threads, [&](std::string_view name, std::span<const std::string_view> text) {
        const std::lock_guard<std::mutex> lock(mutex);
        EXPECT_TRUE(handed.emplace(name, joined(text)).second) << name << " handed out twice";
      });
  EXPECT_EQ(names.size(), handed.size());
  Written out;
  for (const auto& name : names) out.files.emplace_back(name, handed.at(name));
  return out;
}

TEST(RunEmissions, WrittenFilesAreTheFilesOfOneRun) {
  constexpr std::size_t kPieces = 200;
  const auto expected = wholeFiles(runEmissions(EmitterEnv{}, kPieces, typePiece, 1));
  ASSERT_EQ(expected.size(), 2 * (kPieces - 1) + 3);  // T0 files, Makefile and two files per type
  for (const unsigned threads : {1u, 3u, 8u})
    EXPECT_EQ(writeAll(kPieces, typePiece, threads).files, expected) << threads;
}

// Every piece but the first writes a part of one key into a file that the
// first writes too (as each batch of types writes the library's shared
// runtime), a large one and a small one, and parts of keys the first
// writes: the text written is that of the earliest writer of each key.
TEST(RunEmissions, APartThatPiecesRepeatKeepsTheEarliestText) {
  constexpr std::size_t kPieces = 40;
  const auto shared = [](Emission& e, std::size_t i) {
    typePiece(e, i);
    const std::string n = std::to_string(i);
    e.filepart({"Makefile", 40, "first"}, [&] { e.line("first " + n + " " + std::string(6000, 'x')); });
    if (i == 0) return;
    e.filepart({"Makefile", 50, "runtime"}, [&] { e.line("runtime " + n + " " + std::string(6000, 'x')); });
    e.filepart({"Makefile", 60, "small"}, [&] { e.line("small " + n); });
  };
  const auto expected = wholeFiles(runEmissions(EmitterEnv{}, kPieces, shared, 1));
  const auto makefile =
      std::find_if(expected.begin(), expected.end(), [](const auto& f) { return f.first == "Makefile"; });
  ASSERT_NE(makefile, expected.end());
  EXPECT_NE(makefile->second.find("first 0 "), std::string::npos);
  EXPECT_NE(makefile->second.find("runtime 1 "), std::string::npos);
  EXPECT_NE(makefile->second.find("small 1\n"), std::string::npos);
  EXPECT_EQ(writeAll(kPieces, shared, 4).files, expected);
}

TEST(RunEmissions, APieceWritingIntoAnotherPiecesFileIsAnError) {
  try {
    writeAll(
        20,
        [](Emission& e, std::size_t i) {
          typePiece(e, i);
          if (i == 12) e.filepart({"T5.c", 1, "late"}, [&] { e.line("late"); });
        },
        2);
    ADD_FAILURE() << "no error";
  } catch (const CompilerError& error) {
    EXPECT_STREQ(error.what(), "two pieces of the emission write into T5.c");
  }
}

TEST(RunEmissions, WritingRaisesTheErrorOfTheFirstFailingPiece) {
  for (const unsigned threads : {1u, 4u}) {
    try {
      writeAll(
          30,
          [](Emission& e, std::size_t i) {
            typePiece(e, i);
            if (i == 7 || i == 20) throw CompilerError("piece " + std::to_string(i));
          },
          threads);
      ADD_FAILURE() << "no error";
    } catch (const CompilerError& error) {
      EXPECT_STREQ(error.what(), "piece 7") << threads << " threads";
    }
    try {
      writeEmissions(EmitterEnv{}, 30, typePiece, threads,
                     [](std::string_view name, std::span<const std::string_view>) {
                       throw CompilerError("cannot write " + std::string(name));
                     });
      ADD_FAILURE() << "no error";
    } catch (const CompilerError& error) {
      EXPECT_STREQ(error.what(), "cannot write T1.c") << threads << " threads";
    }
  }
}

// A file given in pieces is written as they lie, in order, whatever their
// number (more than one call of the system takes) and sizes, empty ones
// among them.
TEST(RunEmissions, AFileInPiecesIsWrittenWhole) {
  const std::string large(std::size_t{3} << 20, 'x');
  std::vector<std::string> many;
  for (int i = 0; i < 3000; ++i) many.push_back(i % 7 == 0 ? "" : std::to_string(i) + "\n");
  const std::vector<std::vector<std::string>> cases = {{},   {""},          {"one"}, {"a", "", "b", large, "", "c"},
                                                       many, {large, large}};
  const auto dir = testing::freshDir("AFileInPiecesIsWrittenWhole");
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const std::vector<std::string_view> pieces(cases[c].begin(), cases[c].end());
    const std::string path = (dir / ("f" + std::to_string(c))).string();
    writeTemporary(path, pieces);
    EXPECT_EQ(testing::readFile(path + ".tmp"), joined(pieces)) << "case " << c;
  }
}

}  // namespace
}  // namespace kelvarn
