/*
 * Drives one run of the compiler. runMain reads the command line and prints usage, the version or
 * its errors; it then checks the output directory, parses every listed file and concatenates their
 * statements in command-line order. doCompile extracts naming rules, checks the definitions, frees
 * the statements and builds the type environment. It then either writes a debug listing, or checks
 * generated names and hands emission to runTulvane. Emission writes to standard output or to files
 * under the output directory, each distinct path it returns is passed to checkTimeStampAndRename,
 * and failures travel as exceptions that runMain turns into exit statuses.
 */
#include "frontend/Main.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <unordered_set>

#include "core/Emitters.hpp"
#include "core/TulvaneVersionTable.hpp"
#include "core/VersionInfo.hpp"
#include "frontend/Checks.hpp"
#include "frontend/CommandLine.hpp"
#include "frontend/NameChecks.hpp"
#include "frontend/Naming.hpp"
#include "frontend/Output.hpp"
#include "frontend/Parser.hpp"

namespace kelvarn {

namespace {

std::string programName(const std::string& invoked) {
  // "/usr/bin/kelvarn" gives "kelvarn"; a name with no '/' is kept whole.
  const auto slash = invoked.find_last_of('/');
  return slash == std::string::npos ? invoked : invoked.substr(slash + 1);
}

void listDefinition(std::string& out, const TypeDefSpec& def) {
  // Attributes are printed one per line with `tabs` in front: one TAB for a definition, three for
  // a tag or field.
  auto attrLines = [&out](const auto& attrs, const char* tabs) {
    for (const auto& a : attrs) out += tabs + show(a) + "\n";
  };
  auto tagLines = [&](const TagSpec& tag) {
    out += "\tTagSpec " + showString(tag.name) + "\n";
    attrLines(tag.attrs, "\t\t\t");
  };
  // A normal definition lists each alternative's tag, then its fields at two TABs; a container
  // prints "T ::=* E" with one tag and the element's attributes.
  if (const auto* n = std::get_if<TypeDefNormal>(&def.body.base())) {
    out += show(def.type) + " ::=\n";
    for (const auto& [tag, fields] : n->alternatives) {
      tagLines(tag);
      for (const auto& f : fields) {
        out += "\t\t" + show(f.type) + "\n";
        attrLines(f.attrs, "\t\t\t");
      }
    }
    attrLines(n->attrs, "\t");
  } else {
    const auto& c = std::get<TypeDefContainer>(def.body.base());
    out += show(def.type) + " ::=* " + show(c.element.type) + "\n";
    tagLines(c.tag);
    attrLines(c.element.attrs, "\t\t\t");
    attrLines(c.attrs, "\t");
  }
  out += "\n";
}

}  // namespace

std::vector<Stmt> processFile(const std::string& fileName, std::ostream& out) {
  // Binary mode keeps the bytes as they are, so line ends are not translated before lexing.
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw CompilerError(fileName + ": " + std::strerror(errno));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only a bad stream counts as a read failure.
  if (in.bad()) throw CompilerError(fileName + ": read failed");
  try {
    return lightuserParser(text, fileName);
  } catch (const ParseError& e) {
    out << e.what() << "\n";
    out.flush();
    throw ExitRun{1};
  }
}

void writeDebugListing(std::ostream& out, const TypeEnv& env) {
  // One buffer is reused for every definition and written out after each one.
  std::string block;
  for (const auto& def : env.defs) {
    block.clear();
    listDefinition(block, def);
    out << block;
  }
}

std::string debugListing(const TypeEnv& env) {
  std::ostringstream out;
  writeDebugListing(out, env);
  return out.str();
}

const std::vector<TypeDefSpec>& builtinDeclarations() {
  // Built once, on the first call; the order is signed integers, then unsigned integers, then the
  // string type, and emitDeclarations emits them in that order.
  static const std::vector<TypeDefSpec> builtins = [] {
    std::vector<TypeDefSpec> v;
    const std::pair<bool, int> ints[] = {{true, 0},  {true, 64},  {true, 32},  {true, 16},  {true, 8},
                                         {false, 0}, {false, 64}, {false, 32}, {false, 16}, {false, 8}};
    for (auto [isSigned, bits] : ints) v.push_back(TypeDefSpec{TypePrimInt{isSigned, bits}, TypeDefNormal{}});
    v.push_back(TypeDefSpec{TypePrimString{}, TypeDefNormal{}});
    return v;
  }();
  return builtins;
}

void emitDeclarations(Emission& e, const TypeEnv& env) {
  std::vector<PerTypeEmitter> perType;
  // Fixed-file emitters run at once, in table order, before any per-type emitter; the others are
  // kept to run per type.
  for (const auto& entry : emitters) {
    if (const auto* fixed = std::get_if<FixedFileEmitter>(&entry))
      (*fixed)(e);
    else
      perType.push_back(std::get<NamedEmitter>(entry).emit);
  }
  auto emitAll = [&](const TypeDefSpec& def) {
    for (auto emit : perType) emit(e, def.type);
  };
  // Built-in types come before user definitions, and each type goes through every per-type emitter
  // in table order before the next type starts.
  for (const auto& def : builtinDeclarations()) emitAll(def);
  for (const auto& def : env.defs) emitAll(def);
}

void doCompileMain(const Options& options, const EmitterEnv& emitterEnv, const TypeEnv& env, std::ostream& out,
                   std::ostream& err) {
  // The cell holds the output file that the directory callback currently has open; the last one is
  // still open after runTulvane and is closed and checked here.
  CurrentOutputFile cell;
  std::function<std::string(const EmitFilePart&)> callback;
  if (options.optOutputDir) {
    const std::string dir = *options.optOutputDir;
    callback = [&cell, dir](const EmitFilePart& p) { return outputFilePartDir(cell, dir, p); };
  } else {
    callback = [&out](const EmitFilePart& p) { return outputFilePartStdout(out, p); };
  }
  const auto results = runTulvane(callback, emitterEnv, [&env](Emission& e) { emitDeclarations(e, env); });
  if (cell.handle) {
    cell.handle->close();
    if (cell.handle->fail()) throw CompilerError(*options.optOutputDir + "/" + cell.name + ".tmp: write failed");
  }
  out.flush();

  // Seeded with the empty path so that an empty result is never renamed; a path returned twice is
  // renamed once.
  std::unordered_set<std::string> seen{std::string()};
  for (const auto& path : results)
    if (seen.insert(path).second) checkTimeStampAndRename(path, err);
}

void doCompile(const Options& options, std::vector<Stmt> stmts, std::ostream& out, std::ostream& err) {
  // The statements arrive by value so that they can be freed below.
  const auto [emitterEnv, rules] = extractNamings(options, stmts);
  auto definitions = checkDefinitions(stmts, out);
  // The statements are not needed once checked; free them before the
  // environment and the emission take their memory.
  std::vector<Stmt>().swap(stmts);
  const auto env = buildTypeEnv(rules, std::move(definitions));
  // Debug mode stops after the listing, with no name checks and no emission.
  if (options.optDebug) {
    writeDebugListing(out, *env);
    return;
  }
  checkGeneratedNames(*env, emitterEnv, out);
  doCompileMain(options, emitterEnv, *env, out, err);
}

int runMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // An empty argument list still yields a program name for messages.
  const std::string program = programName(args.empty() ? std::string("kelvarn") : args.front());
  try {
    // The first argument is the program itself and is skipped.
    const CommandLine cl = parseCommandLines(std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()));
    if (!cl.errors.empty()) {
      // Command-line errors go to `out`, followed by the usage, and the run ends with status 1.
      for (const auto& msg : cl.errors) out << "kelvarn: " << msg;
      out << usage(program);
      return 1;
    }
    if (cl.options.optVersion) {
      showVersion(out, svnVersion);
      return 0;
    }
    // Without input files only the usage is printed, and the status is 0.
    if (cl.files.empty()) {
      out << usage(program);
      return 0;
    }
    // The output directory is checked before any file is read.
    checkDirReadiness(cl.options, out);
    std::vector<Stmt> stmts;
    for (const auto& file : cl.files) {
      auto fileStmts = processFile(file, out);
      stmts.insert(stmts.end(), std::make_move_iterator(fileStmts.begin()), std::make_move_iterator(fileStmts.end()));
    }
    try {
      doCompile(cl.options, std::move(stmts), out, err);
    } catch (const StepFailure& failure) {
      out << "Stop Compilation at: " << failure.what() << "\n";
      return 1;
    }
    return 0;
  } catch (const ExitRun& exit) {
    return exit.status;
  } catch (const std::bad_alloc&) {
    out.flush();
    err << program << ": out of memory\n";
    return 1;
  } catch (const std::exception& e) {
    out.flush();
    err << program << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace kelvarn
