/*
 * Defines emitQLstring_H, whose body leaves the Emission it gets untouched.
 */
#include "emitters/string/EmitQLstring_H.hpp"

namespace kelvarn {

void emitQLstring_H(Emission&) {}

}  // namespace kelvarn
