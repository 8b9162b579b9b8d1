// The files a run creates beside the steps before its emission: each is
// created once, handed to one writer, and those no writer took go.
#include "driver/EarlyFiles.hpp"
#include "driver/Output.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/RunKelvarn.hpp"

namespace kelvarn {
namespace {

namespace fs = std::filesystem;
using testing::freshDir;
using testing::readFile;
using testing::writeFile;

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> typeFiles(int types) {
  std::vector<std::string> names;
  for (int i = 0; i < types; ++i)
    for (const char* suffix : {".h", ".c"}) names.push_back("T" + std::to_string(i) + suffix);
  return names;
}

// Waits until `early` has created `count` files.
void waitForCreated(const EarlyFiles& early, std::size_t count) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (early.created() < count && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(early.created(), count);
}

class EarlyFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = freshDir(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// A name foreseen twice is created once; a file that another process made
// first is neither handed over nor removed; each file goes to one writer.
TEST_F(EarlyFilesTest, EachNewFileIsCreatedOnceAndHandedToOneWriter) {
  writeFile(dir / "T1.c", "theirs");
  auto names = typeFiles(3);
  names.push_back("T0.h");
  EarlyFiles early(dir.string(), names);
  waitForCreated(early, 5);
  for (const std::string name : {"T0.h", "T0.c", "T1.h", "T2.h", "T2.c"}) {
    EXPECT_TRUE(early.take(name)) << name;
    EXPECT_TRUE(fs::is_empty(dir / name)) << name;
    EXPECT_FALSE(early.take(name)) << name << " taken twice";
  }
  EXPECT_FALSE(early.take("T1.c"));
  EXPECT_FALSE(early.take("Makefile"));
  early.withdraw();
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"T0.c", "T0.h", "T1.c", "T1.h", "T2.c", "T2.h"}));
  EXPECT_EQ(readFile(dir / "T1.c"), "theirs");
}

// Whatever ends the run, the files that no writer took go, by withdraw or
// by the destructor; those taken stay as their writers left them.
TEST_F(EarlyFilesTest, FilesNoWriterTookGo) {
  for (const bool byDestructor : {false, true}) {
    fs::remove_all(dir);
    fs::create_directory(dir);
    {
      EarlyFiles early(dir.string(), typeFiles(50));
      waitForCreated(early, 100);
      ASSERT_TRUE(early.take("T7.c"));
      writeFile(dir / "T7.c", "written");
      if (!byDestructor) early.withdraw();
    }
    EXPECT_EQ(entries(dir), std::vector<std::string>{"T7.c"}) << byDestructor;
    EXPECT_EQ(readFile(dir / "T7.c"), "written");
  }
}

// Writers that get ahead of the creator (here from the last name back)
// create their files themselves: no file is made twice, none is lost, and
// a file handed over exists.
TEST_F(EarlyFilesTest, WritersAheadOfTheCreatorCreateTheirOwnFiles) {
  const auto names = typeFiles(5000);
  EarlyFiles early(dir.string(), names);
  std::size_t own = 0;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    const std::string path = (dir / *name).string();
    if (early.take(*name)) {
      EXPECT_TRUE(fs::exists(path)) << *name;
      continue;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0) << *name << ": made by the creator but not handed over";
    ::close(fd);
    ++own;
  }
  early.withdraw();
  EXPECT_EQ(entries(dir).size(), names.size());
  EXPECT_EQ(early.created() + own, names.size());
}

// Names that cannot be listed (out of memory) leave every file to its
// writer: nothing is created or handed over, and the run goes on.
TEST_F(EarlyFilesTest, NamesThatCannotBeListedLeaveEveryFileToItsWriter) {
  EarlyFiles early(dir.string(), []() -> std::vector<std::string> { throw std::bad_alloc(); });
  EXPECT_FALSE(early.take("T0.h"));
  EXPECT_FALSE(early.take("T0.c"));
  early.withdraw();
  EXPECT_EQ(early.created(), 0u);
  EXPECT_TRUE(fs::is_empty(dir));
}

// A writer that fails between creating or opening its file and noting it
// (out of memory) takes the file away with it: nothing else would know of
// it.
TEST_F(EarlyFilesTest, AFileNotNotedIsNotLeftBehind) {
  const std::string_view text = "text";
  const auto fail = [] { throw std::bad_alloc(); };
  const std::string path = (dir / "T0.h").string();
  EXPECT_THROW(createWhole(path, {&text, 1}, fail), std::bad_alloc);
  ASSERT_FALSE(fs::exists(path));

  EarlyFiles early(dir.string(), {"T0.h"});
  waitForCreated(early, 1);
  ASSERT_TRUE(early.take("T0.h"));
  EXPECT_THROW(fillCreated(path, {&text, 1}, fail), std::bad_alloc);
  EXPECT_FALSE(fs::exists(path));
  ASSERT_FALSE(fillCreated(path, {&text, 1}, [] {}));  // gone: its writer creates it anew
  ASSERT_TRUE(createWhole(path, {&text, 1}, [] {}));
  early.withdraw();
  EXPECT_EQ(readFile(path), "text");
}

}  // namespace
}  // namespace kelvarn
