// One run of the compiler: read, check, emit through the emitter table, write or list.
#include "driver/Compile.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>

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

// The user's type whose readers' emitter writes the automaton's tables
// (noteReaderTables): the first that is a first definition.
std::size_t tablesWriter(const TypeEnv& env) {
  for (std::size_t i = 0; i < env.defs.size(); ++i)
    if (firstDefinition(env.defs[i].type) == &env.defs[i].body) return i;
  return env.defs.size();
}

// The readers' automaton, built on a thread of its own beside the steps
// before the emission and beside the emission itself: on large definitions
// it takes longer than any other step. The emission runs on the facts that
// hold when the automaton is built within its budget, noted beforehand
// (noteExpectedReaderTables); the piece that writes the automaton's tables
// waits for it, and so does the check of the text form. Once the emission
// is over, settle() tells whether those facts held; where they did not
// (definitions past the budget), the emission runs again on the automaton's
// own.
class ReaderAutomaton {
 public:
  explicit ReaderAutomaton(const std::vector<TypeDefSpec>& defs)
      : defs_(defs), starts_(std::async(std::launch::async | std::launch::deferred, [&defs] {
                               return textform::readerStartStates(defs);
                             }).share()) {}

  // Waits until the automaton is built (or found past its budget).
  void wait() const { starts_.wait(); }

  // Waits as wait() does, for the piece that writes the tables; then
  // whether the facts the emission runs on are the automaton's is known.
  // Where they are not, the emission will run again, and the pieces not
  // begun yet emit nothing now (stale()).
  void waitForTables() const {
    wait();
    if (!textform::expectedReaderTablesHold(defs_, starts_.get().get())) stale_.store(true, std::memory_order_relaxed);
  }
  bool stale() const { return stale_.load(std::memory_order_relaxed); }

  // Whether the facts the emission ran on are the automaton's; where not,
  // notes the automaton's. Runs while no emission does.
  bool settle() const {
    stale_.store(false, std::memory_order_relaxed);
    return textform::settleReaderTables(defs_, starts_.get().get());
  }

 private:
  const std::vector<TypeDefSpec>& defs_;
  std::shared_future<std::shared_ptr<const textform::StartStates>> starts_;
  mutable std::atomic<bool> stale_{false};
};

// The check of the text form, run beside the emission: it reads the
// definitions, which the emission does not change, and the reader
// automaton, which answers one question at a time: the check asks once the
// automaton is built and the piece that makes its tables is done with it
// (or once the emission is over). Its findings are told once the emission is over or
// has failed, before anything else the run tells, as if it had run first:
// warnings on standard error; a refusal ends the run in place of the
// emission.
class TextFormCheck {
 public:
  TextFormCheck(const std::vector<TypeDefSpec>& defs, const ReaderAutomaton& automaton)
      : findings_(std::async(std::launch::async | std::launch::deferred, [this, &defs, &automaton] {
                    automatonFree_.wait();
                    automaton.wait();
                    return textform::checkTextForm(defs);
                  }).share()) {}
  TextFormCheck(const TextFormCheck&) = delete;
  TextFormCheck& operator=(const TextFormCheck&) = delete;
  // A run that stops before the findings are told still lets the check end.
  ~TextFormCheck() { release(); }

  // The automaton is free for the check: its tables are made, or will not
  // be made by this emission.
  void release() {
    std::call_once(released_, [this] { free_.set_value(); });
  }

  // Tells the findings, the first time; a refusal ends the run.
  void report(std::ostream& out, std::ostream& err) {
    release();
    if (reported_) return;
    reported_ = true;
    bool refused = false;
    for (const auto& finding : findings_.get()) {
      (finding.error ? out : err) << finding.message << '\n';
      refused = refused || finding.error;
    }
    if (refused) throw StepFailure("checkTextForm");
  }

 private:
  std::promise<void> free_;
  std::shared_future<void> automatonFree_ = free_.get_future().share();
  std::once_flag released_;
  std::shared_future<std::vector<textform::Finding>> findings_;
  bool reported_ = false;
};

// Runs the fixed files' emitters (when `fixed`), then every per-type
// emitter on the built-in types (when `fixed`) and on the user's types
// [from, to). The readers' tables are made by the range whose type writes
// them, once the automaton (when given: else it is built already) is, while
// the other ranges are emitted; then the check of the text form (when
// given) may ask the automaton. Once the automaton is known not to give
// the facts the emission runs on, a range emits nothing: the emission runs
// again.
void emitRange(Emission& e, const TypeEnv& env, bool fixed, std::size_t from, std::size_t to,
               TextFormCheck* textCheck = nullptr, const ReaderAutomaton* automaton = nullptr) {
  if (const std::size_t writer = tablesWriter(env); from <= writer && writer < to) {
    if (automaton) automaton->waitForTables();
    textform::noteReaderTables(env.defs);
    if (textCheck) textCheck->release();
  }
  if (automaton && automaton->stale()) return;
  if (fixed) {
    runFixedFileEmitters(e);
    for (const auto& def : builtinDeclarations()) runTypeEmitters(e, def.type);
  }
  for (std::size_t i = from; i < to; ++i) runTypeEmitters(e, env.defs[i].type);
}

}  // namespace

void emitDeclarations(Emission& e, const TypeEnv& env) { emitRange(e, env, true, 0, env.defs.size()); }

namespace {

// The check of generated names once the emission is done, when what it
// recorded may clash.
void checkFunctions(GeneratedNames& names) {
  if (!names.clean()) names.checkAll();
}

// After a failed emission: a clash of generated names is reported in place
// of the failure, as if the check had run before the emission; otherwise
// the failure stands. The check looks at the readers the automaton decides.
[[noreturn]] void failEmission(GeneratedNames& names, const ReaderAutomaton& automaton) {
  const std::exception_ptr error = std::current_exception();
  (void)automaton.settle();
  names.checkAll();
  std::rethrow_exception(error);
}

// The emission is cut into pieces: piece 0 is the fixed files and the
// built-in types, piece i >= 1 the run of user types from (i - 1) *
// kTypesPerPiece on. The pieces may run in parallel; the engine merges them
// as if emitDeclarations had run them in order, so the first-written part
// of every key is the one kept.
constexpr std::size_t kTypesPerPiece = 32;

std::size_t pieceCount(const TypeEnv& env) { return 1 + (env.defs.size() + kTypesPerPiece - 1) / kTypesPerPiece; }

// Writes piece `i` of the emission, recording the functions it declares
// for the check of generated names, which ends the run before anything is
// put in place.
void emitPiece(Emission& e, const TypeEnv& env, GeneratedNames& names, TextFormCheck& textCheck,
               const ReaderAutomaton& automaton, std::size_t i) {
  GeneratedNames::Recording recording(names);
  if (i == 0)
    emitRange(e, env, true, 0, 0, &textCheck, &automaton);
  else
    emitRange(e, env, false, (i - 1) * kTypesPerPiece, std::min(env.defs.size(), i * kTypesPerPiece), &textCheck,
              &automaton);
  recording.finish();
}

// The whole emission held in memory; the check of the text form is told
// once it is over.
EmittedFiles emitAll(GeneratedNames& names, TextFormCheck& textCheck, const ReaderAutomaton& automaton,
                     std::size_t pieces, const std::function<void(Emission&, std::size_t)>& piece, unsigned threads,
                     std::ostream& out, std::ostream& err) {
  std::optional<EmittedFiles> files;
  try {
    files.emplace(runEmissions(names.formatters(), pieces, piece, threads));
  } catch (...) {
    textCheck.report(out, err);
    failEmission(names, automaton);
  }
  textCheck.report(out, err);
  return std::move(*files);
}

// Runs the emission with the formatters of `names` and writes its parts to
// `out` or into the output directory, unless the generated functions clash
// or the check of the text form, which runs beside it, refuses the
// definitions. The emission runs beside the building of the readers'
// automaton, on the facts it is expected to give; where it gives others,
// what was emitted goes and the emission runs again.
void doCompileMain(const Options& options, GeneratedNames& names, const TypeEnv& env, TextFormCheck& textCheck,
                   const ReaderAutomaton& automaton, std::ostream& out, std::ostream& err) {
  const unsigned threads = usableProcessors();
  const std::size_t pieces = pieceCount(env);
  const auto piece = [&env, &names, &textCheck, &automaton](Emission& e, std::size_t i) {
    emitPiece(e, env, names, textCheck, automaton, i);
  };
  if (!options.optOutputDir) {
    EmittedFiles files = emitAll(names, textCheck, automaton, pieces, piece, threads, out, err);
    if (!automaton.settle()) files = emitAll(names, textCheck, automaton, pieces, piece, threads, out, err);
    checkFunctions(names);
    writeFilesStdout(out, files);
    out.flush();
    return;
  }
  // A type's files are written as soon as its piece is done, which keeps
  // the memory of the run small. Should a piece write into a file written
  // already, or the automaton not give the facts the emission ran on, the
  // emission runs again holding every part to the end.
  const std::string& dir = *options.optOutputDir;
  const auto sink = [&dir](std::string_view name, std::span<const std::string_view> text) {
    std::string path;
    path.reserve(dir.size() + 1 + name.size());
    path.append(dir).append(1, '/').append(name);
    writeTemporary(path, text);
  };
  std::optional<std::vector<std::string>> fileNames;
  try {
    fileNames = streamEmissions(names.formatters(), pieces, piece, threads, sink);
  } catch (...) {
    textCheck.report(out, err);
    failEmission(names, automaton);
  }
  textCheck.report(out, err);
  const bool settled = automaton.settle();
  std::vector<std::string> paths;
  if (fileNames && settled) {
    checkFunctions(names);
    paths.reserve(fileNames->size());
    for (const auto& name : *fileNames) paths.push_back(dir + "/" + name);
  } else {
    removeTemporaries();
    const EmittedFiles files = emitAll(names, textCheck, automaton, pieces, piece, threads, out, err);
    checkFunctions(names);
    paths = writeFilesDir(files, dir, threads);
  }
  out.flush();
  putFilesInPlace(paths, err);
}

}  // namespace

// Runs `work(i)` for every i in [0, count) on all the processors the run may use.
static void onAllProcessors(std::size_t count, const std::function<void(std::size_t)>& work) {
  parallelFor(count, usableProcessors(), work);
}

void doCompile(const Options& options, std::vector<Stmt> stmts, std::ostream& out, std::ostream& err) {
  auto [emitterEnv, rules] = extractNamings(options.optWeakNaming, stmts);
  // The checks take the statements: their definitions move on to the
  // environment.
  auto definitions = checkDefinitions(std::move(stmts), out);
  auto env = buildTypeEnv(rules, std::move(definitions), onAllProcessors);
  if (options.optDebug) {
    writeDebugListing(out, *env);
    return;
  }
  // How each type is read decides the functions its reader has, which the
  // check of generated names looks at. The reader automaton, the longest
  // step of the run on large definitions, is built beside the run stamp,
  // the names' setup, what each type's text may begin with (decided once
  // for the text check and every reader) and the emission, none of which
  // asks or says anything of it but the readers' facts it is expected to
  // give, noted here, and the piece that writes its tables.
  const ReaderAutomaton automaton(env->defs);
  // What each type's text may begin with and the readers' facts are noted,
  // and the run stamp is made, beside the names' setup; each reads the
  // definitions only (on one processor, after the setup).
  const auto launch = usableProcessors() > 1 ? std::launch::async : std::launch::deferred;
  auto textFacts = std::async(launch, [&defs = env->defs] {
    textform::answerFirstSets(defs);
    textform::noteExpectedReaderTables(defs);
  });
  auto stamp = std::async(launch, [&defs = env->defs] { return runStamp(defs); });
  auto names = std::make_unique<GeneratedNames>(*env, emitterEnv, out);
  emitterEnv.runStamp = stamp.get();
  names->takeRunStamp();
  textFacts.get();
  // Definitions that cannot give working C need not be emitted: the whole
  // check runs at once and ends the run.
  if (!names->definitionsPassed()) {
    (void)automaton.settle();
    names->checkAll();
  }
  // The check of the text form, whose warnings and refusals go to standard
  // error and standard output like any other check's, runs beside the
  // emission.
  TextFormCheck textCheck(env->defs, automaton);
  doCompileMain(options, *names, *env, textCheck, automaton, out, err);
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
