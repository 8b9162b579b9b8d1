// The pieces every text reader is built from: continuation records, readcont functions, the stack budget, parentheses.
//
// All readers follow one continuation-passing protocol. A reader
//   const char *<Type>_read(cx, const char *str, <T> *x, void *cont0)
// reads one value at `str` into `*x` and then, instead of returning, calls
// the continuation `cont0` (a record on the C stack whose first member is
// the function that reads what follows). The whole text is thus read in one
// chain of nested calls, and a failure anywhere later reaches every reader
// still on the stack, which lets the tagged reader try its next alternative.
// A reader returns NULL when everything up to the end of the text was read,
// otherwise the position where reading failed.
//
// Records: cont_f (the readcont function), cont_cont (the continuation to
// resume after this step), parenflags (2 only in a list's item record: a
// list read as the last thing of a list element must stand in brackets),
// then what the step needs, usually the object being read (cont_obj).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/Emission.hpp"

namespace kelvarn::textread {

inline constexpr std::string_view kSkipSpaces = "while (isspace((unsigned char)*str)) str++; /* skip white-spaces */";

// The members of a record after the three that every record begins with
// (cont_f, cont_cont, parenflags), one line each.
using Members = std::vector<std::string>;
// "<T>cont_obj;": the object being read.
Members objectMembers(const TypeRef& t);

// A record made in the current frame: "struct {", the members one level
// deeper, then `closing`, the line that ends the type and names and
// initialises the record (holes as for Emission::line).
void emitRecord(Emission& e, const Members& members, std::string_view closing, std::initializer_list<Hole> holes);
// The record that `cont0` points to in readcont function `function`: its
// type, the check that it was made for `function`, and the stack check.
void emitRecordView(Emission& e, const Members& members, std::string_view function);

// "const char *<function>(struct GC_context *, const char *, void *);"
void emitReadcontPrototype(Emission& e, std::string_view function);
// A readcont function: "const char *<function>(struct GC_context *cx,
// const char *str, void *cont0)", then `body` in braces.
void emitReadcont(Emission& e, std::string_view function, FunctionRef<void()> body);

// The reader of `t` ("const char *", str, <T>*x, cont0): `body` in braces,
// then what `after` writes into the same part.
void emitReader(Emission& e, const TypeRef& t, FunctionRef<void()> body);
void emitReader(Emission& e, const TypeRef& t, FunctionRef<void()> body, FunctionRef<void()> after);

// The end of a value with `str` just behind it: resume the continuation, or
// without one require white space up to the end of the text. After a word
// (an integer, a field-less literal, a list) a letter or digit may not
// follow directly.
void emitReadCallCont(Emission& e, bool word);
// The end of a readcont function's step: pops its record (cont0 becomes the
// record's continuation), then as emitReadCallCont.
void emitPopAndResume(Emission& e, bool word);

// The includes that every reader's source file needs.
void emitReadIncludes(Emission& e, const TypeRef& t);

// Every reader and readcont function counts the C stack that the read
// has taken so far: the outermost reader of a thread notes its frame address
// in a thread-local variable, and a function of the chain that finds more
// than READER_STACK_BUDGET bytes between that address and its own frame
// fails at its position instead of going deeper. From then on every function
// of the read fails at once, and the outermost reader returns the position
// where the budget ran out, whatever the unwinding chain made of it (a
// failure that looks like "no element here" must not end a list and let the
// read succeed). The macros and the declarations stand in 00PrimInt.h, the
// variables in 00PrimInt.c (both written with the integer readers); every
// reader's source file includes 00PrimInt.h.
void emitReadStackBudget(Emission& e);
// Fails at `str` once the read has used up its stack budget.
void emitReadStackCheck(Emission& e);
// The head of every reader: the outermost reader call of a thread notes
// where the read's stack begins, reads through a call of itself and clears
// the note again; every call checks the budget.
void emitReadStackGuard(Emission& e, const TypeRef& t);

// A value in parentheses: read the same type again after the '(' with a
// record whose function requires the ')'. Also writes that function.
void emitReadParenthesis(Emission& e, const TypeRef& t);
// The readcont function that ends a parenthesised value ("parenthesis",
// ')') or a bracketed list ("bracket", ']'): pops its record, skips white
// space, requires the closing character and resumes after it. Its prototype
// and definition are parts of their own, keyed by the kind and the type.
void emitClosingReadcont(Emission& e, const TypeRef& t, const std::string& kind, char closing);

// The readers of each kind of type.
void emitReadInt(Emission& e, const TypeRef& t);
void emitReadString(Emission& e, const TypeRef& t);
void emitReadTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives);
void emitReadList(Emission& e, const TypeRef& t, const FieldSpec& element);

}  // namespace kelvarn::textread
