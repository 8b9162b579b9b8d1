// The compiler's run: command line, parsing, checks, type environment, and
// the debug listing or the emission.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/Emission.hpp"
#include "driver/Options.hpp"
#include "frontend/BuildTypeModel.hpp"
#include "frontend/Statements.hpp"

namespace kelvarn {

// The whole run; returns the exit status. `args` holds the program name
// first, as invoked.
int runMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Called by a program that ends once runMain returns: a successful run then
// leaves its type environment and the table of generated names to the end of
// the process instead of freeing them piece by piece (a large share of the
// time after the files are in place, on many types). They stay reachable.
void keepRunMemoryToTheEnd();

// Reads and parses one file; a parse error is printed on `out` and ends the
// run with status 1.
std::vector<Stmt> processFile(const std::string& fileName, std::ostream& out);

// Naming extraction, checks, type environment, then the listing or the
// emission.
void doCompile(const Options& options, std::vector<Stmt> stmts, std::ostream& out, std::ostream& err);

// The listing of the finished environment printed by -d, written one
// definition at a time.
void writeDebugListing(std::ostream& out, const TypeEnv& env);
std::string debugListing(const TypeEnv& env);

// Runs every emitter over every type: the fixed-file emitters once, then the
// per-type emitters for the built-in types and the user's types.
void emitDeclarations(Emission& e, const TypeEnv& env);

}  // namespace kelvarn
