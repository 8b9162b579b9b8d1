// Writing the parts of an emission: to standard output, or into an output
// directory through temporary files that replace the old files only when
// their content changed.
#pragma once

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/Emission.hpp"
#include "driver/Options.hpp"

namespace kelvarn {

// Thrown to end the run with a status once its last words are written.
struct ExitRun {
  int status;
};

// Creates a missing output directory, refuses a non-empty one (unless -f,
// and even then when it holds a subdirectory), and under -f removes its
// ".tmp" files.
void checkDirReadiness(const Options& options, std::ostream& out);

// Prints the header line of the part's key, then its text.
std::string outputFilePartStdout(std::ostream& out, const EmitFilePart& part);

// The file the parts are being appended to: one is open at a time.
struct CurrentOutputFile {
  std::string name;  // empty: none open
  std::unique_ptr<std::ofstream> handle;
};

// Appends the part to DIR/<file>.tmp; returns DIR/<file>.
std::string outputFilePartDir(CurrentOutputFile& cell, const std::string& dir, const EmitFilePart& part);

// The same for all parts of a finished emission at once: every part behind
// its header line, written in large blocks.
void writeFilesStdout(std::ostream& out, const EmittedFiles& files);

// The same as outputFilePartDir for all parts of a finished emission: each
// file's text is written to DIR/<file>.tmp with one write, on up to
// `threads` threads. Returns the paths DIR/<file> in file order. Of several
// failures, the one of the first file in order is raised, once all writers
// have stopped.
std::vector<std::string> writeFilesDir(const EmittedFiles& files, const std::string& dir, unsigned threads);

// Appends a whole file's text to <path>.tmp.
void writeTemporary(const std::string& path, std::string_view text);

// Removes the temporary files <path>.tmp of a run that stopped before its
// files were complete, as far as they can be removed.
void removeTemporaries(const std::vector<std::string>& paths);

// Replaces `path` by `path`.tmp when their contents differ (or `path` does
// not exist), otherwise removes the temporary file; notes what it did.
void checkTimeStampAndRename(const std::string& path, std::ostream& err);

}  // namespace kelvarn
