// The slots of a generated file: the priorities under which parts are
// ordered within their file (lower first; parts of one priority by sub-key).
// Every emitter takes its priorities from here, so this list is the layout
// of a generated header, source, shared file and Makefile.
#pragma once

#include <cstdint>

namespace kelvarn::slot {

// ---- Every file --------------------------------------------------------------
// The first part: a header's include guard, a fixed file's whole text, the
// Makefile's variables.
inline constexpr std::int64_t kFileHead = 1;
// #include lines of a header or source; the Makefile's object list.
inline constexpr std::int64_t kIncludes = 2;
// Forward declarations of the types a header refers to ("union Bar;").
inline constexpr std::int64_t kPriorDeclaration = 9;
// Includes of the field types' headers, a container's chunk-size macro, a
// header's type declaration; the Makefile's targets.
inline constexpr std::int64_t kTypeDeclarations = 10;
// An alternative's structure.
inline constexpr std::int64_t kStruct = 11;
// A tagged type's union, a container's chunk structure.
inline constexpr std::int64_t kUnion = 12;
// The function-pointer typedefs of a header.
inline constexpr std::int64_t kFuncPtrTypedefs = 13;
// The callback typedef of foreach and apply.
inline constexpr std::int64_t kCallbackTypedef = 90;
// Macros and declarations of the shared files (00PrimInt.h, GCfunc.h), the
// collector callback's prototype in a source; the Makefile's dependencies
// (100 for the engine, 101 for the integer file, 102 for a type's files).
inline constexpr std::int64_t kDeclarations = 100;
inline constexpr std::int64_t kMakefileIntDependencies = 101;
inline constexpr std::int64_t kMakefileTypeDependencies = 102;
// A function's prototype in its type's header.
inline constexpr std::int64_t kPrototype = 110;
// The readers' thread-local variables in 00PrimInt.c.
inline constexpr std::int64_t kReaderGlobals = 498;
// Prototypes of the readers' continuation functions in a source.
inline constexpr std::int64_t kReadcontPrototypes = 499;
inline constexpr std::int64_t kReadcontDispatchPrototype = 500;
// An enumerator of enum Tags.
inline constexpr std::int64_t kEnumerator = 1000;
// Weak declarations under -w; the readers' element and self continuations.
inline constexpr std::int64_t kWeakDeclarations = 5000;
// The other continuation functions of a reader.
inline constexpr std::int64_t kReadcontDefinitions = 5001;
// A function's definition in its type's source.
inline constexpr std::int64_t kDefinition = 5100;
// The collector callbacks of an alternative: five parts from
// kTagCallbacks + 10 * the tag's index on.
inline constexpr std::int64_t kTagCallbacks = 90000;

// ---- The collector tables (GCfunc.c) -----------------------------------------
inline constexpr std::int64_t kTableDeclarations = 99900;
inline constexpr std::int64_t kCopyTableHead = 99920;
inline constexpr std::int64_t kCopyTableEntry = 99925;
inline constexpr std::int64_t kCopyTableEnd = 99929;
inline constexpr std::int64_t kMarkTableHead = 99930;
inline constexpr std::int64_t kMarkTableEntry = 99935;
inline constexpr std::int64_t kMarkTableEnd = 99939;

// The end of enum Tags.
inline constexpr std::int64_t kEnumEnd = 99999;
// The last part: a header's closing #endif.
inline constexpr std::int64_t kFileEnd = 99999999;

}  // namespace kelvarn::slot
