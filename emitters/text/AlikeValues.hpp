// Two values of a type that print alike, as the example a warning about the
// type's text gives.
//
// The values of the type are made in order of size (a value counts one for
// itself and the sizes of its fields or elements; an absent value, an
// integer and a string count one), each size of each type once, and each
// is turned into the tokens that `show` prints for it: literals and
// postfixes as the reader matches them, the word NULL, integers and
// strings. Two values whose tokens are the same are told apart by nothing
// but white space, which the reader skips. Values without absent fields
// are tried first, so that an example holds NULL only where it needs to.
// Integers are all 1, strings all "s": two values that differ only there
// never print alike.
//
// The search makes at most a fixed number of values for one type, so the
// check costs a bounded time per warned type; it is asked only about types
// that a warning tells of already.
#pragma once

#include <optional>
#include <string>

#include "core/TypeModel.hpp"

namespace kelvarn::textform {

// "A and B both print as "TEXT"": two values of `d` in the notation of tag
// names (a tag with its fields in parentheses, a list in brackets, NULL, 1,
// "s"), and their tokens with a blank between each two; or nothing when the
// budget finds none.
std::optional<std::string> findValuesAlike(const TypeDefSpec& d);

}  // namespace kelvarn::textform
