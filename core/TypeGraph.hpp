// The questions about the graph of the definitions, answered for every
// definition in one pass over the graph's strongly connected components:
// whether a type's values can nest without bound, and whether they nest so
// shallowly that nested records can be handled by plain calls (and so
// whether the methods that walk a value walk them). The answers
// are kept in each definition's body (TypeDefBody::graph).
#pragma once

#include <cstdint>
#include <span>

#include "core/TypeModel.hpp"

namespace kelvarn {

// Records nested at most this many deep (the outer one counted) are shallow.
inline constexpr int kShallowLevels = 8;
// The most fields the shallow question looks at for one type, level by
// level, before it answers no: a web of wide types stays cheap, and its
// records are handled by the walk.
inline constexpr int kShallowLooks = 4096;

// Answers the questions for every body of `defs`, whose type references
// already point at their definitions. Takes time linear in the number of
// types and fields (the shallow question at most kShallowLooks looks per
// type) and a stack that does not grow with the graph. Returns the work
// done: one per type, field and edge visited.
std::uint64_t answerTypeGraph(std::span<TypeDefSpec> defs);

// The answers for a type (false for built-in types and names without
// definition): whether a loop of definitions is reached from it, and whether
// its records nest shallowly (TypeGraphFacts).
bool nestsWithoutBound(const TypeRef& t);
bool nestsShallow(const TypeRef& t);

// Whether the methods that walk a value (show, tlvencode, the TLV decoders,
// isequal) handle values of `t` through the walk runtime (Walk.h): a tagged
// or container type whose records may nest deeper than kShallowLevels, with
// or without bound. The methods of every other type are plain functions
// that call those of what their values hold: the C stack that takes is
// bounded by the definitions, and a call costs less than a frame of a walk.
bool walksValues(const TypeRef& t);

}  // namespace kelvarn
