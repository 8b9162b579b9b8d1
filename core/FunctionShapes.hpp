// Shapes of generated functions that several emitters share: bodies, appenders, tag switches, element walks.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/Emission.hpp"

namespace kelvarn {

// The name suffix of an appending function: "<name>_append".
extern const std::vector<std::string> kAppendSuffix;

// A function body: "{", what `statements` writes one level deeper, "}".
void emitBody(Emission& e, FunctionRef<void()> statements);

// "(void)cx;": the first statement of a function that does not use its
// context, which every generated function takes.
void emitContextUnused(Emission& e);

// A function body of one statement: "{", "return <value>;", "}".
void emitReturnBody(Emission& e, std::string_view value);

// "struct QLstring *<name>_append(struct GC_context *cx, struct QLstring
// *tail, <params>)", whose body `statements` writes: it writes the value
// after the last chunk reached from `tail` and returns the last chunk
// afterwards, where the function of an enclosing value goes on appending.
void emitAppendFunction(Emission& e, TMethodName method, const TypeRef& t, std::initializer_list<Param> params,
                        FunctionRef<void()> statements);

// The appending function as above, and "struct QLstring *<name>(struct
// GC_context *cx, <params>)", which appends to a new empty string and
// returns that string; it stops, naming itself, on a NULL context.
void emitAppendingFunctions(Emission& e, TMethodName method, const TypeRef& t, std::initializer_list<Param> params,
                            FunctionRef<void()> statements);

// "switch (GETTAG(x)) {", per alternative "case <tag>:" with what `body`
// writes and "break;", then "default: break;" and "}".
void emitTagSwitchBreaking(Emission& e, const std::vector<Alternative>& alternatives,
                           FunctionRef<void(const TagSpec&, const std::vector<FieldSpec>&)> body);

// The walk over every element of the container `base` (an int `i` is
// declared before): unless `base` is NULL, `cursor` steps through the ring
// of chunks from `base`, and `body` runs for every index `i` of a chunk.
void emitElementWalk(Emission& e, std::string_view base, std::string_view cursor, FunctionRef<void()> body);

}  // namespace kelvarn
