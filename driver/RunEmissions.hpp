// Running an emission cut into pieces on several threads: all of it held in
// memory, or written out file by file as the pieces are done.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Emission.hpp"
#include "core/PartOrder.hpp"

namespace kelvarn {

using EmissionPiece = std::function<void(Emission&, std::size_t)>;

// Runs `piece(e, 0)`, ..., `piece(e, count - 1)`, each into an emission of
// its own, on up to `threads` threads, and joins them as if they had run one
// after another in index order. An error of a piece is raised once all
// pieces taken are done (no piece is taken after one has failed); of
// several, the one of the lowest index.
EmittedFiles runEmissions(const EmitterEnv& env, std::size_t count, const EmissionPiece& piece, unsigned threads);

// Runs the pieces as runEmissions does and hands every file, whole, to
// `sink`, as its text is known, so that the memory of a piece's files
// serves the pieces after it. Piece 0 runs first, alone: the files it
// writes into are those that other pieces may write into too (the library's
// shared files), written once every piece is done, joined in index order.
// Every other file is its piece's own, handed out as soon as that piece is
// done; a file that two pieces other than 0 write into is an error.
// `sink` receives a file's name and its text as pieces, in order, which it
// must not keep; it is called from several threads at once, each time for
// another file. Returns the names of all files in output order. An error of
// a piece or of its files' hand-out is raised as runEmissions raises it.
using FileSink = std::function<void(std::string_view name, std::span<const std::string_view> text)>;
std::vector<std::string> writeEmissions(const EmitterEnv& env, std::size_t count, const EmissionPiece& piece,
                                        unsigned threads, const FileSink& sink);

}  // namespace kelvarn
