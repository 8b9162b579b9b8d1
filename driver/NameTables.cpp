// The names that the generated C keeps for itself, and the rules that a
// generated C name follows.
#include "driver/NameTables.hpp"

#include <cctype>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/Features.hpp"

namespace kelvarn {

namespace {

// The names that the fixed texts declare, read from them at build time.
const FixedName kFixedNames[] = {
#define KELVARN_FIXED_NAME(name, kind, file, line) FixedName{name, FixedName::Kind::kind, file},
#include "FixedNames.inc"
#undef KELVARN_FIXED_NAME
};

}  // namespace

// The span views the static array built from FixedNames.inc, one entry per row in the file's
// order. The macro drops each row's line argument, so only the name, kind and file are kept.
std::span<const FixedName> fixedNames() { return kFixedNames; }

namespace {

using NameSet = std::unordered_set<std::string_view>;

// The keywords of C99 to C23: a tag becomes an enumerator and a struct tag,
// a type a union or struct tag, so none of them may be one.
const NameSet& cKeywords() {
  // A function-local static, built on the first call and shared afterwards. Its views point at
  // string literals, which live for the whole program. A std::string passed to count converts to a
  // std::string_view over the same characters, so the lookups below copy no text.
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
  // Returns a reference to the one set, so every caller shares it and none copies it.
  return names;
}

// A set made of `base`, every feature's names (`names`, or `macros` when
// `macros`) and the fixed texts' own (their macros, or their tags and
// ordinary identifiers).
NameSet withLibraryNames(NameSet base, bool macros) {
  // The set comes in by value, so each caller's initializer list is extended in place and then
  // returned. With macros false the features' names are added; with true, their macros are added.
  for (const Feature& feature : features())
    for (const std::string_view name : macros ? feature.macros : feature.names) base.insert(name);
  // The comparison splits the fixed names by kind. With macros false every name that is not a
  // macro, tags among them, goes in; with true only the macros do. This loop therefore puts each
  // fixed name into exactly one of libraryNames and macroNames.
  for (const FixedName& fixed : fixedNames())
    if ((fixed.kind == FixedName::Kind::macro) == macros) base.insert(fixed.name);
  // The finished set is returned by value and initializes the caller's static, which keeps it for
  // the rest of the program.
  return base;
}

// Names that the generated C files see beside the enumeration: what the
// fixed texts declare (the engine's, the string type's and the reader
// machine's API and their own functions), what the features put into the
// generated code (the tables of the library, the generated code's own
// parameters and locals), and what the C headers that the library includes
// declare (with the POSIX and GNU names a program is most likely to meet,
// since _GNU_SOURCE is defined).
const NameSet& libraryNames() {
  // Built once, from the header names below plus withLibraryNames with macros false; a name given
  // twice is kept once by the set. Some names, such as NULL, EOF and errno, are also in
  // macroNames. badTagName looks in both sets, so a tag is refused when either one holds it.
  static const NameSet names = withLibraryNames(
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
  // The set is const, so after its first build every lookup only reads it.
  return names;
}

// Macros that the generated sources see (the object-like ones of the C
// headers they include, with _GNU_SOURCE, as glibc defines them, and the
// ones that GNU C predefines), the features' own and every macro of the
// fixed texts: a tag, type, field or function pointer of one of these names
// is replaced by the preprocessor (a function-like one where a call of a
// function pointer member puts a '(' after it).
const NameSet& macroNames() {
  // Built once with macros true, so the features' macros and the fixed texts' macros join this
  // list. badTagName, badMemberName and badTypeName all look here, and guardNames is derived from
  // the finished set.
  static const NameSet names = withLibraryNames({"AIO_PRIO_DELTA_MAX",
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

// Type names whose header guard "<name>_H_INCLUDED" is a macro of the
// library already (a fixed header's guard).
const NameSet& guardNames() {
  // Derived from macroNames on the first call. macroNames() is itself a function-local static, so
  // calling it inside this lambda makes sure it is complete first, whichever of the two is used
  // first.
  static const NameSet names = [] {
    // Each macro that ends in the suffix gives its front part. A macro "X_H_INCLUDED" has 12
    // characters; dropping the 11 of the suffix adds "X". A macro that was the bare suffix would
    // add the empty name, which badTypeName refuses as a non-identifier before it looks here.
    constexpr std::string_view kGuard = "_H_INCLUDED";
    NameSet guards;
    // The order in which the unordered set is walked does not matter, since the result is a set
    // too. Each substring views the same characters as its macro name, so no text is copied.
    for (const std::string_view macro : macroNames())
      if (macro.ends_with(kGuard)) guards.insert(macro.substr(0, macro.size() - kGuard.size()));
    // The derived set depends only on macroNames, so it is computed once and stays the same for
    // the run.
    return guards;
  }();
  return names;
}

// The struct, union and enum tags that the generated sources see besides
// the types' and tags' own: the fixed texts' (the walks' and the reader's
// among them), the generated code's tag enumeration and those of the C
// headers the library includes (with _GNU_SOURCE, not counting the
// reserved ones).
const NameSet& libraryTags() {
  // Built once on the first call. badTagName and badTypeName both consult it, since tags and types
  // both become struct or union tags.
  static const NameSet names = [] {
    // The fixed texts' tags also reach libraryNames through withLibraryNames with macros false.
    // This set holds them as well so that badTypeName, which does not consult libraryNames, still
    // refuses them.
    NameSet tags = {"Tags", "drand48_data", "iovec", "obstack", "pthread_attr_t", "random_data", "timespec", "timeval"};
    for (const FixedName& fixed : fixedNames())
      if (fixed.kind == FixedName::Kind::tag) tags.insert(fixed.name);
    return tags;
  }();
  return names;
}

// Base names of the library's own files: a type of one of these names would
// overwrite them.
const NameSet& libraryFiles() {
  // Matched against the whole type name, so a type is refused here only when its name equals one
  // of these exactly; "GCengine2" passes.
  static const NameSet names = {"GCengine", "GCapi", "GCfunc", "QLstring", "Makefile", "generated"};
  return names;
}

}  // namespace

// An exact comparison with these three names only; "Next" and "next_" both give false.
bool isChunkMember(std::string_view name) { return name == "next" || name == "prev" || name == "chunk_num"; }

// Each test casts to unsigned char because the <cctype> functions are undefined for negative
// values other than EOF, and a byte of 0x80 or above is negative where char is signed. The
// classification follows the current C locale; in the default "C" locale only ASCII letters and
// digits count.
bool isCIdentifier(std::string_view s) {
  // The empty string fails here, and so does a leading digit: "9lives" is refused, while "lives9"
  // goes on.
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s.front()))) return false;
  // Any other character refuses the whole name: "a-b" stops at '-' and "a b" stops at the blank.
  for (const char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  // Only a nonempty name of letters, digits and underscores that does not start with a digit gets
  // here. "_" and "__x" pass this test and are left to isReserved.
  return true;
}

namespace {

// The symbols that tie a library's files to its run (kelvarn_run_<stamp>,
// kelvarn_run_of_<Type>) and the one that tells of two libraries in one
// program all begin so.
bool isLinkSymbol(std::string_view s) { return s.starts_with("kelvarn_"); }

// Identifiers that C keeps for the compiler and its library.
bool isReserved(std::string_view s) {
  // The size test keeps s[1] in range. "_" and "_x" are not reserved here; "_X" and "__x" are.
  return s.size() >= 2 && s[0] == '_' && (s[1] == '_' || std::isupper(static_cast<unsigned char>(s[1])));
}

}  // namespace

// The checks run in a fixed order, and the first one that fails gives the message; each message
// ends in ": " so that the name can follow it. "_Bool" is reported as a keyword, not as reserved,
// because the keyword test comes first.
std::string badTagName(const std::string& tag) {
  // Non-identifiers are reported before anything else, so "int-x" gets this message rather than
  // the keyword or library one.
  if (!isCIdentifier(tag)) return "Tag name is not a C identifier: ";
  // The keywords of every standard from C99 to C23 count, so "bool", "true" and "typeof" are
  // refused along with "int".
  if (cKeywords().count(tag)) return "Tag name is a C keyword: ";
  // "_Tag" and "__tag" stop here, while "_tag" goes on to the library test.
  if (isReserved(tag)) return "Tag name is reserved by C: ";
  // A tag is refused when any of the three library sets holds it, when it starts with "kelvarn_",
  // or when prefixing it with GCcopy or GCmark gives a library name. For tag "X" the last two
  // lookups are "GCcopyX" and "GCmarkX".
  if (libraryNames().count(tag) || libraryTags().count(tag) || macroNames().count(tag) || isLinkSymbol(tag) ||
      libraryNames().count("GCcopy" + tag) || libraryNames().count("GCmark" + tag))
    return "Tag name is used by the generated library: ";
  // The empty string is the only result that means the tag passed every test.
  return "";
}

// The checks run in the same order as in badTagName, but the results are bare predicates such as
// "is a C keyword", with no subject and no colon. Of the library's names, only its macros and the
// two per-type macro suffixes are looked up.
std::string badMemberName(const std::string& name) {
  // "2nd" and "a.b" stop here.
  if (!isCIdentifier(name)) return "is not a C identifier";
  // "int" and "bool" stop here.
  if (cKeywords().count(name)) return "is a C keyword";
  // "_Tmp" and "__x" stop here, while "_tmp" goes on to the macro test.
  if (isReserved(name)) return "is reserved by C";
  // Besides the library's macros, those that its files define for each
  // type: the header guard <Type>_H_INCLUDED and a container's
  // <Type>_CONTAINER_CHUNK_SIZE.
  if (macroNames().count(name) || name.ends_with("_CONTAINER_CHUNK_SIZE") || name.ends_with("_H_INCLUDED"))
    return "is a macro of the generated library or of the C headers it includes";
  // Empty only when the member name passed every test.
  return "";
}

namespace {
// Longer type names would give file names ("<name>.h.tmp") that file
// systems refuse.
constexpr std::size_t kMaxTypeName = 200;
}  // namespace

// The checks run in the same first-failure order. The length test comes after the identifier test,
// so an over-long name with a bad character gets the identifier message.
std::string badTypeName(const std::string& type) {
  // The empty name and "a.b" get this message.
  if (!isCIdentifier(type)) return "Type name is not a C identifier: ";
  // 200 characters are accepted and 201 are refused. With ".h.tmp" appended, the longest accepted
  // name gives a file name of 206 characters.
  if (type.size() > kMaxTypeName) return "Type name is too long for a file name: ";
  // "union" and "struct" stop here, as do the newer keywords such as "bool".
  if (cKeywords().count(type)) return "Type name is a C keyword: ";
  // "_Node" and "__node" stop here, while "_node" goes on to the library test.
  if (isReserved(type)) return "Type name is reserved by C: ";
  // A type's name is the tag of its union or structure, the base of its
  // files', its header guard's and its functions' names (whose clashes are
  // found with the functions'); it never stands alone as an ordinary
  // identifier, so it may be the name of a local, a parameter or a function
  // of the library.
  if (libraryTags().count(type) || libraryFiles().count(type) || isLinkSymbol(type) || macroNames().count(type) ||
      guardNames().count(type))
    return "Type name is used by the generated library: ";
  // Empty only when every test passed. A name held only in libraryNames still passes, since that
  // set is not consulted for types.
  return "";
}

}  // namespace kelvarn
