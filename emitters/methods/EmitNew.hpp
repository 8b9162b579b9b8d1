// The constructor `new`, and the pieces of constructor text that `new`,
// `getroot` and `newset` share.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Emission.hpp"

namespace kelvarn {

// `new` of a container (an empty ring of one base chunk) and of every
// alternative of a tagged type (its fields reset to NULL or 0).
void emitNew(Emission& e, const TypeRef& t);

namespace constructor {

// Declares and defines one constructor of `t`: it declares `x` of the type's
// own pointer type, runs `statements` and returns `x`.
void emitConstructor(Emission& e, const TypeRef& t, TMethodName method, std::vector<std::string> suffix,
                     std::span<const Param> params, FunctionRef<void()> statements);

// "x = (<T>)<allocator>(cx, (int)<Tag>, sizeof(<size>));", or without the
// cast when `cast` is false.
void emitAllocation(Emission& e, const TypeRef& t, std::string_view allocator, bool cast, const TagSpec& tag,
                    std::string_view size);

// A constructor of the alternative `tag`, named after it, that allocates the
// alternative in the young generation and then runs `statements`.
void emitYoungAlternative(Emission& e, const TypeRef& t, TMethodName method, const TagSpec& tag,
                          std::span<const Param> params, FunctionRef<void()> statements);

// The size text of an alternative ("struct Tag"); a container chunk's is
// getTypeTypeForEntity ("struct Foo").
std::string alternativeSize(const TagSpec& tag);

// A fresh container: its base chunk linked to itself, no element in use.
void emitEmptyRing(Emission& e);

// Every field of the alternative set to NULL (pointers) or 0 (integers),
// then its function-pointer members to NULL.
void emitFieldResets(Emission& e, const TagSpec& tag, const std::vector<FieldSpec>& fields);

// Every function-pointer member of the alternative set to NULL.
void emitFuncPtrResets(Emission& e, const TagSpec& tag);

}  // namespace constructor

}  // namespace kelvarn
