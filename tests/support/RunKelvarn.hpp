// Runs processes for the tests: a shell command, or the built compiler, in a
// directory, with what it writes captured; and the files and directories
// around them.
#pragma once

#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kelvarn::testing {

struct RunResult {
  int status = -1;  // the exit status; -1 when the process did not exit normally
  std::string out;
  std::string err;
};

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

// A fresh, empty directory under the system's temporary directory.
inline std::filesystem::path freshDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("kelvarn-test-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Runs `command` with the shell in `cwd`, without input, and keeps its
// standard output and standard error apart (in files of their own, so that
// `cwd` holds nothing of the run).
inline RunResult runCommand(const std::string& command, const std::filesystem::path& cwd) {
  std::string outName = (std::filesystem::temp_directory_path() / "kelvarn-run-XXXXXX").string();
  std::string errName = outName;
  const int outFd = ::mkstemp(outName.data());
  const int errFd = ::mkstemp(errName.data());
  RunResult r;
  if (outFd >= 0 && errFd >= 0) {
    const std::string full = "cd " + shellQuote(cwd.string()) + " && (" + command + ") >" + shellQuote(outName) +
                             " 2>" + shellQuote(errName) + " </dev/null";
    const int raw = std::system(full.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(outName);
    r.err = readFile(errName);
  }
  for (const int fd : {outFd, errFd})
    if (fd >= 0) ::close(fd);
  std::filesystem::remove(outName);
  std::filesystem::remove(errName);
  return r;
}

// Runs `command` as runCommand does, with its standard error joined to its
// standard output in `out`.
inline RunResult shell(const std::string& command, const std::filesystem::path& cwd) {
  return runCommand("(" + command + ") 2>&1", cwd);
}

// Runs `program` (the built kelvarn by default) with `args` in `cwd`.
inline RunResult runKelvarn(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                            const std::string& program = KELVARN_BINARY) {
  std::string cmd = shellQuote(program);
  for (const auto& a : args) cmd += " " + shellQuote(a);
  return runCommand(cmd, cwd);
}

// Definitions of `count` types C0, C1, ... each of which begins with the
// next one, where a run of integers after "b" tells how deep a value is.
inline std::string chainOfTypesBeginningWithTheNext(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "C" + std::to_string(i) + " ::= [TagNaming = {TYPE}_a] " +
            (i + 1 < count ? "C" + std::to_string(i + 1) : std::string("int8")) +
            " int8 | [TagNaming = {TYPE}_b] \"b\" ;\n";
  return text;
}

// A web of `count` types that each begin with others (through a type that
// may be empty) and may be empty: every state that expects one of them
// closes over them all, past the readers' automaton's budget.
inline std::string webOfTypesBeginningWithOthers(int count) {
  std::string text;
  const auto w = [&](int i) { return "W" + std::to_string(i % count); };
  for (int i = 0; i < count; ++i)
    text += w(i) + " ::= [TagNaming = {TYPE}_a] " + w(i + 1) + " \"x\" | [TagNaming = {TYPE}_b] " + w(3 * i + 1) + " " +
            w(5 * i + 2) + " | [TagNaming = {TYPE}_c] \"c\" | [TagNaming = {TYPE}_d] \"\" ;\n";
  return text;
}

}  // namespace kelvarn::testing
