// Writing the parts of an emission: to standard output, or into an output
// directory through temporary files that replace the old files only when
// their content changed.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/FunctionRef.hpp"
#include "core/PartOrder.hpp"
#include "driver/Options.hpp"

namespace kelvarn {

// Thrown to end the run with a status once its last words are written.
struct ExitRun {
  int status;
};

// Creates a missing output directory, refuses a non-empty one (unless -f,
// and even then when it holds a subdirectory), and under -f removes its
// ".tmp" files. Returns whether the directory was empty (or made): no file
// of the run can then replace one, and files may be created in place.
bool checkDirReadiness(const Options& options, std::ostream& out);

// Writes all parts of a finished emission to `out`, every part behind a
// header line that shows its key, in large blocks.
void writeFilesStdout(std::ostream& out, const EmittedFiles& files);

// Writes the files of a finished emission into DIR: each file's text to
// DIR/<file>.tmp with one write, on up to `threads` threads. Returns the paths DIR/<file> in file order. Of several
// failures, the one of the first file in order is raised, once all writers
// have stopped.
std::vector<std::string> writeFilesDir(const EmittedFiles& files, const std::string& dir, unsigned threads);

// Appends a whole file's text to <path>.tmp; given in pieces, they are
// written as they lie, in order, with as few writes as the system allows.
void writeTemporary(const std::string& path, std::span<const std::string_view> text);
void writeTemporary(const std::string& path, std::string_view text);

// Creates the file at `path` with the pieces of `text`, written as they
// lie; false, with nothing done, when a file of that name exists already.
// `created` is called once the file exists, before it is written.
bool createWhole(const std::string& path, std::span<const std::string_view> text, FunctionRef<void()> created);

// Fills the empty file at `path`, which this run created, with the pieces
// of `text` as createWhole does; false, with nothing done, when the file is
// gone. `opened` is called once it is open, before it is written.
bool fillCreated(const std::string& path, std::span<const std::string_view> text, FunctionRef<void()> opened);

// Removes the files at `paths` written by a run that stopped before its
// files were complete, as far as they can be removed.
void removeFiles(const std::vector<std::string>& paths);

// Replaces `path` by `path`.tmp when their contents differ (or `path` does
// not exist), otherwise removes the temporary file; notes what it did.
void checkTimeStampAndRename(const std::string& path, std::ostream& err);

}  // namespace kelvarn
