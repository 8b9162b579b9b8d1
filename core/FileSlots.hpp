// The slots of a generated file: the priorities under which parts are
// ordered within their file (lower first; parts of one priority by sub-key).
// Every emitter and every test of parts takes its priorities from here, so
// this list is the layout of a generated header, source, shared file and
// Makefile. Each slot has one meaning; two slots of different files may
// share a number.
#pragma once

#include <cstdint>

namespace kelvarn::slot {

// ---- Headers and sources ---------------------------------------------------
// The first part: a header's include guard, a fixed file's whole text.
inline constexpr std::int64_t kFileHead = 1;
// #include lines of a header or source.
inline constexpr std::int64_t kIncludes = 2;
// The first definition of a source: the function that names the rule of one
// library per program to a linker that meets two libraries.
inline constexpr std::int64_t kLinkRule = 3;
// Forward declarations of the types a header refers to ("union Bar;").
inline constexpr std::int64_t kPriorDeclaration = 9;
// Includes of the field types' headers, a container's chunk-size macro, a
// header's type declaration.
inline constexpr std::int64_t kTypeDeclarations = 10;
// An alternative's structure.
inline constexpr std::int64_t kStruct = 11;
// A tagged type's union, a container's chunk structure.
inline constexpr std::int64_t kUnion = 12;
// The function-pointer typedefs of a header.
inline constexpr std::int64_t kFuncPtrTypedefs = 13;
// The callback typedef of foreach and apply.
inline constexpr std::int64_t kCallbackTypedef = 90;
// The walk runtime in the library's header and in 00PrimInt.c, before the
// walks built on it.
inline constexpr std::int64_t kWalkRuntime = 95;
// Macros and declarations of the shared files (00PrimInt.h, GCfunc.h), the
// collector callback's prototype in a source.
inline constexpr std::int64_t kDeclarations = 100;
// A function's prototype in its type's header.
inline constexpr std::int64_t kPrototype = 110;
// The reader machine's functions in 00PrimInt.c.
inline constexpr std::int64_t kReadMachine = 498;
// The prototypes of the read steps that a source defines or calls.
inline constexpr std::int64_t kReadStepPrototypes = 499;
// A tagged type's read tables: its alternatives as the dispatch sees them,
// the alternatives by first character, the test of the left-recursive ones.
inline constexpr std::int64_t kReadTables = 500;
// A list's function that puts it back as it was when the reader goes back.
// Never in the same file as read tables, whose number it shares.
inline constexpr std::int64_t kReadListRestore = 500;
// An enumerator of enum Tags.
inline constexpr std::int64_t kEnumerator = 1000;
// Weak declarations under -w.
inline constexpr std::int64_t kWeakDeclarations = 5000;
// A tagged or list type's read step.
inline constexpr std::int64_t kReadStep = 5001;
// A function's definition in its type's source.
inline constexpr std::int64_t kDefinition = 5100;
// The collector callbacks of an alternative: five parts from
// kTagCallbacks + 10 * the tag's index on (tagCallback below).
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

// The five parts of an alternative's collector callbacks, in their order.
enum TagCallbackPart : std::int64_t {
  kCopyHead,          // GCcopy<Tag>'s prototype and head
  kCopyCardobj,       // its `cardobj` declaration
  kCopyBodyMarkHead,  // its statements, end, and GCmark<Tag>'s head
  kMarkCardobj,       // GCmark<Tag>'s `cardobj` declaration
  kMarkBody,          // its statements and end
};
constexpr std::int64_t tagCallback(std::int64_t tagIndex, TagCallbackPart part) {
  return kTagCallbacks + 10 * tagIndex + part;
}

// ---- The Makefile ------------------------------------------------------------
inline constexpr std::int64_t kMakefileVariables = 1;
// OBJS=: the object files.
inline constexpr std::int64_t kMakefileObjects = 2;
inline constexpr std::int64_t kMakefileTargets = 10;
// The dependencies of the engine's objects, of the integer file's, and of
// each type's.
inline constexpr std::int64_t kMakefileEngineDependencies = 100;
inline constexpr std::int64_t kMakefileIntDependencies = 101;
inline constexpr std::int64_t kMakefileTypeDependencies = 102;

}  // namespace kelvarn::slot
