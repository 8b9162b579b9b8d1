// Which element types a list reader may read in a loop: those whose reader reads a value in one way at most.
#pragma once

#include "core/TypeModel.hpp"

namespace kelvarn {

// Whether the reader of `t` reads a value at a given position in one way at
// most: it calls its continuation at most once, and when that call fails it
// fails too, with nothing else tried. Integers and strings do; a list does
// when its elements do; a tagged type does when no literal of an
// alternative begins another's (no two can match at one place) and all its
// fields do. The answers are kept with the definitions, so that deciding
// every list of a large environment stays linear in its size.
bool readsOneWay(const TypeRef& t);

}  // namespace kelvarn
