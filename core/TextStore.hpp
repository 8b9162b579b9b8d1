// Where the text of emissions lies: blocks of memory that never move, so
// that views into them stay valid until their store goes.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace kelvarn {

// Where blocks of one size come from and go back to. This one takes them
// from malloc and frees them, which any thread may do; a pool that keeps
// blocks given back for the next stores derives from it (used memory is
// cheaper to write into than fresh memory, which the system must first map
// and clear).
class BlockSource {
 public:
  explicit BlockSource(std::size_t size) : size_(size) {}
  BlockSource(const BlockSource&) = delete;
  BlockSource& operator=(const BlockSource&) = delete;
  virtual ~BlockSource() = default;

  std::size_t size() const { return size_; }
  // A block of size(); throws std::bad_alloc.
  virtual void* take();
  // Takes back blocks that take() gave.
  virtual void give(std::span<void* const> blocks) noexcept;

 private:
  const std::size_t size_;
};

// Copies of texts, kept in blocks of kBlockSize from a block source, or in
// blocks of their own when long.
class TextStore {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{256} << 10;

  // Blocks straight from malloc.
  static BlockSource& freshBlocks();

  explicit TextStore(BlockSource& blocks = freshBlocks());
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;
  ~TextStore();

  // Where the next text will go when it fits.
  const char* end() const { return free_; }
  bool fits(std::size_t size) const { return size <= left_; }
  // Takes `size` bytes at end(); they must fit.
  char* claim(std::size_t size) {
    char* at = free_;
    free_ += size;
    left_ -= size;
    return at;
  }

  // Copies `text` into the store.
  const char* put(std::string_view text);

 private:
  void* keep(std::vector<void*>& list, void* block);

  BlockSource& blocks_;
  std::vector<void*> pooled_;  // blocks of kBlockSize from blocks_
  std::vector<void*> own_;     // blocks of long texts
  char* free_ = nullptr;
  std::size_t left_ = 0;
};

}  // namespace kelvarn
