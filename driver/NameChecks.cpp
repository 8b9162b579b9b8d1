// Checks of the generated C names: tags, types and function names that would clash in C.
#include "driver/NameChecks.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/CSyntax.hpp"
#include "core/Features.hpp"
#include "core/TypeQueries.hpp"
#include "driver/EmitterTable.hpp"
#include "frontend/Checks.hpp"

namespace kelvarn {

namespace {

const char* const kStep = "checkGeneratedNames";

const char* const kTagHint =
    "rename the tag, or name the tags with a tag naming statement such as % TagNaming = {Type}_{Tag} ; "
    "(see the README)";

const char* const kMemberHint =
    "name the members with a field naming statement whose pattern holds {index}, such as % FieldNaming = m{index} ;, "
    "or give the tag a field naming rule of its own: [FieldNaming = ...]";

using NameSet = std::unordered_set<std::string_view>;

// The keywords of C99 to C23: a tag becomes an enumerator and a struct tag,
// a type a union or struct tag, so none of them may be one.
const NameSet& cKeywords() {
  static const NameSet names = {"auto",       "break",      "case",           "char",
                                "const",      "continue",   "default",        "do",
                                "double",     "else",       "enum",           "extern",
                                "float",      "for",        "goto",           "if",
                                "inline",     "int",        "long",           "register",
                                "restrict",   "return",     "short",          "signed",
                                "sizeof",     "static",     "struct",         "switch",
                                "typedef",    "union",      "unsigned",       "void",
                                "volatile",   "while",      "_Alignas",       "_Alignof",
                                "_Atomic",    "_Bool",      "_Complex",       "_Generic",
                                "_Imaginary", "_Noreturn",  "_Static_assert", "_Thread_local",
                                "alignas",    "alignof",    "bool",           "constexpr",
                                "false",      "nullptr",    "static_assert",  "thread_local",
                                "true",       "typeof",     "typeof_unqual",  "_BitInt",
                                "_Decimal32", "_Decimal64", "_Decimal128"};
  return names;
}

// A set made of `base` and every feature's names (`names`, or `macros`
// when `macros`).
NameSet withFeatureNames(NameSet base, bool macros) {
  for (const Feature& feature : features())
    for (const std::string_view name : macros ? feature.macros : feature.names) base.insert(name);
  return base;
}

// Names that the generated C files see beside the enumeration: what the
// features put into the generated code (the engine's and the string type's
// API, the tables of the library, the generated code's own parameters and
// locals), and what the C headers that the library includes declare (with
// the POSIX and GNU names a program is most likely to meet, since
// _GNU_SOURCE is defined).
const NameSet& libraryNames() {
  static const NameSet names = withFeatureNames(
      {// <limits.h> and <errno.h>, which the readers include
       "CHAR_BIT", "SCHAR_MIN", "SCHAR_MAX", "UCHAR_MAX", "CHAR_MIN", "CHAR_MAX", "SHRT_MIN", "SHRT_MAX", "USHRT_MAX",
       "INT_MIN", "INT_MAX", "UINT_MAX", "LONG_MIN", "LONG_MAX", "ULONG_MAX", "LLONG_MIN", "LLONG_MAX", "ULLONG_MAX",
       "MB_LEN_MAX", "errno", "EDOM", "ERANGE", "EILSEQ",
       // <string.h>, <strings.h>, <ctype.h> and <sys/uio.h>, which the string type includes
       "memcpy", "memmove", "memset", "memcmp", "memchr", "strcpy", "strncpy", "strcat", "strncat", "strcmp", "strncmp",
       "strcoll", "strxfrm", "strchr", "strrchr", "strspn", "strcspn", "strpbrk", "strstr", "strtok", "strlen",
       "strerror", "strdup", "strndup", "index", "rindex", "ffs", "bzero", "bcopy", "bcmp", "strcasecmp", "strncasecmp",
       "isalnum", "isalpha", "isblank", "iscntrl", "isdigit", "isgraph", "islower", "isprint", "ispunct", "isspace",
       "isupper", "isxdigit", "tolower", "toupper", "writev", "readv", "iovec",
       // <stddef.h>
       "NULL", "offsetof", "ptrdiff_t", "size_t", "max_align_t", "wchar_t",
       // <stdio.h>
       "FILE", "fpos_t", "BUFSIZ", "EOF", "FOPEN_MAX", "FILENAME_MAX", "L_tmpnam", "SEEK_CUR", "SEEK_END", "SEEK_SET",
       "TMP_MAX", "stderr", "stdin", "stdout", "remove", "rename", "tmpfile", "tmpnam", "fclose", "fflush", "fopen",
       "freopen", "setbuf", "setvbuf", "fprintf", "fscanf", "printf", "scanf", "snprintf", "sprintf", "sscanf",
       "vfprintf", "vfscanf", "vprintf", "vscanf", "vsnprintf", "vsprintf", "vsscanf", "fgetc", "fgets", "fputc",
       "fputs", "getc", "getchar", "gets", "putc", "putchar", "puts", "ungetc", "fread", "fwrite", "fgetpos", "fseek",
       "fsetpos", "ftell", "rewind", "clearerr", "feof", "ferror", "perror", "getline", "getdelim", "fileno", "fdopen",
       "popen", "pclose", "dprintf", "asprintf", "vasprintf", "off_t", "ssize_t", "va_list",
       // <stdlib.h>
       "div_t", "ldiv_t", "lldiv_t", "EXIT_FAILURE", "EXIT_SUCCESS", "RAND_MAX", "MB_CUR_MAX", "atof", "atoi", "atol",
       "atoll", "strtod", "strtof", "strtold", "strtol", "strtoll", "strtoul", "strtoull", "rand", "srand",
       "aligned_alloc", "calloc", "free", "malloc", "realloc", "abort", "atexit", "at_quick_exit", "exit", "getenv",
       "quick_exit", "system", "bsearch", "qsort", "abs", "labs", "llabs", "div", "ldiv", "lldiv", "mblen", "mbtowc",
       "wctomb", "mbstowcs", "wcstombs", "random", "srandom", "setenv", "unsetenv", "putenv", "mkstemp", "realpath",
       "alloca"},
      false);
  return names;
}

// Object-like macros that the generated sources see (those of the C headers
// they include, with _GNU_SOURCE, as glibc defines them, and the ones that
// GNU C predefines), and the features' own: a tag, type, field or function
// pointer of one of these names is replaced by the preprocessor.
const NameSet& macroNames() {
  static const NameSet names = withFeatureNames({"AIO_PRIO_DELTA_MAX",
                                                 "BC_BASE_MAX",
                                                 "BC_DIM_MAX",
                                                 "BC_SCALE_MAX",
                                                 "BC_STRING_MAX",
                                                 "BIG_ENDIAN",
                                                 "BOOL_MAX",
                                                 "BOOL_WIDTH",
                                                 "BUFSIZ",
                                                 "BYTE_ORDER",
                                                 "CHARCLASS_NAME_MAX",
                                                 "CHAR_BIT",
                                                 "CHAR_MAX",
                                                 "CHAR_MIN",
                                                 "CHAR_WIDTH",
                                                 "COLL_WEIGHTS_MAX",
                                                 "DELAYTIMER_MAX",
                                                 "E2BIG",
                                                 "EACCES",
                                                 "EADDRINUSE",
                                                 "EADDRNOTAVAIL",
                                                 "EADV",
                                                 "EAFNOSUPPORT",
                                                 "EAGAIN",
                                                 "EALREADY",
                                                 "EBADE",
                                                 "EBADF",
                                                 "EBADFD",
                                                 "EBADMSG",
                                                 "EBADR",
                                                 "EBADRQC",
                                                 "EBADSLT",
                                                 "EBFONT",
                                                 "EBUSY",
                                                 "ECANCELED",
                                                 "ECHILD",
                                                 "ECHRNG",
                                                 "ECOMM",
                                                 "ECONNABORTED",
                                                 "ECONNREFUSED",
                                                 "ECONNRESET",
                                                 "EDEADLK",
                                                 "EDEADLOCK",
                                                 "EDESTADDRREQ",
                                                 "EDOM",
                                                 "EDOTDOT",
                                                 "EDQUOT",
                                                 "EEXIST",
                                                 "EFAULT",
                                                 "EFBIG",
                                                 "EHOSTDOWN",
                                                 "EHOSTUNREACH",
                                                 "EHWPOISON",
                                                 "EIDRM",
                                                 "EILSEQ",
                                                 "EINPROGRESS",
                                                 "EINTR",
                                                 "EINVAL",
                                                 "EIO",
                                                 "EISCONN",
                                                 "EISDIR",
                                                 "EISNAM",
                                                 "EKEYEXPIRED",
                                                 "EKEYREJECTED",
                                                 "EKEYREVOKED",
                                                 "EL2HLT",
                                                 "EL2NSYNC",
                                                 "EL3HLT",
                                                 "EL3RST",
                                                 "ELIBACC",
                                                 "ELIBBAD",
                                                 "ELIBEXEC",
                                                 "ELIBMAX",
                                                 "ELIBSCN",
                                                 "ELNRNG",
                                                 "ELOOP",
                                                 "EMEDIUMTYPE",
                                                 "EMFILE",
                                                 "EMLINK",
                                                 "EMSGSIZE",
                                                 "EMULTIHOP",
                                                 "ENAMETOOLONG",
                                                 "ENAVAIL",
                                                 "ENETDOWN",
                                                 "ENETRESET",
                                                 "ENETUNREACH",
                                                 "ENFILE",
                                                 "ENOANO",
                                                 "ENOBUFS",
                                                 "ENOCSI",
                                                 "ENODATA",
                                                 "ENODEV",
                                                 "ENOENT",
                                                 "ENOEXEC",
                                                 "ENOKEY",
                                                 "ENOLCK",
                                                 "ENOLINK",
                                                 "ENOMEDIUM",
                                                 "ENOMEM",
                                                 "ENOMSG",
                                                 "ENONET",
                                                 "ENOPKG",
                                                 "ENOPROTOOPT",
                                                 "ENOSPC",
                                                 "ENOSR",
                                                 "ENOSTR",
                                                 "ENOSYS",
                                                 "ENOTBLK",
                                                 "ENOTCONN",
                                                 "ENOTDIR",
                                                 "ENOTEMPTY",
                                                 "ENOTNAM",
                                                 "ENOTRECOVERABLE",
                                                 "ENOTSOCK",
                                                 "ENOTSUP",
                                                 "ENOTTY",
                                                 "ENOTUNIQ",
                                                 "ENXIO",
                                                 "EOF",
                                                 "EOPNOTSUPP",
                                                 "EOVERFLOW",
                                                 "EOWNERDEAD",
                                                 "EPERM",
                                                 "EPFNOSUPPORT",
                                                 "EPIPE",
                                                 "EPROTO",
                                                 "EPROTONOSUPPORT",
                                                 "EPROTOTYPE",
                                                 "ERANGE",
                                                 "EREMCHG",
                                                 "EREMOTE",
                                                 "EREMOTEIO",
                                                 "ERESTART",
                                                 "ERFKILL",
                                                 "EROFS",
                                                 "ESHUTDOWN",
                                                 "ESOCKTNOSUPPORT",
                                                 "ESPIPE",
                                                 "ESRCH",
                                                 "ESRMNT",
                                                 "ESTALE",
                                                 "ESTRPIPE",
                                                 "ETIME",
                                                 "ETIMEDOUT",
                                                 "ETOOMANYREFS",
                                                 "ETXTBSY",
                                                 "EUCLEAN",
                                                 "EUNATCH",
                                                 "EUSERS",
                                                 "EWOULDBLOCK",
                                                 "EXDEV",
                                                 "EXFULL",
                                                 "EXIT_FAILURE",
                                                 "EXIT_SUCCESS",
                                                 "EXPR_NEST_MAX",
                                                 "FD_SETSIZE",
                                                 "FILENAME_MAX",
                                                 "FOPEN_MAX",
                                                 "HOST_NAME_MAX",
                                                 "INT_MAX",
                                                 "INT_MIN",
                                                 "INT_WIDTH",
                                                 "IOV_MAX",
                                                 "LINE_MAX",
                                                 "LITTLE_ENDIAN",
                                                 "LLONG_MAX",
                                                 "LLONG_MIN",
                                                 "LLONG_WIDTH",
                                                 "LOGIN_NAME_MAX",
                                                 "LONG_BIT",
                                                 "LONG_LONG_MAX",
                                                 "LONG_LONG_MIN",
                                                 "LONG_MAX",
                                                 "LONG_MIN",
                                                 "LONG_WIDTH",
                                                 "L_ctermid",
                                                 "L_cuserid",
                                                 "L_tmpnam",
                                                 "MAX_CANON",
                                                 "MAX_INPUT",
                                                 "MB_CUR_MAX",
                                                 "MB_LEN_MAX",
                                                 "MQ_PRIO_MAX",
                                                 "NAME_MAX",
                                                 "NFDBITS",
                                                 "NGROUPS_MAX",
                                                 "NL_ARGMAX",
                                                 "NL_LANGMAX",
                                                 "NL_MSGMAX",
                                                 "NL_NMAX",
                                                 "NL_SETMAX",
                                                 "NL_TEXTMAX",
                                                 "NULL",
                                                 "NZERO",
                                                 "PATH_MAX",
                                                 "PDP_ENDIAN",
                                                 "PIPE_BUF",
                                                 "PTHREAD_DESTRUCTOR_ITERATIONS",
                                                 "PTHREAD_KEYS_MAX",
                                                 "PTHREAD_STACK_MIN",
                                                 "P_tmpdir",
                                                 "RAND_MAX",
                                                 "RENAME_EXCHANGE",
                                                 "RENAME_NOREPLACE",
                                                 "RENAME_WHITEOUT",
                                                 "RE_DUP_MAX",
                                                 "RTSIG_MAX",
                                                 "RWF_APPEND",
                                                 "RWF_DSYNC",
                                                 "RWF_HIPRI",
                                                 "RWF_NOAPPEND",
                                                 "RWF_NOWAIT",
                                                 "RWF_SYNC",
                                                 "SCHAR_MAX",
                                                 "SCHAR_MIN",
                                                 "SCHAR_WIDTH",
                                                 "SEEK_CUR",
                                                 "SEEK_DATA",
                                                 "SEEK_END",
                                                 "SEEK_HOLE",
                                                 "SEEK_SET",
                                                 "SEM_VALUE_MAX",
                                                 "SHRT_MAX",
                                                 "SHRT_MIN",
                                                 "SHRT_WIDTH",
                                                 "SSIZE_MAX",
                                                 "TMP_MAX",
                                                 "TTY_NAME_MAX",
                                                 "UCHAR_MAX",
                                                 "UCHAR_WIDTH",
                                                 "UINT_MAX",
                                                 "UINT_WIDTH",
                                                 "UIO_MAXIOV",
                                                 "ULLONG_MAX",
                                                 "ULLONG_WIDTH",
                                                 "ULONG_LONG_MAX",
                                                 "ULONG_MAX",
                                                 "ULONG_WIDTH",
                                                 "USHRT_MAX",
                                                 "USHRT_WIDTH",
                                                 "WCONTINUED",
                                                 "WEXITED",
                                                 "WNOHANG",
                                                 "WNOWAIT",
                                                 "WORD_BIT",
                                                 "WSTOPPED",
                                                 "WUNTRACED",
                                                 "XATTR_LIST_MAX",
                                                 "XATTR_NAME_MAX",
                                                 "XATTR_SIZE_MAX",
                                                 "errno",
                                                 "i386",
                                                 "linux",
                                                 "static_assert",
                                                 "stderr",
                                                 "stdin",
                                                 "stdout",
                                                 "unix"},
                                                true);
  return names;
}

// Type names whose header guard "<name>_H_INCLUDED" is a fixed header's.
const NameSet& guardNames() {
  static const NameSet names = [] {
    constexpr std::string_view kGuard = "_H_INCLUDED";
    NameSet guards;
    for (const Feature& feature : features())
      for (const std::string_view macro : feature.macros)
        if (macro.ends_with(kGuard)) guards.insert(macro.substr(0, macro.size() - kGuard.size()));
    return guards;
  }();
  return names;
}

// The members that a container's chunk structure has beside its elements.
const NameSet& chunkMembers() {
  static const NameSet names = {"next", "prev", "chunk_num"};
  return names;
}

// Base names of the library's own files: a type of one of these names would
// overwrite them.
const NameSet& libraryFiles() {
  static const NameSet names = {"GCengine", "GCapi", "GCfunc", "QLstring", "Makefile", "generated"};
  return names;
}

bool isCIdentifier(std::string_view s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s.front()))) return false;
  for (const char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// The symbols that tie a library's files to its run (kelvarn_run_<stamp>,
// kelvarn_run_of_<Type>) and the one that tells of two libraries in one
// program all begin so.
bool isLinkSymbol(std::string_view s) { return s.starts_with("kelvarn_"); }

// Identifiers that C keeps for the compiler and its library.
bool isReserved(std::string_view s) {
  return s.size() >= 2 && s[0] == '_' && (s[1] == '_' || std::isupper(static_cast<unsigned char>(s[1])));
}

// Why a tag's C name cannot be used, or "" when it can.
std::string badTagName(const std::string& tag) {
  if (!isCIdentifier(tag)) return "Tag name is not a C identifier: ";
  if (cKeywords().count(tag)) return "Tag name is a C keyword: ";
  if (isReserved(tag)) return "Tag name is reserved by C: ";
  if (libraryNames().count(tag) || macroNames().count(tag) || tag.rfind("GC_", 0) == 0 ||
      tag.rfind("QLstring_", 0) == 0 || tag.rfind("TEXTREAD_", 0) == 0 || tag.rfind("textread", 0) == 0 ||
      isLinkSymbol(tag) || libraryNames().count("GCcopy" + tag) || libraryNames().count("GCmark" + tag))
    return "Tag name is used by the generated library: ";
  return "";
}

// Why a field's, a function pointer's or an alternative's member name cannot
// be a member of the generated structures, or "" when it can.
std::string badMemberName(const std::string& name) {
  if (!isCIdentifier(name)) return "is not a C identifier";
  if (cKeywords().count(name)) return "is a C keyword";
  if (isReserved(name)) return "is reserved by C";
  if (macroNames().count(name) || name.rfind("GC_", 0) == 0 || name.ends_with("_CONTAINER_CHUNK_SIZE") ||
      name.ends_with("_H_INCLUDED"))
    return "is a macro of the generated library or of the C headers it includes";
  return "";
}

// Longer type names would give file names ("<name>.h.tmp") that file
// systems refuse.
constexpr std::size_t kMaxTypeName = 200;

std::string badTypeName(const std::string& type) {
  if (!isCIdentifier(type)) return "Type name is not a C identifier: ";
  if (type.size() > kMaxTypeName) return "Type name is too long for a file name: ";
  if (cKeywords().count(type)) return "Type name is a C keyword: ";
  if (isReserved(type)) return "Type name is reserved by C: ";
  if (libraryNames().count(type) || libraryFiles().count(type) || type.rfind("GC_", 0) == 0 || isLinkSymbol(type) ||
      macroNames().count(type) || guardNames().count(type))
    return "Type name is used by the generated library: ";
  return "";
}

// A TLV number as the 32-bit word it is written as.
std::int64_t asWord(std::int64_t n) { return n < 0 ? n + (std::int64_t{1} << 32) : n; }

// One generated function, as seen by the recording pass.
struct Declared {
  FunctionNameParts parts;
  std::string cName;
};

bool sameFunction(const FunctionNameParts& a, const FunctionNameParts& b) {
  return a.method == b.method && a.type == b.type && a.suffix == b.suffix;
}

// "get tag of X", "isequal of int32".
std::string describe(const FunctionNameParts& p) {
  std::string s = methodName(p.method).substr(2);
  for (const auto& part : p.suffix) s += " " + part;
  return s + " of " + getTypeName(p.type);
}

// What the recording pass saw: the functions declared through the
// declaration formatter, and the C names of every function named in the
// generated code, which includes the readers' continuation functions that
// are written without it.
struct Recorded {
  std::vector<Declared> declared;
  std::unordered_set<std::string> named;
  // The parameters of each type's functions, with the first function that
  // has each: a tag of the type named like one is hidden in its body.
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> params;
};

// A parameter's name without the blanks and stars its text may begin with.
std::string_view paramName(const Param& p) {
  std::string_view name = p.name;
  while (!name.empty() && (name.front() == ' ' || name.front() == '*')) name.remove_prefix(1);
  return name;
}

// The type a function belongs to, by name ("" for the built-in types).
std::string ownerName(const FunctionNameParts& p) {
  const auto* n = std::get_if<TypeName>(&p.type);
  return n ? n->name : std::string();
}

// Runs every emitter with a declaration formatter that records the functions
// it is given and runs their bodies, where functions are named that are
// declared without it, and the run's name formatter for their C names.
Recorded recordFunctions(const TypeEnv& env, const EmitterEnv& names) {
  Recorded recorded;
  std::vector<Declared>& declared = recorded.declared;
  EmitterEnv recorder;
  recorder.declare = [&](Emission&, std::string_view, const FunctionNameParts& parts, std::span<const Param> params,
                         FunctionRef<void()> body) {
    declared.push_back(Declared{parts, names.name(parts)});
    auto& own = recorded.params[ownerName(parts)];
    for (const Param& p : params) own.emplace(paramName(p), declared.back().cName);
    body();
  };
  recorder.name = [&](const FunctionNameParts& parts) {
    std::string name = names.name(parts);
    recorded.named.insert(name);
    return name;
  };
  // Every emitter runs, as in the emission; the parts written are dropped
  // with each type's emission, so that the pass stays small.
  {
    Emission e(recorder);
    runFixedFileEmitters(e);
  }
  auto run = [&](const TypeDefSpec& def) {
    Emission e(recorder);
    runTypeEmitters(e, def.type);
  };
  for (const auto& def : builtinDeclarations()) run(def);
  for (const auto& def : env.defs) run(def);
  return recorded;
}

// The user type a function belongs to, or null for the built-in types.
const TypeDefSpec* ownerOf(const TypeEnv& env, const FunctionNameParts& p) {
  const auto* n = std::get_if<TypeName>(&p.type);
  if (!n) return nullptr;
  for (const auto& d : env.defs)
    if (getType(d) == p.type) return &d;
  return nullptr;
}

std::string positionOf(const TypeEnv& env, const FunctionNameParts& p) {
  const TypeDefSpec* d = ownerOf(env, p);
  return d ? showPos(*d) : std::string("Unknown position");
}

}  // namespace

class GeneratedNames::Checker {
 public:
  Checker(const TypeEnv& env, std::ostream& out) : env_(env), out_(out) {}

  void definitions() {
    typeNames_.reserve(env_.defs.size());
    tagOwners_.reserve(2 * env_.defs.size());
    for (const auto& d : env_.defs)
      if (const auto* n = std::get_if<TypeName>(&d.type)) typeNames_.insert(n->name);
    for (const auto& d : env_.defs) {
      const std::string type = getTypeName(d);
      if (const std::string why = badTypeName(type); !why.empty())
        say(showPos(d) + ": " + why + type + "; rename the type");
      if (const auto* n = std::get_if<TypeDefNormal>(&d.body.base())) {
        std::map<std::int64_t, const TagSpec*> numbers;
        std::unordered_map<std::string_view, const TagSpec*> members;
        for (const auto& alt : n->alternatives) {
          tag(d, type, alt.first, true);
          tlvNumber(d, type, alt.first, numbers);
          alternativeMember(d, type, alt.first, members);
          fields(d, type, alt);
        }
      } else {
        const auto& c = std::get<TypeDefContainer>(d.body.base());
        tag(d, type, c.tag, false);
        element(d, type, c.element);
      }
    }
  }

  void functions(const Recorded& recorded) {
    const std::vector<Declared>& declared = recorded.declared;
    // A function's parts are keyed by its header and method key: of two
    // different functions with one key only the first is written.
    std::unordered_map<std::string, std::size_t> byKey;
    std::unordered_map<std::string_view, std::size_t> byName;
    std::unordered_set<std::string> reported;
    for (std::size_t i = 0; i < declared.size(); ++i) {
      const Declared& f = declared[i];
      const std::string key = getFileName(f.parts.type, ".h") + '\n' + methodKey(f.parts);
      const auto [k, newKey] = byKey.emplace(key, i);
      const Declared& sameKey = declared[k->second];
      if (!newKey && !sameFunction(sameKey.parts, f.parts) && reported.insert("k" + key).second)
        say(positionOf(env_, f.parts) + ": Generated functions replace each other: " + sameKey.cName + " and " +
            f.cName + " (" + describe(sameKey.parts) + ", " + describe(f.parts) + "); rename the field or the tag");
      const auto [nm, newName] = byName.emplace(f.cName, i);
      const Declared& sameName = declared[nm->second];
      if (!newName && !sameFunction(sameName.parts, f.parts) && reported.insert("n" + f.cName).second)
        say(positionOf(env_, f.parts) + ": Generated functions share one name: " + f.cName + " (" +
            describe(sameName.parts) + ", " + describe(f.parts) +
            "); rename a type, tag or field, or change the function names with a % FunctionNaming statement");
    }
    // An enumerator beside a function of the same name, in the order of the
    // tags' names.
    std::vector<std::pair<std::string_view, const TypeDefSpec*>> tags(tagOwners_.begin(), tagOwners_.end());
    std::sort(tags.begin(), tags.end());
    for (const auto& [name, def] : tags) {
      if (byName.count(name) || recorded.named.count(std::string(name)))
        say(showPos(*def) + ": Tag name is also the name of a generated function: " + std::string(name) + " in " +
            getTypeName(*def) + "; " + kTagHint);
      // The type's functions refer to its tags, and a parameter of the same
      // name would stand for the tag there.
      const auto own = recorded.params.find(getTypeName(*def));
      if (own == recorded.params.end()) continue;
      if (const auto param = own->second.find(std::string(name)); param != own->second.end())
        say(showPos(*def) + ": Tag name is also a parameter of a generated function of its type: " + std::string(name) +
            " in " + getTypeName(*def) + " (" + param->second + "); " + kTagHint);
    }
  }

  bool failed() const { return failed_; }

  // The C names of the tags, in no particular order.
  template <class F>
  void forEachTag(F&& f) const {
    for (const auto& owner : tagOwners_) f(owner.first);
  }

 private:
  void say(const std::string& message) {
    out_ << message << '\n';
    failed_ = true;
  }

  void tag(const TypeDefSpec& d, const std::string& type, const TagSpec& t, bool hasStruct) {
    const std::string& name = getTagName(t);
    const auto at = [&d] { return showPos(d) + ": "; };
    if (const std::string why = badTagName(name); !why.empty()) {
      say(at() + why + name + " in " + type + "; " + kTagHint);
      return;
    }
    if (hasStruct && typeNames_.count(name))
      say(at() + "Tag name is also a type name: " + name + " in " + type + " (struct " + name +
          " beside the type's own); " + kTagHint);
    const auto [it, added] = tagOwners_.emplace(name, &d);
    if (added) return;
    if (it->second == &d)
      say(at() + "Tag name is used twice in one type: " + name + " in " + type + "; " + kTagHint);
    else
      say(at() + "Tag name is used by two types: " + name + " in " + getTypeName(*it->second) + " and " + type + "; " +
          kTagHint);
  }

  // Where a field was written (a field that a macro gave: where the macro
  // was used), else where its definition was.
  static std::string fieldPosition(const TypeDefSpec& d, const FieldSpec& f) {
    return getPos(f) ? showPos(f) : showPos(d);
  }

  // The member of an alternative in its type's union, named by a field
  // naming statement or the tag's own rule.
  void alternativeMember(const TypeDefSpec& d, const std::string& type, const TagSpec& t,
                         std::unordered_map<std::string_view, const TagSpec*>& members) {
    const std::string& name = getFieldName(t);
    const std::string where = " (member of the alternative " + getTagName(t) + " in " + type + "); ";
    if (const std::string why = badMemberName(name); !why.empty()) {
      say(showPos(d) + ": Alternative's member name " + why + ": " + name + where + kMemberHint);
      return;
    }
    if (!members.emplace(name, &t).second)
      say(showPos(d) + ": Alternative's member name is used twice in one type: " + name + where + kMemberHint);
  }

  // The fields and function pointers of one alternative: members of one
  // structure, each with a name of its own.
  void fields(const TypeDefSpec& d, const std::string& type, const Alternative& alt) {
    const std::string where = " in " + type + " (alternative " + getTagName(alt.first) + "); ";
    std::unordered_map<std::string_view, bool> seen;  // name -> of a function pointer
    for (const auto& f : alt.second) {
      const std::string& name = getFieldName(f);
      const std::string at = fieldPosition(d, f) + ": ";
      if (const std::string why = badMemberName(name); !why.empty()) {
        say(at + "Field name " + why + ": " + name + where + fieldHint(f));
        continue;
      }
      if (!seen.emplace(name, false).second)
        say(at + "Field name is used twice in one alternative: " + name + where + fieldHint(f) +
            (namedByRule(f) ? "" : "; a macro used twice is told apart by naming its uses: P {from} P {to}"));
    }
    emitFuncPtr(alt.first, [&](const TypeRef&, const std::string& name, const std::vector<TypeRef>&) {
      const std::string at = showPos(d) + ": ";
      if (const std::string why = badMemberName(name); !why.empty()) {
        say(at + "Function pointer name " + why + ": " + name + where + "rename the function pointer");
        return;
      }
      const auto [it, added] = seen.emplace(name, true);
      if (!added)
        say(at + "Function pointer name is also the name of " + (it->second ? "another function pointer" : "a field") +
            " of its alternative: " + name + where + "rename one of them");
    });
  }

  // A container's element: a member of the chunk structure beside its links.
  void element(const TypeDefSpec& d, const std::string& type, const FieldSpec& f) {
    const std::string& name = getFieldName(f);
    const std::string at = fieldPosition(d, f) + ": ";
    if (const std::string why = badMemberName(name); !why.empty())
      say(at + "Element name " + why + ": " + name + " in " + type + "; " + fieldHint(f));
    else if (chunkMembers().count(name))
      say(at + "Element name is a member that the container's chunk structure has already: " + name + " in " + type +
          "; " + fieldHint(f));
  }

  // Whether the field naming rule named the field (it then has that name in
  // front of its attributes; a name written in braces follows its index).
  static bool namedByRule(const FieldSpec& f) {
    return !f.attrs.empty() && std::holds_alternative<FieldName>(f.attrs.front());
  }

  // Rename a field written with a name; a field named by the field naming
  // statement needs another pattern.
  static std::string fieldHint(const FieldSpec& f) {
    if (!namedByRule(f)) return "rename the field";
    return "give the field a name ({name}), or use a field naming statement whose pattern holds {index}, such as "
           "% FieldNaming = f{index} ;";
  }

  void tlvNumber(const TypeDefSpec& d, const std::string& type, const TagSpec& t,
                 std::map<std::int64_t, const TagSpec*>& numbers) {
    const std::int64_t n = getTagTLVType(t);
    const auto at = [&d] { return showPos(d) + ": "; };
    if (n < 0 || n > 0x7FFFFFFF) {
      say(at() + "TLV type number cannot be decoded: " + std::to_string(asWord(n)) + " of " + getTagName(t) + " in " +
          type + "; give the alternative a tlvtype below 2147483648 (4294967295 marks a missing value)");
      return;
    }
    const auto [it, added] = numbers.emplace(n, &t);
    if (!added)
      say(at() + "TLV type number is used twice: " + std::to_string(n) + " of " + getTagName(*it->second) + " and " +
          getTagName(t) + " in " + type + "; give one of them another tlvtype");
  }

  const TypeEnv& env_;
  std::ostream& out_;
  bool failed_ = false;
  // Views into the environment.
  std::unordered_set<std::string_view> typeNames_;
  std::unordered_map<std::string_view, const TypeDefSpec*> tagOwners_;  // the first definition of each tag
};

// The functions that finished recordings saw: every key and every C name
// once, each with the parts of the first function seen with it, kept as
// hashes: a key or name whose hash was seen with the hash of other parts
// makes the run a suspect, and the exact check then decides (so a collision
// of two hashes costs that check, it cannot hide a clash unless the parts'
// hashes collide too). The entries are spread over shards by their hash,
// each shard with its own lock, so that the pieces of the emission note
// their functions side by side.
class GeneratedNames::Seen {
 public:
  enum Kind : char { kKey = 'k', kName = 'n' };

  // Notes the hash of a key or C name with the hash of its function's parts;
  // false when it was seen with other parts.
  bool add(Kind kind, std::uint64_t text, std::uint64_t parts) {
    const std::uint64_t h = text ^ (kind == kKey ? 0 : 0x9E3779B97F4A7C15ull);
    Shard& shard = shards_[h >> (64 - kShardBits)];
    const std::lock_guard<std::mutex> lock(shard.mutex);
    return shard.add(h, parts);
  }

 private:
  static constexpr int kShardBits = 6;

  // Open addressing, at most half full; a hash of 0 marks an empty slot
  // (a text whose hash is 0 is noted as 1).
  class Shard {
   public:
    std::mutex mutex;

    bool add(std::uint64_t text, std::uint64_t parts) {
      if (text == 0) text = 1;
      if (2 * (used_ + 1) > slots_.size()) grow();
      const std::size_t mask = slots_.size() - 1;
      for (std::size_t i = static_cast<std::size_t>(text) & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.text == text) return slot.parts == parts;
        if (slot.text == 0) {
          slot = Slot{text, parts};
          ++used_;
          return true;
        }
      }
    }

   private:
    struct Slot {
      std::uint64_t text = 0;
      std::uint64_t parts = 0;
    };

    void grow() {
      std::vector<Slot> slots(std::max<std::size_t>(1024, 2 * slots_.size()));
      const std::size_t mask = slots.size() - 1;
      for (const Slot& slot : slots_) {
        if (slot.text == 0) continue;
        std::size_t i = static_cast<std::size_t>(slot.text) & mask;
        while (slots[i].text != 0) i = (i + 1) & mask;
        slots[i] = slot;
      }
      slots_ = std::move(slots);
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
  };

  Shard shards_[1 << kShardBits];
};

namespace {

// The recording that notes what the formatters do on this thread.
thread_local GeneratedNames::Recording* recording = nullptr;

// Appends the parts of a function as a text that is equal for equal parts
// only.
void appendParts(std::string& text, const FunctionNameParts& p) {
  text += static_cast<char>(methodIndex(p.method));
  text += static_cast<char>(p.type.index());
  if (const auto* n = std::get_if<TypeName>(&p.type)) {
    text += n->name;
  } else if (const auto* i = std::get_if<TypePrimInt>(&p.type)) {
    text += static_cast<char>(i->isSigned);
    text += static_cast<char>(i->bits);
  }
  for (const auto& part : p.suffix) {
    text += '\0';
    text += part;
  }
}

}  // namespace

GeneratedNames::GeneratedNames(const TypeEnv& env, const EmitterEnv& names, std::ostream& out)
    : env_(env), names_(names), checker_(std::make_unique<Checker>(env, out)), seen_(std::make_unique<Seen>()) {
  checker_->definitions();
  tags_.reserve(2 * env.defs.size());
  checker_->forEachTag([this](std::string_view tag) { tags_.insert(tag); });
  // About 16 bits per tag, at least 64 KiB: few false hits, and small
  // enough to stay in the caches.
  std::size_t bits = std::size_t{1} << 19;
  while (bits < 16 * tags_.size()) bits <<= 1;
  tagBits_.assign(bits / 64, 0);
  for (const std::string_view tag : tags_) {
    const std::size_t h = std::hash<std::string_view>{}(tag) & (bits - 1);
    tagBits_[h / 64] |= std::uint64_t{1} << (h % 64);
  }
  formatters_.declare = [this](Emission& e, std::string_view ret, const FunctionNameParts& function,
                               std::span<const Param> params, FunctionRef<void()> body) {
    if (recording)
      recording->declare(e, ret, function, params, body);
    else
      names_.declare(e, ret, function, params, body);
  };
  formatters_.runStamp = names_.runStamp;
  formatters_.name = [this](const FunctionNameParts& function) {
    std::string name = names_.name(function);
    if (recording) recording->named(function, name);
    return name;
  };
}

GeneratedNames::~GeneratedNames() = default;

bool GeneratedNames::definitionsPassed() const { return !checker_->failed(); }

bool GeneratedNames::clean() const { return !checker_->failed() && !suspect_; }

void GeneratedNames::checkAll() {
  checker_->functions(recordFunctions(env_, names_));
  if (checker_->failed()) throw StepFailure(kStep);
}

GeneratedNames::Recording::Recording(GeneratedNames& names) : names_(names), outer_(recording) { recording = this; }

GeneratedNames::Recording::~Recording() {
  if (recording == this) recording = outer_;
}

void GeneratedNames::Recording::declare(Emission& e, std::string_view ret, const FunctionNameParts& function,
                                        std::span<const Param> params, FunctionRef<void()> body) {
  // The key under which the function's parts are written, its parts, and
  // (from the declaration formatter's request for it, which comes first)
  // its C name.
  const std::hash<std::string_view> hash;
  Function f{};
  scratch_ = getFileName(function.type, ".h");
  scratch_ += '\n';
  scratch_ += methodKey(function);
  f.key = hash(scratch_);
  scratch_.clear();
  appendParts(scratch_, function);
  f.parts = hash(scratch_);
  functions_.push_back(f);
  const std::size_t index = functions_.size() - 1;
  struct Restore {
    Pending& slot;
    Pending outer;
    ~Restore() { slot = outer; }
  } restore{pending_, pending_};
  pending_ = Pending{&function, index};
  // A parameter named like a tag: checkAll tells whether it is one of the
  // tag's own type.
  for (const Param& p : params)
    if (const std::string_view name = paramName(p); names_.mayBeTag(name) && names_.tags_.count(name)) suspect_ = true;
  names_.names_.declare(e, ret, function, params, body);
  if (!functions_[index].named) {
    pending_ = Pending{&function, index};
    named(function, names_.names_.name(function));
  }
}

bool GeneratedNames::mayBeTag(std::string_view name) const {
  const std::size_t h = std::hash<std::string_view>{}(name) & (tagBits_.size() * 64 - 1);
  return (tagBits_[h / 64] >> (h % 64)) & 1;
}

void GeneratedNames::Recording::named(const FunctionNameParts& function, std::string_view name) {
  if (names_.mayBeTag(name) && names_.tags_.count(name)) suspect_ = true;
  if (&function != pending_.function) return;
  Function& f = functions_[pending_.index];
  f.name = std::hash<std::string_view>{}(name);
  f.named = true;
  pending_ = Pending{};
}

void GeneratedNames::Recording::finish() {
  if (recording == this) recording = outer_;
  bool suspect = suspect_;
  // A key or a name seen before with other parts is a clash; which one is
  // reported, and how, checkAll tells.
  for (const Function& f : functions_)
    if (!names_.seen_->add(Seen::kKey, f.key, f.parts) || !names_.seen_->add(Seen::kName, f.name, f.parts))
      suspect = true;
  if (suspect) names_.suspect_ = true;
  functions_.clear();
  suspect_ = false;
}

}  // namespace kelvarn
