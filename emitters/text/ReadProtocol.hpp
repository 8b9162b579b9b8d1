// The pieces every text reader is built from.
//
// The readers of integers and strings read a value where they are called
// and return the position after it (<Type>_read_at). Where the run has the
// automaton of its texts (ReaderTables.hpp), the reader of a tagged or list
// type runs it from the type's start state (ReadAutomaton.cpp; its runtime
// and design are at the top of emitters/runtime/TextRead.h). Otherwise
// (definitions past the text check's budget) the readers of tagged
// and list types are steps of the machine in 00PrimInt.h (<Type>_read_step):
// a step reads the value of its frame as far as it can, calls the step of a
// nested value by pushing a frame for it and returning, and goes on where
// it stopped when that value is complete (a state per place). So a read
// takes the C stack of one step, whatever the text, and where the text may
// be read in more than one way the machine goes back to its choice points.
// The public reader <Type>_read(cx, text, &value, NULL) runs the machine
// over the whole text.
// The rules that every step keeps, with a step as written for a small type,
// are at the top of emitters/runtime/TextRead.h.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Emission.hpp"

namespace kelvarn::textread {

inline constexpr std::string_view kSkipSpaces = "TEXTREAD_SKIP(p);";

// The includes that every reader's source file needs.
void emitReadIncludes(Emission& e, const TypeRef& t);
// The machine: its declarations in the library's own header, its functions
// in 00PrimInt.c; the backtracking machine with it, for a library with a
// type read by going back (every step below emits it).
void emitReadMachine(Emission& e);
void emitBacktrackMachine(Emission& e);

// The name of the step of a tagged or list type, and its prototype in the
// source file of `user`.
std::string stepName(const Emission& e, const TypeRef& t);
void emitStepPrototype(Emission& e, const TypeRef& user, const TypeRef& callee);

// The state a step starts at, which textread_call gives every frame. A
// step numbers its other states from 1 on, one per place where it goes on.
inline constexpr unsigned kStart = 0;

// The step function of `t`: its locals and `body`, in its own part.
void emitStep(Emission& e, const TypeRef& t, std::string_view locals, FunctionRef<void()> body);

// The public reader of a tagged or list type: the machine from its step; a
// NULL context, text or target stops the program with the reader's name.
void emitMachineReader(Emission& e, const TypeRef& t);

// The public reader <type>_read(cx, str, x, cont0) of `t`, the whole text
// one value: it declares `locals`, stops the program with the reader's name
// on a NULL context, text or target, and reads by `body`.
void emitPublicReader(Emission& e, const TypeRef& t, std::string_view locals, std::string_view body,
                      std::initializer_list<Hole> holes = {});

// Reading an integer or string at `p` into `target` inline; on failure the
// step goes back to its latest choice point.
void emitScalarRead(Emission& e, const TypeRef& scalar, std::string_view target);

// A nested tagged or list value read at `p` by the step of `callee`: the
// call and the return from the step. The step of `t` goes on at `state`
// once the value is complete; the caller writes the code of that state
// (its case in the step's switch and the statements that take the value).
// `flags` is the C text of the frame flags.
void emitNestedRead(Emission& e, const TypeRef& t, const TypeRef& callee, unsigned state, std::string_view flags);

// Fails at `p`: "textread_fail(r, p);" and "return;", with `why` as comment.
void emitFail(Emission& e, std::string_view why = "");

// A value nested deeper than the TLV decoders accept fails the read.
void emitTooDeep(Emission& e);
void emitDepthCheck(Emission& e);

// The readers of each kind of type.
// The largest magnitudes of a number of the integer type after a minus
// sign and without one, as C expressions.
std::pair<std::string_view, std::string_view> intMagnitudeLimits(const TypePrimInt& p);
void emitReadInt(Emission& e, const TypeRef& t);
void emitReadString(Emission& e, const TypeRef& t);
// The in-place reader (<type>_read_at) of an integer or string field, which
// the steps of the backtracking reader call; nothing for other fields.
void emitReaderAtOf(Emission& e, const FieldSpec& field);
void emitReadTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives);
void emitReadList(Emission& e, const TypeRef& t, const FieldSpec& element);

// The readers that run the run's automaton (ReadAutomaton.cpp), where it
// has one: a build function per type, the tables with the first definition.
bool readByAutomaton(const TypeRef& t);
// The function that builds values of `t` on the automaton's reductions, for
// a type read by going back whose productions the automaton holds.
void emitAutomatonBuild(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives);
void emitAutomatonBuild(Emission& e, const TypeRef& t, const FieldSpec& element);
// The tables, where they are noted in the definition of `t`.
void emitNotedTables(Emission& e, const TypeRef& t);
void emitReadAutomatonTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives);
void emitReadAutomatonList(Emission& e, const TypeRef& t, const FieldSpec& element);

}  // namespace kelvarn::textread
