// One run of the compiler, its steps each once and in this order:
//   1. read: parse the definition files (runMain, processFile);
//   2. check: the naming statements and the definitions (doCompile);
//   3. build the model: the type environment; then the -d listing, or:
//   4. build the reader's automaton with the other facts of the text form
//      that the emitters read, and check the text form, on a thread of its
//      own beside the run stamp and the check of the definitions' names;
//      both are joined, and their findings told, before anything is
//      emitted;
//   5. emit: the fixed files and the built-in types, then batches of types
//      in parallel, joined in order (RunEmissions.hpp);
//   6. write: each file as a temporary file once its text is whole (a
//      batch's own files when the batch is done, the files every batch
//      writes into at the end), renamed into place once the run has
//      succeeded (Output.hpp); or all of it to standard output.
#include "driver/Compile.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <string_view>

#include "core/FunctionRef.hpp"
#include "core/TypeQueries.hpp"
#include "driver/CommandLine.hpp"
#include "driver/EmitterTable.hpp"
#include "driver/NameChecks.hpp"
#include "driver/Output.hpp"
#include "driver/Parallel.hpp"
#include "driver/RunEmissions.hpp"
#include "driver/VersionInfo.hpp"
#include "driver/VersionTable.hpp"
#include "emitters/text/ReaderTables.hpp"
#include "emitters/text/TextForm.hpp"
#include "emitters/text/TextFormCheck.hpp"
#include "emitters/types/RunStamp.hpp"
#include "frontend/Checks.hpp"
#include "frontend/Naming.hpp"
#include "frontend/Parser.hpp"

namespace kelvarn {
namespace {

std::string programName(const std::string& invoked) {
  const auto slash = invoked.find_last_of('/');
  return slash == std::string::npos ? invoked : invoked.substr(slash + 1);
}

void listDefinition(std::string& out, const TypeDefSpec& def) {
  auto attrLines = [&out](const auto& attrs, const char* tabs) {
    for (const auto& a : attrs) out += tabs + show(a) + "\n";
  };
  auto tagLines = [&](const TagSpec& tag) {
    out += "\tTagSpec " + showString(tag.name) + "\n";
    attrLines(tag.attrs, "\t\t\t");
  };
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
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw CompilerError(fileName + ": " + std::strerror(errno));
  const std::string text = readDefinitionText(in);
  if (in.bad()) throw CompilerError(fileName + ": read failed");
  try {
    return parseDefinitions(text, fileName);
  } catch (const ParseError& e) {
    out << e.what() << "\n";
    out.flush();
    throw ExitRun{1};
  }
}

void writeDebugListing(std::ostream& out, const TypeEnv& env) {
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

namespace {

bool keepToTheEnd = false;
const TypeEnv* keptEnv = nullptr;
const GeneratedNames* keptNames = nullptr;

// Runs the fixed files' emitters (when `fixed`), then every per-type
// emitter on the built-in types (when `fixed`) and on the user's types
// [from, to).
void emitRange(Emission& e, const TypeEnv& env, bool fixed, std::size_t from, std::size_t to) {
  if (fixed) {
    runFixedFileEmitters(e);
    for (const auto& def : builtinDeclarations()) runTypeEmitters(e, def.type);
  }
  for (std::size_t i = from; i < to; ++i) runTypeEmitters(e, env.defs[i].type);
}

}  // namespace

void emitDeclarations(Emission& e, const TypeEnv& env) { emitRange(e, env, true, 0, env.defs.size()); }

namespace {

// The facts about the text form that the emitters read, decided once for
// the run before the emission: what each type's text may begin with, the
// readers' automaton (each type's start state, then, once the check of the
// text form has asked it, its tables). The check's findings are told once
// the definitions' names have passed.
std::vector<textform::Finding> decideTextForm(const std::vector<TypeDefSpec>& defs) {
  textform::answerFirstSets(defs);
  textform::answerReaderTables(defs);
  std::vector<textform::Finding> findings = textform::checkTextForm(defs);
  textform::noteReaderTables(defs);
  return findings;
}

// Tells the findings of the check of the text form: warnings on standard
// error, refusals on standard output; a refusal ends the run.
void reportTextForm(const std::vector<textform::Finding>& findings, std::ostream& out, std::ostream& err) {
  bool refused = false;
  for (const auto& finding : findings) {
    (finding.error ? out : err) << finding.message << '\n';
    refused = refused || finding.error;
  }
  if (refused) throw StepFailure("checkTextForm");
}

// The emission is cut into pieces: piece 0 is the fixed files and the
// built-in types, piece i >= 1 the run of user types from (i - 1) *
// kTypesPerPiece on. The pieces run in parallel; their emissions are
// joined in order, as if emitDeclarations had run them one after another,
// so the first-written part of every key is the one kept.
constexpr std::size_t kTypesPerPiece = 32;

std::size_t pieceCount(const TypeEnv& env) { return 1 + (env.defs.size() + kTypesPerPiece - 1) / kTypesPerPiece; }

// Writes piece `i` of the emission, recording the functions it declares
// for the check of generated names.
void emitPiece(Emission& e, const TypeEnv& env, GeneratedNames& names, std::size_t i) {
  GeneratedNames::Recording recording(names);
  if (i == 0)
    emitRange(e, env, true, 0, 0);
  else
    emitRange(e, env, false, (i - 1) * kTypesPerPiece, std::min(env.defs.size(), i * kTypesPerPiece));
  recording.finish();
}

// Runs `emit`, the emission on every processor the run may use, and
// returns what it returns; then checks the generated names. A clash is
// reported in place of an error the emission raised, as if the check had
// run before it.
template <class Emit>
auto checkedEmission(GeneratedNames& names, const Emit& emit) {
  std::optional<decltype(emit())> result;
  try {
    result.emplace(emit());
  } catch (...) {
    // The pieces not done recorded nothing: the whole check runs.
    const std::exception_ptr error = std::current_exception();
    names.checkAll();
    std::rethrow_exception(error);
  }
  if (!names.clean()) names.checkAll();
  return std::move(*result);
}

}  // namespace

// Runs `work(i)` for every i in [0, count) on all the processors the run may use.
static void onAllProcessors(std::size_t count, const std::function<void(std::size_t)>& work) {
  parallelFor(count, usableProcessors(), work);
}

void doCompile(const Options& options, std::vector<Stmt> stmts, std::ostream& out, std::ostream& err) {
  // Read (runMain has parsed the files), check, build the model.
  auto [emitterEnv, rules] = extractNamings(options.optWeakNaming, stmts);
  // The checks take the statements: their definitions move on to the
  // environment.
  auto definitions = checkDefinitions(std::move(stmts), out);
  auto env = buildTypeEnv(rules, std::move(definitions), onAllProcessors);
  if (options.optDebug) {
    writeDebugListing(out, *env);
    return;
  }
  // The facts the emitters need, before the emission. The text form's
  // (the readers' automaton above all, the longest step on large
  // definitions) are decided on a thread of their own beside the run stamp
  // and the check of the definitions' names, which read the definitions
  // only and ask nothing of the text form; both are joined here.
  const unsigned threads = usableProcessors();
  auto textForm = std::async(threads > 1 ? std::launch::async : std::launch::deferred,
                             [&defs = env->defs] { return decideTextForm(defs); });
  emitterEnv.runStamp = runStamp(env->defs);
  auto names = std::make_unique<GeneratedNames>(*env, emitterEnv, out);
  const std::vector<textform::Finding> findings = textForm.get();
  // Definitions that cannot give working C are not emitted: the whole check
  // runs at once and ends the run.
  if (!names->definitionsPassed()) names->checkAll();
  reportTextForm(findings, out, err);
  // Emit, then write: into the output directory each file as soon as its
  // piece of the emission is done (see writeEmissions); to standard output
  // all of it, in order, once the emission is over.
  const auto piece = [&env = *env, &names = *names](Emission& e, std::size_t i) { emitPiece(e, env, names, i); };
  if (!options.optOutputDir) {
    const EmittedFiles files =
        checkedEmission(*names, [&] { return runEmissions(names->formatters(), pieceCount(*env), piece, threads); });
    writeFilesStdout(out, files);
    out.flush();
  } else {
    const std::string& dir = *options.optOutputDir;
    const auto sink = [&dir](std::string_view name, std::span<const std::string_view> text) {
      writeTemporary(dir + "/" + std::string(name), text);
    };
    const std::vector<std::string> files = checkedEmission(
        *names, [&] { return writeEmissions(names->formatters(), pieceCount(*env), piece, threads, sink); });
    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (const auto& name : files) paths.push_back(dir + "/" + name);
    out.flush();
    putFilesInPlace(paths, err);
  }
  if (keepToTheEnd) {
    keptEnv = env.release();
    keptNames = names.release();
  }
}

void keepRunMemoryToTheEnd() { keepToTheEnd = true; }

int runMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::string program = programName(args.empty() ? std::string("kelvarn") : args.front());
  try {
    const CommandLine cl =
        parseCommandLines(std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()));
    if (!cl.errors.empty()) {
      for (const auto& msg : cl.errors) out << "kelvarn: " << msg;
      out << usage(program);
      return 1;
    }
    if (cl.options.optVersion) {
      showVersion(out, svnVersion);
      return 0;
    }
    // Nothing to compile is a failure: a build whose list of definition
    // files came out empty must not go on with stale output.
    if (cl.files.empty()) {
      out << kTooFewArguments << usage(program);
      return 1;
    }
    checkDirReadiness(cl.options, out);
    std::vector<Stmt> stmts;
    for (const auto& file : cl.files) {
      auto fileStmts = processFile(file, out);
      stmts.insert(stmts.end(), std::make_move_iterator(fileStmts.begin()), std::make_move_iterator(fileStmts.end()));
    }
    try {
      // Whatever ends the run early, its temporary files go.
      try {
        doCompile(cl.options, std::move(stmts), out, err);
      } catch (...) {
        removeTemporaries();
        throw;
      }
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
