// The constructor `new`, and the pieces of constructor text that `new`,
// `getroot` and `newset` share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Emission.hpp"

namespace kelvarn {

// `new` of a container (an empty ring of one base chunk) and of every
// alternative of a tagged type (its fields reset to NULL or 0).
void emitNew(Emission& e, const TypeRef& t);

namespace constructor {

// Declares and defines one constructor of `t`; it returns the type's own
// pointer type.
void emitConstructor(Emission& e, const TypeRef& t, TMethodName method, std::vector<std::string> suffix,
                     const std::vector<ActionParam>& params, const Action& statements);

// "x = (<T>)<allocator>(cx, (int)<Tag>, sizeof(<size>));", or without the
// cast when `cast` is false.
void emitAllocation(Emission& e, const TypeRef& t, std::string_view allocator, bool cast, const TagSpec& tag,
                    const Action& size);

// The size text of a container chunk ("struct Foo") and of an alternative
// ("struct Tag").
Action containerSize(Emission& e, const TypeRef& t);
Action alternativeSize(Emission& e, const TagSpec& tag);

// A fresh container: its base chunk linked to itself, no element in use.
void emitEmptyRing(Emission& e);

// "x-><m>.<fd>" of a field of the alternative `tag`, on a new line.
void emitMemberStore(Emission& e, const TagSpec& tag, const FieldSpec& field);

// Every field of the alternative set to NULL (pointers) or 0 (integers),
// then its function-pointer members to NULL.
void emitFieldResets(Emission& e, const TagSpec& tag, const std::vector<FieldSpec>& fields);

// Every function-pointer member of the alternative set to NULL.
void emitFuncPtrResets(Emission& e, const TagSpec& tag);

}  // namespace constructor

}  // namespace kelvarn
