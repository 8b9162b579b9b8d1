// The expected texts of a table of parts, kept in one reviewed file per
// table beside its test (<Table>.parts) and rewritten like the golden cases
// by `scripts/update-goldens.sh`, which runs the tests with
// KELVARN_UPDATE_PARTS set: every row checked then writes the text it found
// instead of comparing it.
//
// The file holds one section per row, in table order: a line "==== <row>"
// and the part's text, or a line "==== <row> (no such part)" where the part
// must not exist.
//
// The tables give their rows to GoogleTest through rows(), which notes their
// names; only a noted row may be checked, and a test of its own
// (PartsFile.<file>) fails on every row of the file that no table notes, so
// that a row taken out of its table does not stay in the file unnoticed
// (updating drops it from the file).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kelvarn::testing {

class PartGoldens {
 public:
  // `file` relative to the tests folder ("emitters/text/ShowParts.parts").
  explicit PartGoldens(const std::string& file) : path_(std::filesystem::path(KELVARN_SOURCE_DIR) / "tests" / file) {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    parse(text.str());
    std::string testName = file;
    for (char& ch : testName)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    ::testing::RegisterTest("PartsFile", testName.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                            [this]() -> ::testing::Test* { return new EveryRowHasATest(*this); });
  }
  PartGoldens(const PartGoldens&) = delete;
  PartGoldens& operator=(const PartGoldens&) = delete;
  ~PartGoldens() {
    if (updating()) write();
  }

  // The rows of a table for ::testing::ValuesIn (rows with a `name`), noted
  // as rows of this file.
  template <class Row, std::size_t N>
  auto rows(const Row (&table)[N]) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const Row& row : table) EXPECT_TRUE(noted_.insert(row.name).second) << "two rows named " << row.name;
    return ::testing::ValuesIn(table);
  }

  // Compares the part found for row `name` with the expected one, or, when
  // updating, keeps it as the expected one.
  void check(const std::string& name, const std::optional<std::string>& found) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ASSERT_TRUE(noted_.count(name)) << "row " << name << " of " << path_ << " is in no table given by rows()";
    if (updating()) {
      ASSERT_TRUE(!found || found->empty() || found->back() == '\n') << name << ": a part ends with a line feed";
      if (!rows_.count(name)) order_.push_back(name);
      rows_[name] = found;
      return;
    }
    const auto row = rows_.find(name);
    ASSERT_NE(row, rows_.end()) << "no row " << name << " in " << path_
                                << " (scripts/update-goldens.sh writes it; review git diff)";
    EXPECT_EQ(found, row->second) << "row " << name << " of " << path_;
  }

 private:
  static constexpr std::string_view kHead = "==== ";
  static constexpr std::string_view kNone = " (no such part)";

  class EveryRowHasATest : public ::testing::Test {
   public:
    explicit EveryRowHasATest(const PartGoldens& goldens) : goldens_(goldens) {}
    void TestBody() override {
      for (const auto& name : goldens_.order_)
        EXPECT_TRUE(goldens_.noted_.count(name))
            << "row " << name << " of " << goldens_.path_
            << " belongs to no table: give it a row or let scripts/update-goldens.sh drop it";
    }

   private:
    const PartGoldens& goldens_;
  };

  static bool updating() { return std::getenv("KELVARN_UPDATE_PARTS") != nullptr; }

  void parse(const std::string& text) {
    std::string* body = nullptr;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find('\n', at);
      const std::size_t next = end == std::string::npos ? text.size() : end + 1;
      const std::string_view line(text.data() + at, next - at);
      if (line.starts_with(kHead)) {
        std::string name(line.substr(kHead.size()));
        if (name.ends_with('\n')) name.pop_back();
        const bool none = name.ends_with(kNone);
        if (none) name.resize(name.size() - kNone.size());
        order_.push_back(name);
        auto& row = rows_[name];
        row = none ? std::nullopt : std::optional<std::string>(std::string());
        body = row ? &*row : nullptr;
      } else if (body) {
        body->append(line);
      }
      at = next;
    }
  }

  void write() const {
    std::ofstream out(path_, std::ios::binary);
    for (const auto& name : order_) {
      if (!noted_.count(name)) continue;
      const auto& row = rows_.at(name);
      out << kHead << name << (row ? "" : kNone) << '\n';
      if (row) out << *row;
    }
  }

  std::filesystem::path path_;
  std::map<std::string, std::optional<std::string>> rows_;
  std::vector<std::string> order_;
  std::set<std::string> noted_;  // the rows of the tables
  std::mutex mutex_;
};

}  // namespace kelvarn::testing
