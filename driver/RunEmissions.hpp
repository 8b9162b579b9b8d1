// Running an emission cut into actions on several threads: all of it held
// in memory, or streamed out file by file as the files are complete.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Emission.hpp"
#include "core/PartOrder.hpp"

namespace kelvarn {

// Runs `action(e, 0)`, ..., `action(e, count - 1)`, each into an emission of
// its own, on up to `threads` threads, and merges them as if they had run
// one after another in index order. An error of an action is raised once all
// are done; of several, the one of the lowest index.
EmittedFiles runEmissions(const EmitterEnv& env, std::size_t count,
                          const std::function<void(Emission&, std::size_t)>& action, unsigned threads);

// Runs the actions as runEmissions does, but hands every file to `sink` as
// soon as it is complete, so that its memory serves the actions still to
// run. A file that only action i >= 1 writes into is taken as complete when
// actions 0 and i have run; every other file once all have run. `sink`
// receives a file's name and its whole text as pieces, in order, which it
// must not keep (the text is not copied into one piece: the files every
// action writes into are large); it is called from several threads
// at once, each time for another file. Returns the
// names of all files in output order. When an action writes into a file that
// has been handed out already, it stops and returns nothing: what was handed
// out is then not the whole output (runEmissions gives it). Of the errors of
// actions the one of the lowest index is raised; an error of `sink` only
// when no action failed.
using FileSink = std::function<void(std::string_view name, std::span<const std::string_view> text)>;
std::optional<std::vector<std::string>> streamEmissions(const EmitterEnv& env, std::size_t count,
                                                        const std::function<void(Emission&, std::size_t)>& action,
                                                        unsigned threads, const FileSink& sink);

}  // namespace kelvarn
