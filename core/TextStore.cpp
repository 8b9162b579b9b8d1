// The blocks of text stores.
#include "core/TextStore.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

namespace kelvarn {

void* BlockSource::take() {
  void* block = std::malloc(size_);
  if (!block) throw std::bad_alloc();
  return block;
}

void BlockSource::give(std::span<void* const> blocks) noexcept {
  for (void* b : blocks) std::free(b);
}

BlockSource& TextStore::freshBlocks() {
  static BlockSource blocks(kBlockSize);
  return blocks;
}

TextStore::TextStore(BlockSource& blocks) : blocks_(blocks) {}

TextStore::~TextStore() {
  blocks_.give(pooled_);
  for (void* b : own_) std::free(b);
}

const char* TextStore::put(std::string_view text) {
  if (text.empty()) return "";
  if (text.size() > left_) {
    if (text.size() > kBlockSize / 4) {
      // A long text gets a block of its own, one of the source's when it
      // fits in one (reused, and cheaper than memory mapped afresh for
      // it); the current block stays open.
      char* block = text.size() <= kBlockSize ? static_cast<char*>(keep(pooled_, blocks_.take()))
                                              : static_cast<char*>(keep(own_, std::malloc(text.size())));
      std::memcpy(block, text.data(), text.size());
      return block;
    }
    // The first byte of a block stays unused: text that ends at the end of
    // one block then never seems to continue into the next one.
    free_ = static_cast<char*>(keep(pooled_, blocks_.take())) + 1;
    left_ = kBlockSize - 1;
  }
  char* at = free_;
  std::memcpy(at, text.data(), text.size());
  free_ += text.size();
  left_ -= text.size();
  return at;
}

void* TextStore::keep(std::vector<void*>& list, void* block) {
  if (!block) throw std::bad_alloc();
  try {
    list.push_back(block);
  } catch (...) {
    if (&list == &pooled_)
      blocks_.give({&block, 1});
    else
      std::free(block);
    throw;
  }
  return block;
}

}  // namespace kelvarn
