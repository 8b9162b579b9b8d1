// The check of the names and numbers that the generated C will carry. It runs
// on the finished type environment, before anything is written, whenever C
// is generated (the -d listing shows such definitions as parsed).
#pragma once

#include <ostream>

#include "core/Emission.hpp"
#include "frontend/BuildTypeModel.hpp"

namespace kelvarn {

// Reports, one line each with the position of the definition concerned:
// - a tag C name that is no C identifier, is a C keyword, is a name of the
//   generated library or of the C headers it includes, or would make the
//   collector callback GCcopy<Tag>/GCmark<Tag> one of the library's names;
// - a tag C name used twice, in one type or in two;
// - a tag C name of a tagged alternative that is also a type's name (its
//   struct would stand beside the type's union or struct);
// - a tag C name that is also the name of a generated function;
// - two different generated functions with one C name, or whose parts would
//   share a key so that one silently replaces the other (a field `tag` beside
//   gettag);
// - a TLV type number that the decoder cannot match (2^31 or more, or
//   negative after the 32-bit wrap of numerals, 0xFFFFFFFF among them, which
//   marks a missing value), and a number used twice in one type.
// Then fails with "checkGeneratedNames". `names` supplies the function name
// formatter of the run.
void checkGeneratedNames(const TypeEnv& env, const EmitterEnv& names, std::ostream& out);

}  // namespace kelvarn
