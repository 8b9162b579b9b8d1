// The order of the output: files by name, the parts of a file by priority,
// then sub-key, of every key the part written first; and the merging of
// finished emissions into one output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Emission.hpp"
#include "core/PartStore.hpp"

namespace kelvarn {

// Whether output file `a` comes before `b`: base name (up to the first '.')
// ascending, then the extension descending ("Foo.h", "Foo.c", "Foo").
bool fileOrderLess(std::string_view a, std::string_view b);

// Orders every file's parts of `store` by priority, then sub-key, keeping the
// first of every key.
void orderParts(PartStore& store);

// The same for file `file` of `store`, whose parts are consecutive runs
// ending at `ends`, each already ordered and without repeated keys: where
// keys repeat, the part of the earlier run is kept.
void orderPartRuns(PartStore& store, std::size_t file, std::vector<std::size_t> ends);

// The output of finished emissions: the files in output order, each with its
// kept parts in order.
class EmittedFiles {
 public:
  // Merges the parts of emissions that ran one after another in this order:
  // where keys repeat, a part of an earlier emission wins over one of a
  // later one. `text` holds the text stores they share, kept as long as the
  // parts.
  explicit EmittedFiles(std::vector<std::unique_ptr<PartStore>> emissions,
                        std::vector<std::unique_ptr<TextStore>> text = {});
  EmittedFiles(EmittedFiles&&) noexcept;
  EmittedFiles& operator=(EmittedFiles&&) noexcept;
  ~EmittedFiles();

  std::size_t fileCount() const { return files_.size(); }
  std::string_view fileName(std::size_t f) const { return files_[f].name; }
  std::size_t partCount(std::size_t f) const { return files_[f].parts.size(); }
  FilePartKey key(std::size_t f, std::size_t i) const;
  EmitFilePart part(std::size_t f, std::size_t i) const;
  // Appends the rendered text of one part, or of a whole file.
  void appendPart(std::size_t f, std::size_t i, std::string& out) const;
  void appendFile(std::size_t f, std::string& out) const;
  // Appends views of a whole file's text, in order, valid while this lives.
  void appendFilePieces(std::size_t f, std::vector<std::string_view>& out) const;
  std::size_t fileSize(std::size_t f) const;

 private:
  struct PartRef {
    std::uint32_t emission;
    std::uint32_t part;
  };
  struct OutFile {
    std::string_view name;
    std::vector<PartRef> parts;
  };
  const PartStore::Part& at(PartRef r) const { return emissions_[r.emission]->part(r.part); }

  std::vector<std::unique_ptr<TextStore>> text_;
  std::vector<std::unique_ptr<PartStore>> emissions_;
  std::vector<OutFile> files_;
};

// Runs `action` with `env` and hands every kept part, in output order, to
// `callback`; returns the callback's results.
std::vector<std::string> runEmission(const std::function<std::string(const EmitFilePart&)>& callback,
                                     const EmitterEnv& env, const std::function<void(Emission&)>& action);

}  // namespace kelvarn
