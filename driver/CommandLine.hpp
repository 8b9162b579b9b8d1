// The command line: the option table, its parser and the usage text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/Options.hpp"

namespace kelvarn {

struct CommandLine {
  Options options;
  std::vector<std::string> files;
  std::vector<std::string> errors;  // each ends with a line feed
};

// Reads the arguments after the program name. Options and file names may be
// mixed; "--" ends the options; an option's argument may be attached or be
// the next argument; long options may be shortened to any unambiguous
// prefix and take their argument after "=" or as the next argument.
CommandLine parseCommandLines(const std::vector<std::string>& args);

// The usage text; `program` is the name the program was invoked as.
std::string usage(std::string_view program);

// What a run without an input file prints before the usage text.
inline constexpr std::string_view kTooFewArguments = "Too few arguments.\n";

}  // namespace kelvarn
