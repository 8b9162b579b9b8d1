/*
 * Defines emitQLstring_C, whose body leaves the Emission it gets untouched.
 */
#include "emitters/string/EmitQLstring_C.hpp"

namespace kelvarn {

void emitQLstring_C(Emission&) {}

}  // namespace kelvarn
