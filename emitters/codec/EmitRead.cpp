/*
 * Defines emitRead, which takes an emission and a type and adds nothing to either.
 */
#include "emitters/codec/EmitRead.hpp"

namespace kelvarn {

void emitRead(Emission&, const TypeRef&) {}

}  // namespace kelvarn
