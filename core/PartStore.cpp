// The parts of an emission in chunks of part records, their text in a text store.
#include "core/PartStore.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace kelvarn {

namespace {

constexpr std::string_view kTabs = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";

}  // namespace

BlockSource& PartStore::freshChunks() {
  // The destructor hands chunks back without destroying the parts in them, so a Part must need no
  // destructor.
  static_assert(std::is_trivially_destructible_v<Part>);
  // One source for every store that takes the default; the function-local static is built on first
  // use.
  static BlockSource chunks(kChunkSize);
  return chunks;
}

PartStore::PartStore(TextStore& text, BlockSource& chunks) : text_(text), chunkSource_(chunks) {}

PartStore::PartStore(BlockSource& textBlocks, BlockSource& chunks)
    : ownText_(std::make_unique<TextStore>(textBlocks)), text_(*ownText_), chunkSource_(chunks) {}

// Only the chunks go back; parts are never destroyed one by one. An own text store frees its
// blocks through ownText_.
PartStore::~PartStore() { chunkSource_.give(chunks_); }

void PartStore::put(std::string_view text) {
  if (text.empty()) return;
  // Extending the last run in place saves a new run. fits() keeps the claim inside the current
  // block, and a block's unused first byte stops a run that ends a block from seeming to continue
  // into the next.
  if (lastRun_ && lastRun_->data + lastRun_->size == text_.end() && text_.fits(text.size())) {
    // The part's last run ends where the store's free space begins.
    std::memcpy(text_.claim(text.size()), text.data(), text.size());
    lastRun_->size += text.size();
    return;
  }
  appendRun(text);
}

void PartStore::appendRun(std::string_view text) {
  const Run run{text_.put(text), text.size()};
  Part& p = part(current_);
  // A part's first run lives in its record; only later runs go to segments_, chained from more
  // through next, with last marking the tail.
  if (!p.first.data) {
    p.first = run;
    lastRun_ = &p.first;
    return;
  }
  const auto index = static_cast<std::uint32_t>(segments_.size());
  segments_.push_back(Segment{run, kNone});
  if (p.last == kNone)
    p.more = index;
  else
    segments_[p.last].next = index;
  p.last = index;
  // This is set after push_back because the push may move segments_ and leave older pointers into
  // it dangling.
  lastRun_ = &segments_.back().run;
}

void PartStore::resume(std::uint32_t i) {
  current_ = i;
  if (i == kNone) {
    lastRun_ = nullptr;
  } else {
    Part& p = part(i);
    // The tail is the last segment, or the record's first run when the part has no segments.
    lastRun_ = p.last == kNone ? &p.first : &segments_[p.last].run;
  }
}

void PartStore::line(int level, std::string_view text) {
  if (current_ == kNone) return;  // outside every part
  Part& p = part(current_);
  const auto tabs = static_cast<std::size_t>(level);
  // With items already written, level 2 and text "x", this is 1 + 2 + 1 = 4 bytes: "\n\t\tx".
  const std::size_t size = (p.hasItems ? 1 : 0) + tabs + text.size();
  if (lastRun_ && lastRun_->data + lastRun_->size == text_.end() && text_.fits(size)) {
    char* at = text_.claim(size);
    if (p.hasItems) *at++ = '\n';
    std::memset(at, '\t', tabs);
    if (!text.empty()) std::memcpy(at + tabs, text.data(), text.size());
    lastRun_->size += size;
  } else {
    // Going through put lets each piece extend the last run or start a new one, and indentation of
    // any depth goes in slices of kTabs.
    if (p.hasItems) put("\n");
    for (std::size_t left = tabs; left > 0;) {
      const std::size_t n = std::min(left, kTabs.size());
      put(kTabs.substr(0, n));
      left -= n;
    }
    put(text);
  }
  p.hasItems = true;
}

void PartStore::text(std::string_view text) {
  if (current_ == kNone) return;
  put(text);
  part(current_).hasItems = true;
}

void PartStore::begin(std::string_view fileName, std::int64_t priority, std::string_view subKey) {
  // Parts are grouped by file as they are made: consecutive parts mostly go
  // to the same file, so the last one is tried before the table.
  std::uint32_t file = lastFile_;
  // fileIds_ is keyed by views into the text store; they stay valid because its blocks never move.
  if (file == kNone || files_[file].name != fileName) {
    const auto found = fileIds_.find(fileName);
    if (found != fileIds_.end()) {
      file = found->second;
    } else {
      file = static_cast<std::uint32_t>(files_.size());
      const std::string_view name(text_.put(fileName), fileName.size());
      files_.push_back(File{name, {}});
      fileIds_.emplace(name, file);
    }
    lastFile_ = file;
  }
  // With 4096 parts and one chunk, 4096 >> 12 == 1, so a second chunk is taken. The reserve comes
  // first so that push_back cannot throw after take.
  if ((partCount_ >> kChunkBits) == chunks_.size()) {
    chunks_.reserve(chunks_.size() + 1);
    chunks_.push_back(chunkSource_.take());
  }
  current_ = partCount_++;
  files_[file].parts.push_back(current_);
  // Chunk memory may be reused, so the record is built afresh here.
  Part& p = *new (&part(current_)) Part{};
  p.subKey = std::string_view(text_.put(subKey), subKey.size());
  p.priority = priority;
  p.file = file;
  lastRun_ = &p.first;
}

void PartStore::copyPart(const PartStore& from, std::uint32_t i) {
  const Part& p = from.part(i);
  // The name and sub-key are copied into this store's text by begin.
  begin(from.files_[p.file].name, p.priority, p.subKey);
  from.forEachRun(p, [this](Run r) { put(std::string_view(r.data, r.size)); });
  // put leaves hasItems unset, so it is copied here.
  part(current_).hasItems = p.hasItems;
  resume(kNone);
}

void PartStore::appendPart(std::uint32_t i, std::string& out) const {
  const Part& p = part(i);
  forEachRun(p, [&out](Run r) { out.append(r.data, r.size); });
  // Each line but the first starts with its own line feed, so this one ends the last line.
  if (p.hasItems) out += '\n';
}

void PartStore::appendPieces(std::uint32_t i, std::vector<std::string_view>& out) const {
  const Part& p = part(i);
  forEachRun(p, [&out](Run r) { out.emplace_back(r.data, r.size); });
  if (p.hasItems) out.emplace_back("\n");
}

std::size_t PartStore::partSize(std::uint32_t i) const {
  const Part& p = part(i);
  // This mirrors appendPart: the runs, plus one byte for the final line feed.
  std::size_t size = p.hasItems ? 1 : 0;
  forEachRun(p, [&size](Run r) { size += r.size; });
  return size;
}

std::string PartStore::partText(const Part& p) const {
  std::string text;
  forEachRun(p, [&text](Run r) { text.append(r.data, r.size); });
  return text;
}

}  // namespace kelvarn
