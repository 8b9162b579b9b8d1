// The parts one emission writes: their keys, grouped by file in the order
// they were begun, and their text as runs in a text store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/TextStore.hpp"

namespace kelvarn {

class PartStore {
 public:
  static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

  // A run of text in the text store.
  struct Run {
    const char* data = nullptr;
    std::size_t size = 0;
  };
  struct Part {
    std::string_view subKey;
    std::int64_t priority = 0;
    Run first;
    std::uint32_t file = 0;
    std::uint32_t more = kNone, last = kNone;  // further runs
    bool hasItems = false;
  };
  // The parts of one output file, in the order they were begun.
  struct File {
    std::string_view name;
    std::vector<std::uint32_t> parts;
  };

  static constexpr std::uint32_t kChunkBits = 12;  // parts per chunk: 4096
  static constexpr std::size_t kChunkSize = sizeof(Part) << kChunkBits;
  // Chunks straight from malloc.
  static BlockSource& freshChunks();

  // Parts whose text goes into `text`, which stores used on the same thread
  // may share and which must outlive them; their chunks come from `chunks`.
  PartStore(TextStore& text, BlockSource& chunks);
  // Parts with a text store of their own, from `textBlocks`.
  explicit PartStore(BlockSource& textBlocks = TextStore::freshBlocks(), BlockSource& chunks = freshChunks());
  PartStore(const PartStore&) = delete;
  PartStore& operator=(const PartStore&) = delete;
  ~PartStore();

  // Writing: begins a new part at the end of its file's list and makes it
  // the current one.
  void begin(std::string_view file, std::int64_t priority, std::string_view subKey);
  // The part being written, kNone outside every part; writing outside every
  // part is dropped.
  std::uint32_t current() const { return current_; }
  // Goes on writing part `i` (or none).
  void resume(std::uint32_t i);
  // A new line of the current part: `level` TABs, then `text`.
  void line(int level, std::string_view text);
  // `text` on the current line.
  void text(std::string_view text);
  // Adds a copy of part `i` of `from`, which becomes the last of its file;
  // afterwards no part is current.
  void copyPart(const PartStore& from, std::uint32_t i);

  // Reading.
  std::uint32_t partCount() const { return partCount_; }
  Part& part(std::uint32_t i) { return static_cast<Part*>(chunks_[i >> kChunkBits])[i & ((1u << kChunkBits) - 1)]; }
  const Part& part(std::uint32_t i) const {
    return static_cast<const Part*>(chunks_[i >> kChunkBits])[i & ((1u << kChunkBits) - 1)];
  }
  std::vector<File>& files() { return files_; }
  const std::vector<File>& files() const { return files_; }
  // The file of the part begun last.
  std::uint32_t lastFile() const { return lastFile_; }
  // Runs `f(run)` for every run of part `p`'s text, in order.
  template <class F>
  void forEachRun(const Part& p, F&& f) const {
    if (p.first.size) f(p.first);
    for (std::uint32_t s = p.more; s != kNone; s = segments_[s].next) f(segments_[s].run);
  }
  // Appends the rendered text of part `i`: its text, then a line feed when
  // it has any item.
  void appendPart(std::uint32_t i, std::string& out) const;
  // Appends views of what appendPart appends, in order, into the store (and
  // a static line feed), valid while the store lives.
  void appendPieces(std::uint32_t i, std::vector<std::string_view>& out) const;
  // The size of what appendPart appends.
  std::size_t partSize(std::uint32_t i) const;
  // The text of part `p` as written.
  std::string partText(const Part& p) const;

 private:
  // Further runs of a part whose text was interrupted (by a nested part, or
  // by the end of a block of the store).
  struct Segment {
    Run run;
    std::uint32_t next = kNone;
  };

  void put(std::string_view text);
  // Appends `text` as a new run of the current part.
  void appendRun(std::string_view text);

  std::unique_ptr<TextStore> ownText_;
  TextStore& text_;
  BlockSource& chunkSource_;
  std::uint32_t current_ = kNone;  // the part being written
  Run* lastRun_ = nullptr;         // its last run

  // Parts live in chunks that never move, of 1 << kChunkBits parts each.
  std::vector<void*> chunks_;
  std::uint32_t partCount_ = 0;
  std::vector<Segment> segments_;
  std::vector<File> files_;
  std::unordered_map<std::string_view, std::uint32_t> fileIds_;
  std::uint32_t lastFile_ = kNone;
};

}  // namespace kelvarn
