// Parsing of the command line into options.
#include "driver/CommandLine.hpp"

#include <functional>
#include <span>

namespace kelvarn {

namespace {

struct OptionEntry {
  char shortName;
  std::string_view longName;
  std::string_view argName;  // empty: the option takes no argument
  std::string_view help;
  // Receives the option's argument, or an empty string for an option without one.
  std::function<void(Options&, const std::string&)> apply;
};

// The options in the order the usage text lists them.
std::span<const OptionEntry> optionTable() {
  // A function-local static is built once, so the returned span stays valid for the whole program.
  static const OptionEntry table[] = {
      {'d', "debug", "", "debugging mode", [](Options& o, const std::string&) { o.optDebug = true; }},
      {'v', "version", "", "show version number", [](Options& o, const std::string&) { o.optVersion = true; }},
      {'o', "outputdir", "DIR", "output directory", [](Options& o, const std::string& dir) { o.optOutputDir = dir; }},
      {'w', "weak", "", "use __attribute__((weak)) & name shifting",
       [](Options& o, const std::string&) { o.optWeakNaming = true; }},
      {'f', "force", "", "force output when output directory is not empty",
       [](Options& o, const std::string&) { o.optForce = true; }},
  };
  return table;
}

std::string padRight(std::string s, std::size_t width) {
  // Pads but never truncates, so longer text pushes the help column to the right.
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string shortForm(const OptionEntry& o) {
  std::string s = std::string("-") + o.shortName;
  if (!o.argName.empty()) s += " " + std::string(o.argName);
  return s;
}

std::string longForm(const OptionEntry& o) {
  std::string s = "--" + std::string(o.longName);
  if (!o.argName.empty()) s += "=" + std::string(o.argName);
  return s;
}

std::string optionLine(const OptionEntry& o) {
  // The column widths 6 and 15 fit the widest forms exactly: "-o DIR" is 6 characters and
  // "--outputdir=DIR" is 15.
  return "  " + padRight(shortForm(o), 6) + "  " + padRight(longForm(o), 15) + "  " + std::string(o.help) + "\n";
}

}  // namespace

std::string usage(std::string_view program) {
  std::string out = "usage:\n" + std::string(program) + " [options] <input file name>\n";
  for (const auto& o : optionTable()) out += optionLine(o);
  return out;
}

CommandLine parseCommandLines(const std::vector<std::string>& args) {
  CommandLine result;
  std::vector<std::pair<const OptionEntry*, std::string>> recognised;
  const auto table = optionTable();

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // Every word after "--" is a file name, even one that begins with '-'.
      result.files.insert(result.files.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    // Requiring more than two characters leaves a bare "--" to the branch above.
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      const auto eq = arg.find('=');
      // The name stops before an '=' when there is one, so "--out=x" gives "out".
      const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      std::vector<const OptionEntry*> matches;
      for (const auto& o : table)
        if (o.longName.substr(0, name.size()) == name) matches.push_back(&o);
      if (matches.empty()) {
        result.errors.push_back("unrecognized option `--" + name + "'\n");
        continue;
      }
      if (matches.size() > 1) {
        std::string msg = "option `--" + name + "' is ambiguous; could be one of:\n";
        for (const auto* o : matches) msg += optionLine(*o);
        result.errors.push_back(msg);
        continue;
      }
      const OptionEntry& o = *matches.front();
      if (o.argName.empty()) {
        if (eq != std::string::npos)
          result.errors.push_back("option `--" + std::string(o.longName) + "' doesn't allow an argument\n");
        else
          recognised.emplace_back(&o, std::string());
      } else if (eq != std::string::npos) {
        recognised.emplace_back(&o, arg.substr(eq + 1));
      } else if (i + 1 < args.size()) {
        // Without '=', the next word is taken as the argument and consumed, so it is not read as a
        // file or an option.
        recognised.emplace_back(&o, args[++i]);
      } else {
        result.errors.push_back("option `--" + std::string(o.longName) + "' requires an argument " +
                                std::string(o.argName) + "\n");
      }
      continue;
    }
    // A lone "-" fails the length test and falls through to be a file name.
    if (arg.size() > 1 && arg[0] == '-') {
      // A cluster of short options: "-dw", "-oDIR", "-o DIR".
      for (std::size_t j = 1; j < arg.size(); ++j) {
        const OptionEntry* found = nullptr;
        for (const auto& o : table)
          if (o.shortName == arg[j]) found = &o;
        if (!found) {
          result.errors.push_back(std::string("unrecognized option `-") + arg[j] + "'\n");
          // An unknown letter is reported, and the rest of the cluster is still read.
          continue;
        }
        if (found->argName.empty()) {
          recognised.emplace_back(found, std::string());
        } else if (j + 1 < arg.size()) {
          recognised.emplace_back(found, arg.substr(j + 1));
          // The rest of the word is the argument, so no later letter is read as an option: "-oDIR"
          // gives DIR.
          break;
        } else if (i + 1 < args.size()) {
          recognised.emplace_back(found, args[++i]);
        } else {
          result.errors.push_back(std::string("option `-") + found->shortName + "' requires an argument " +
                                  std::string(found->argName) + "\n");
        }
      }
      continue;
    }
    result.files.push_back(arg);
  }

  // Options are applied only after the whole line is read, in command-line order, so a repeated -o
  // keeps its last value; they are applied even when errors were collected.
  for (const auto& [o, value] : recognised) o->apply(result.options, value);
  return result;
}

}  // namespace kelvarn
