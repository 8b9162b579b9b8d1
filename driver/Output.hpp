// Writing the parts of an emission: to standard output, or into an output
// directory. There every file is written to a temporary file beside it
// ("<file>.tmp"), and the temporary files are put in place only once the
// run has succeeded, each replacing its file only when the content
// changed. Whatever stops a run (an error, or SIGINT or SIGTERM in the
// program) leaves no file under a final name that is not whole: the
// temporary files written so far go.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/PartOrder.hpp"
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

// Writes all parts of a finished emission to `out`, every part behind a
// header line that shows its key, in large blocks.
void writeFilesStdout(std::ostream& out, const EmittedFiles& files);

// Writes a whole file's text to <path>.tmp, noting it among the run's
// temporary files; given in pieces, they are written as they lie, in
// order, with as few writes as the system allows. Safe on several threads.
void writeTemporary(const std::string& path, std::span<const std::string_view> text);
void writeTemporary(const std::string& path, std::string_view text);

// Puts the temporary files of `paths` in place, in order, each with
// checkTimeStampAndRename, the notes written to `err` in blocks.
void putFilesInPlace(const std::vector<std::string>& paths, std::ostream& err);

// Replaces `path` by `path`.tmp when their contents differ (or `path` does
// not exist), otherwise removes the temporary file; notes what it did.
void checkTimeStampAndRename(const std::string& path, std::ostream& err);

// Removes the temporary files the run has written and not put in place, as
// far as they can be removed.
void removeTemporaries();

// From here on SIGINT and SIGTERM, on any thread started after this call,
// remove the run's temporary files and then end the process as the signal
// would have. For the program, before it starts any thread.
void removeTemporariesOnSignals();

}  // namespace kelvarn
