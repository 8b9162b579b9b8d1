// The fixed files of the library as the compiler writes them: every fixed
// file as its real file, which the C tests of this folder compile.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "emitters/runtime/EmitRuntimeFiles.hpp"
#include "support/EmittedParts.hpp"
#include "support/RunKelvarn.hpp"

namespace kelvarn {
namespace {

// Every fixed file is one part, first in its file, whose text is byte for
// byte the file in the source tree that the C tests compile; the files come
// out in output order, headers before their source.
TEST(RuntimeFiles, EachIsItsRealFileInOutputOrder) {
  const auto parts = testing::capture(EmitterEnv{}, [](Emission& e) { emitRuntimeFiles(e); }).parts;
  const std::vector<std::string> files = {"GCapi.h", "GCengine.h", "GCengine.c", "QLstring.h", "QLstring.c"};
  ASSERT_EQ(parts.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(parts[i].key, (FilePartKey{files[i], 1, ""}));
    EXPECT_EQ(parts[i].text,
              testing::readFile(std::filesystem::path(KELVARN_SOURCE_DIR) / "emitters/runtime" / files[i]));
  }
}

}  // namespace
}  // namespace kelvarn
