// The readers of the textual form that the printers write, one per type.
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
#include "emitters/text/EmitRead.hpp"

#include <atomic>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

constexpr const char* kSkipSpaces = "while (isspace((unsigned char)*str)) str++; /* skip white-spaces */";
constexpr const char* kContFMember = "const char *(*cont_f)(struct GC_context *, const char *, void *);";
constexpr const char* kCallCont =
    "return (*(const char *(**)(struct GC_context *, const char *, void *))cont0)(cx, str, cont0);";
constexpr const char* kReadcontParams = "(struct GC_context *cx, const char *str, void *cont0)";
constexpr const char* kReadcontParamTypes = "(struct GC_context *, const char *, void *);";

void emitReadSkipSpaces(Emission& e) { e.l(kSkipSpaces); }
void emitReadStackCheck(Emission& e);

// The name of a reader or readcont function of `t`.
void emitReadName(Emission& e, const TypeRef& t, std::vector<std::string> suffix) {
  e.emitFunName(FunctionNameParts{TMethodName::TMread, t, std::move(suffix)});
}

// A call of a reader or readcont function of `t` with the given argument
// texts (after cx).
void emitReadCall(Emission& e, const TypeRef& t, std::vector<std::string> suffix,
                  const std::vector<std::string>& arguments) {
  std::vector<Action> args;
  args.reserve(arguments.size());
  for (const auto& a : arguments) args.push_back([&e, &a] { e.c(a); });
  e.emitFunCall(TMethodName::TMread, t, std::move(suffix), args);
}

// "const char *<name>(struct GC_context *cx, const char *str, void *cont0)"
void emitReadcontHead(Emission& e, const TypeRef& t, std::vector<std::string> suffix) {
  e.l("const char *");
  emitReadName(e, t, std::move(suffix));
  e.c(kReadcontParams);
}

// "const char *<name>(struct GC_context *, const char *, void *);"
void emitReadcontPrototype(Emission& e, const TypeRef& t, std::vector<std::string> suffix) {
  e.l("const char *");
  emitReadName(e, t, std::move(suffix));
  e.c(kReadcontParamTypes);
}

// The three members that every record begins with.
void emitCommonMembers(Emission& e) {
  e.l(kContFMember);
  e.l("void *cont_cont;");
  e.l("int parenflags;");
}

// A member line: the C type text of `t` (it ends in a blank or '*'), then
// `rest`.
void emitTypedMember(Emission& e, const TypeRef& t, const std::string& rest) {
  e.l("");
  emitCType(e, t);
  e.c(rest);
}

// The four members of a record that holds the object being read.
void emitObjectMembers(Emission& e, const TypeRef& t) {
  emitCommonMembers(e);
  emitTypedMember(e, t, "cont_obj;");
}

// A record made in the current frame: "struct {", the members, then
// "} <variable> = {" and the name of its readcont function (of `t`, with
// `suffix`); the caller writes the rest of the initialiser.
void emitRecord(Emission& e, const TypeRef& t, const Action& members, const std::string& variable,
                const std::vector<std::string>& suffix) {
  e.l("struct {");
  e.indent(members);
  e.l("} " + variable + " = {");
  emitReadName(e, t, suffix);
}

// "struct {", the members, "} *cont_casted = cont0;" and the check that the
// record was made for this function.
void emitRecordView(Emission& e, const TypeRef& t, const std::vector<std::string>& suffix, const Action& members) {
  e.l("struct {");
  e.indent(members);
  e.l("} *cont_casted = cont0;");
  e.l("assert(cont_casted->cont_f == ");
  emitReadName(e, t, suffix);
  e.c(");");
  emitReadStackCheck(e);
}

// The end of a value with `str` just behind it: resume the continuation, or
// without one require white space up to the end of the text. After a word
// (an integer, a field-less literal, a list) a letter or digit may not
// follow directly.
void emitReadCallCont(Emission& e, bool word) {
  e.l("if (cont0) {");
  e.indent([&] {
    e.l("/* call continuation */");
    if (word) {
      e.l("if (isalnum((unsigned char)*str)) {");
      e.indent([&] { e.l("return str; /* failed: need at least one space between words */"); });
      e.l("}");
    }
    e.l(kCallCont);
  });
  e.l("} else {");
  e.indent([&] {
    emitReadSkipSpaces(e);
    e.l("if (*str == '\\0') {");
    e.indent([&] { e.l("return NULL; /* OK */"); });
    e.l("} else {");
    e.indent([&] { e.l("return str; /* failed */"); });
    e.l("}");
  });
  e.l("}");
}

// The includes that every reader's source file needs.
void emitReadIncludes(Emission& e, const TypeRef& t) {
  const std::string source = getFileName(t, ".c");
  e.filepart({source, 2, "include assert"}, [&] { e.l("#include <assert.h>"); });
  e.filepart({source, 2, "include ctype"}, [&] { e.l("#include <ctype.h>"); });
  e.filepart({source, 2, "include reader stack budget"}, [&] { e.l("#include \"00PrimInt.h\""); });
}

// Every reader and readcont function counts the C stack that the read
// has taken so far: the outermost reader of a thread notes its frame address
// in a thread-local variable, and a function of the chain that finds more
// than READER_STACK_BUDGET bytes between that address and its own frame
// fails at its position instead of going deeper. From then on every function
// of the read fails at once, and the outermost reader returns the position
// where the budget ran out, whatever the unwinding chain made of it (a
// failure that looks like "no element here" must not end a list and let the
// read succeed). The macros and the declarations stand in 00PrimInt.h, the
// variables in 00PrimInt.c; every reader's source file includes 00PrimInt.h.
void emitReadStackBudget(Emission& e) {
  e.filepart({"00PrimInt.h", 100, "reader stack budget"}, [&] {
    for (const char* line : {
             "/*",
             " * The readers (<Type>_read) read nested values and list elements through",
             " * nested C calls. READER_STACK_BUDGET bounds the bytes of C stack that",
             " * one read may take, counted from the frame of the outermost reader call",
             " * of the thread: where a read would take more, it fails at the position",
             " * reached there. The default leaves room within an 8 MB stack, also under",
             " * AddressSanitizer; a program that reads on a smaller stack (a thread)",
             " * builds the library with a smaller budget (-DREADER_STACK_BUDGET=bytes).",
             " */",
             "#ifndef READER_STACK_BUDGET",
             "#define READER_STACK_BUDGET (4ul * 1024 * 1024)",
             "#endif",
             "#if defined(__GNUC__)",
             "#define READER_STACK_HERE() ((const char *)__builtin_frame_address(0))",
             "#else",
             "#define READER_STACK_HERE() ((const char *)&cx)",
             "#endif",
             "#define READER_STACK_DEPTH() \\",
             "\t(reader_stack_base > READER_STACK_HERE() ? (unsigned long)(reader_stack_base - READER_STACK_HERE()) \\",
             "\t                                         : (unsigned long)(READER_STACK_HERE() - reader_stack_base))",
             "/* true once the read has used up its budget; the first time notes `pos` */",
             "#define READER_STACK_USED_UP(pos) \\",
             "\t(reader_stack_failure != NULL || \\",
             "\t (READER_STACK_DEPTH() > READER_STACK_BUDGET && (reader_stack_failure = (pos)) != NULL))",
             "/* the frame of the outermost reader call of this thread, NULL outside reads */",
             "extern __thread const char *reader_stack_base;",
             "/* where the current read ran out of stack, NULL while it has not */",
             "extern __thread const char *reader_stack_failure;",
         })
      e.l(line);
  });
  e.filepart({"00PrimInt.c", 498, "reader stack base"}, [&] {
    e.l("__thread const char *reader_stack_base;");
    e.l("__thread const char *reader_stack_failure;");
  });
}

// Fails at `str` once the read has used up its stack budget.
void emitReadStackCheck(Emission& e) {
  e.l("if (READER_STACK_USED_UP(str)) {");
  e.indent([&] { e.l("return str; /* failed: stack budget used up */"); });
  e.l("}");
}

// The head of every reader: the outermost reader call of a thread notes
// where the read's stack begins, reads through a call of itself and clears
// the note again; every call checks the budget.
void emitReadStackGuard(Emission& e, const TypeRef& t) {
  e.l("if (reader_stack_base == NULL) {");
  e.indent([&] {
    e.l("const char *result;");
    e.l("reader_stack_base = READER_STACK_HERE();");
    e.l("reader_stack_failure = NULL;");
    e.l("result = ");
    emitReadCall(e, t, {}, {"str", "x", "cont0"});
    e.c(";");
    e.l("if (reader_stack_failure != NULL) {");
    e.indent([&] { e.l("result = reader_stack_failure; /* failed: stack budget used up */"); });
    e.l("}");
    e.l("reader_stack_base = NULL;");
    e.l("return result;");
  });
  e.l("}");
  emitReadStackCheck(e);
}

// The readcont function that ends a parenthesised value ("parenthesis",
// ')') or a bracketed list ("bracket", ']'): pops its record, skips white
// space, requires the closing character and resumes after it. Its prototype
// and definition are parts of their own, keyed by the kind and the type.
void emitClosingReadcont(Emission& e, const TypeRef& t, const std::string& kind, char closing) {
  const std::string source = getFileName(t, ".c");
  const std::string name = getTypeName(t);
  const std::vector<std::string> suffix{kind};
  e.filepart({source, 499, "prototype for readcont " + kind + " " + name},
             [&] { emitReadcontPrototype(e, t, suffix); });
  e.filepart({source, 5001, "readcont " + kind + " " + name}, [&] {
    emitReadcontHead(e, t, suffix);
    e.l("{");
    e.indent([&] {
      emitRecordView(e, t, suffix, [&] { emitObjectMembers(e, t); });
      e.l("cont0 = cont_casted->cont_cont;");
      emitReadSkipSpaces(e);
      e.l(std::string("if (*str != '") + closing + "') {");
      e.indent([&] { e.l("return str; /* failed */"); });
      e.l("}");
      e.l("str++;");
      emitReadCallCont(e, false);
    });
    e.l("}");
  });
}

// A value in parentheses: read the same type again after the '(' with a
// record whose function requires the ')'. Also writes that function.
void emitReadParenthesis(Emission& e, const TypeRef& t) {
  const std::vector<std::string> suffix{"parenthesis"};
  e.l("if (*str == '(') {");
  e.indent([&] {
    emitRecord(e, t, [&] { emitObjectMembers(e, t); }, "cont_closeparen", suffix);
    e.c(", cont0, 0, *x},*cont1 = &cont_closeparen;");
    e.l("return ");
    emitReadCall(e, t, {}, {"str + 1", "x", "cont1"});
    e.c(";");
  });
  e.l("}");

  emitClosingReadcont(e, t, "parenthesis", ')');
}

// The reader's declaration: "const char *", (str, <T>*x, cont0).
void emitReaderDecl(Emission& e, const TypeRef& t, const Action& body) {
  e.emitFunDecl([&e] { e.c("const char *"); }, TMethodName::TMread, t, {},
                {ActionParam{[&e] { e.c("const char *"); }, [&e] { e.c("str"); }},
                 ActionParam{[&e, &t] {
                         emitCType(e, t);
                         e.c("*");
                       },
                       [&e] { e.c("x"); }},
                 ActionParam{[&e] { e.c("void *"); }, [&e] { e.c("cont0"); }}},
                body);
}

// ---- Integers and strings -------------------------------------------------

// The largest magnitudes that a number of the integer type may have after a
// minus sign and without one: those of its width (int32 is -2147483648 ..
// 2147483647 also where its C type, long, is wider), of the C type for plain
// int and uint; an unsigned number may carry a minus sign only before 0.
std::pair<std::string, std::string> magnitudeLimits(const TypePrimInt& p) {
  if (!p.isSigned) {
    switch (p.bits) {
      case 8: return {"0", "255"};
      case 16: return {"0", "65535"};
      case 32: return {"0", "4294967295ull"};
      case 64: return {"0", "18446744073709551615ull"};
      default: return {"0", "UINT_MAX"};
    }
  }
  switch (p.bits) {
    case 8: return {"128", "127"};
    case 16: return {"32768", "32767"};
    case 32: return {"2147483648ull", "2147483647ull"};
    case 64: return {"9223372036854775808ull", "9223372036854775807ull"};
    default: return {"(unsigned long long)-(INT_MIN + 1) + 1", "INT_MAX"};
  }
}

// A decimal number: an optional sign and one or more digits, converted here
// rather than with strtoll/strtoull (which cost more than the rest of the
// reader together). The magnitude grows digit by digit only while it stays
// within its type's limit for the sign read, so it never overflows (the
// limits of 64 bits and of plain int and uint, whose width the compiler does
// not know, are checked before each step); a number past the limit fails
// where it begins. The value is stored only when it
// lies within its type's range.
void emitReadInt(Emission& e, const TypeRef& t) {
  const auto& p = std::get<TypePrimInt>(t);
  const auto [negativeLimit, positiveLimit] = magnitudeLimits(p);
  emitReadIncludes(e, t);
  emitReadStackBudget(e);
  e.filepart({"00PrimInt.c", 2, "include limits"}, [&] { e.l("#include <limits.h>"); });
  emitReaderDecl(e, t, [&] {
    e.l("{");
    e.indent([&] {
      e.l("const char *end;");
      e.l("unsigned long long magnitude, limit;");
      e.l("unsigned digit;");
      e.l("int negative;");
      emitReadStackGuard(e, t);
      emitReadSkipSpaces(e);
      emitReadParenthesis(e, t);
      e.l("negative = *str == '-';");
      e.l("end = negative || *str == '+' ? str + 1 : str;");
      e.l("digit = (unsigned)(*end - '0');");
      e.l("if (digit > 9) {");
      e.indent([&] { e.l("return str; /* failed */"); });
      e.l("}");
      e.l("limit = negative ? " + negativeLimit + " : " + positiveLimit + ";");
      e.l("magnitude = 0;");
      e.l("do {");
      e.indent([&] {
        if (p.bits == 8 || p.bits == 16 || p.bits == 32) {
          // A limit below 2^32 leaves room for one more digit in the
          // magnitude: compare after the step.
          e.l("magnitude = magnitude * 10 + digit;");
          e.l("if (magnitude > limit) {");
          e.indent([&] { e.l("return str; /* failed: out of range */"); });
          e.l("}");
        } else {
          e.l("if (magnitude > limit / 10 || limit - magnitude * 10 < digit) {");
          e.indent([&] { e.l("return str; /* failed: out of range */"); });
          e.l("}");
          e.l("magnitude = magnitude * 10 + digit;");
        }
        e.l("digit = (unsigned)(*++end - '0');");
      });
      e.l("} while (digit <= 9);");
      if (p.isSigned) {
        e.l("/* the least value's magnitude has no positive counterpart: negate one less */");
        e.l("*x = negative && magnitude != 0 ? -1 - (long long)(magnitude - 1) : (long long)magnitude;");
      } else {
        e.l("*x = magnitude;");
      }
      e.l("str = end;");
      emitReadCallCont(e, true);
    });
    e.l("}");
  });
}

// The escapes of one character each: the character after the backslash and
// the C escape of the byte it stands for.
struct SimpleEscape {
  const char* caseLabel;
  const char* literal;
};
constexpr SimpleEscape kSimpleEscapes[] = {
    {"'a'", "\"\\a\""}, {"'b'", "\"\\b\""}, {"'t'", "\"\\t\""},   {"'n'", "\"\\n\""},   {"'v'", "\"\\v\""},
    {"'f'", "\"\\f\""}, {"'r'", "\"\\r\""}, {"'\"'", "\"\\\"\""}, {"'\\\\'", "\"\\\\\""},
};

// One further octal digit of an escape; the position rests on the last
// digit taken.
void emitOctalDigit(Emission& e, const Action& further) {
  e.l("str++;");
  e.l("if (*str >= '0' && *str <= '7') {");
  e.indent([&] {
    e.l("octbuf = octbuf * 8 + (*str - '0');");
    further();
  });
  e.l("} else {");
  e.indent([&] { e.l("str--;"); });
  e.l("}");
}

// A string between double quotes with the C escapes. Runs of plain
// characters are appended in one piece each, to the string's last chunk,
// which the reader keeps, so that a long string is not walked from its head
// for every escape.
void emitReadString(Emission& e, const TypeRef& t) {
  emitReadIncludes(e, t);
  emitReaderDecl(e, t, [&] {
    e.l("{");
    e.indent([&] {
      e.l("char octbuf;");
      e.l("const char *lastpos;");
      e.l("struct QLstring *tail;");
      emitReadStackGuard(e, t);
      emitReadSkipSpaces(e);
      emitReadParenthesis(e, t);
      e.l("if (*str != '\"') {");
      e.indent([&] { e.l("return str; /* failed */"); });
      e.l("}");
      e.l("str++;");
      e.l("*x = ");
      e.emitFunCall(TMethodName::TMnew, t, {}, {});
      e.c(";");
      e.l("tail = *x; /* the last chunk: appending from there does not walk the whole string */");
      e.l("lastpos = str;");
      e.l("for (; *str != '\"' && *str != '\\0'; str++) {");
      e.indent([&] {
        e.l("if (*str != '\\\\') {");
        e.indent([&] { e.l("continue;"); });
        e.l("}");
        e.l("if (lastpos < str) {");
        e.indent([&] { e.l("QLstring_add_chararray(cx, tail, lastpos, str - lastpos);"); });
        e.l("}");
        e.l("str++;");
        e.l("switch (*str) {");
        e.l("case '\\0':");
        e.indent([&] { e.l("return str - 1; /* premature end of string */"); });
        for (const auto& esc : kSimpleEscapes) {
          e.l(std::string("case ") + esc.caseLabel + ":");
          e.indent([&] {
            e.l(std::string("QLstring_add_chararray(cx, tail, ") + esc.literal + ", 1);");
            e.l("break;");
          });
        }
        e.l("case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':");
        e.indent([&] {
          e.l("octbuf = *str - '0';");
          emitOctalDigit(e, [&] { emitOctalDigit(e, [] {}); });
          e.l("QLstring_add_chararray(cx, tail, &octbuf, 1);");
          e.l("break;");
        });
        e.l("default:");
        e.indent([&] {
          e.l("lastpos = str; /* merely ignore '\\' */");
          e.l("continue;");
        });
        e.l("}");
        e.l("while (tail->next != NULL) tail = tail->next;");
        e.l("lastpos = str + 1;");
      });
      e.l("}");
      e.l("if (*str == '\\0') {");
      e.indent([&] { e.l("return str; /* un-quoted string */"); });
      e.l("}");
      e.l("if (lastpos < str) {");
      e.indent([&] { e.l("QLstring_add_chararray(cx, tail, lastpos, str - lastpos);"); });
      e.l("}");
      e.l("str++;");
      emitReadCallCont(e, false);
    });
    e.l("}");
  });
}

// ---- Tagged types ---------------------------------------------------------

// The member address of field `f` of alternative `tag` behind `object`.
std::string fieldAddress(const std::string& object, const TagSpec& tag, const FieldSpec& f) {
  return "&" + object + getFieldName(tag) + "." + getFieldName(f);
}

// Skip white space, require `literal` (matched byte for byte) and step over
// it.
void emitReadPostfix(Emission& e, const std::string& literal) {
  const std::string length = std::to_string(literal.size());
  emitReadSkipSpaces(e);
  e.l("if (strncmp(str, \"" + cStringText(literal) + "\", " + length + ") != 0) {");
  e.indent([&] { e.l("return str; /* failed */"); });
  e.l("} else {");
  e.indent([&] { e.l("str += " + length + ";"); });
  e.l("}");
}

// After a failed attempt: keep the furthest failure position.
void emitBacktrack(Emission& e) {
  e.l("/* otherwise, back track */");
  e.l("if (maxendptr < endptr) {");
  e.indent([&] { e.l("maxendptr = endptr;"); });
  e.l("}");
}

// The end of an alternative without fields, its literal ending at
// `position`: like the end of any value (a word: no letter or digit may
// follow while more is to be read), but a failure is kept like that of any
// other attempt and the next alternatives are tried, so that of "in" and
// "int" the text int reads as the second.
void emitFieldlessEnd(Emission& e, const std::string& position) {
  e.l("{");
  e.indent([&] {
    e.l("const char *endptr = " + position + ";");
    e.l("if (cont0 == NULL) {");
    e.indent([&] {
      e.l("while (isspace((unsigned char)*endptr)) endptr++; /* skip white-spaces */");
      e.l("if (*endptr == '\\0') {");
      e.indent([&] { e.l("return NULL; /* OK */"); });
      e.l("}");
    });
    e.l("} else if (!isalnum((unsigned char)*endptr)) {");
    e.indent([&] {
      e.l("/* call continuation */");
      e.l("endptr = (*(const char *(**)(struct GC_context *, const char *, void *))cont0)(cx, endptr, cont0);");
      e.l("if (endptr == NULL) {");
      e.indent([&] { e.l("return NULL; /* OK */"); });
      e.l("}");
    });
    e.l("} /* else failed: need at least one space between words */");
    emitBacktrack(e);
  });
  e.l("}");
}

// One attempt: create the alternative's object and read its fields through
// a chain of records: field 1 -> record of field 2 -> ... -> record of field
// N -> the last-postfix record -> cont0. The records are pointed to by
// cont1 .. cont(S-1), S being the number of steps after field 1 plus one.
void emitReadAttempt(Emission& e, const TypeRef& t, const TagSpec& tag, const std::vector<FieldSpec>& fields) {
  const std::string& literal = getTagLiteral(tag);
  const std::string position = literal.empty() ? "str" : "str + " + std::to_string(literal.size());
  if (!literal.empty()) {
    e.l("if (strncmp(str, \"");
    emitTagLiteral(e, tag);
    e.c("\", " + std::to_string(literal.size()) + ") == 0)");
  }
  e.l("{");
  e.indent([&] {
    e.l("*x = ");
    e.emitFunCall(TMethodName::TMnew, t, {getTagName(tag)}, {});
    e.c(";");
    if (fields.empty()) {
      emitFieldlessEnd(e, position);
      return;
    }
    const bool lastPostfix = !getLastPostfix(fields).empty();
    const std::size_t steps = fields.size() + (lastPostfix ? 1 : 0);
    const std::string tagName = getTagName(tag);
    e.l("{");
    e.indent([&] {
      if (lastPostfix) {
        emitRecord(e, t, [&] { emitObjectMembers(e, t); }, "contLastpostfix", {tagName, "Lastpostfix"});
        e.c(",cont0,0,*x}, *cont1 = &contLastpostfix;");
      }
      for (std::size_t k = fields.size(); k >= 2; --k) {
        const FieldSpec& f = fields[k - 1];
        emitRecord(e, t, [&] { emitObjectMembers(e, t); }, "cont_" + getFieldName(f), getTaggedFieldName(tag, f));
        e.c(",cont");
        emitValue(e, steps - k);
        e.c(",0,*x}, *cont");
        emitValue(e, steps - k + 1);
        e.c(" = &cont_" + getFieldName(f) + ";");
      }
      e.l("const char *endptr;");
      e.l("endptr = ");
      emitReadCall(e, getType(fields.front()), {},
                   {position, fieldAddress("(*x)->", tag, fields.front()), "cont" + std::to_string(steps - 1)});
      e.c(";");
      e.l("if (endptr == NULL) {");
      e.indent([&] { e.l("return NULL; /* OK */"); });
      e.l("}");
      emitBacktrack(e);
    });
    e.l("}");
  });
  e.l("}");
}

// The readcont functions of one alternative: fields 2 .. N, each after the
// previous field's postfix, then the check of the last postfix.
void emitReadcontFunctions(Emission& e, const TypeRef& t, const TagSpec& tag, const std::vector<FieldSpec>& fields) {
  for (std::size_t k = 2; k <= fields.size(); ++k) {
    const FieldSpec& f = fields[k - 1];
    const auto suffix = getTaggedFieldName(tag, f);
    emitReadcontHead(e, t, suffix);
    e.l("{");
    e.indent([&] {
      emitRecordView(e, t, suffix, [&] { emitObjectMembers(e, t); });
      const std::string& previousPostfix = getFieldPostfix(fields[k - 2]);
      if (!previousPostfix.empty()) emitReadPostfix(e, previousPostfix);
      e.l("return ");
      emitReadCall(e, getType(f), {},
                   {"str", fieldAddress("cont_casted->cont_obj->", tag, f), "cont_casted->cont_cont"});
      e.c(";");
    });
    e.l("}");
  }
  const std::string& lastPostfix = getLastPostfix(fields);
  if (lastPostfix.empty()) return;
  const std::vector<std::string> suffix{getTagName(tag), "Lastpostfix"};
  emitReadcontHead(e, t, suffix);
  e.l("{");
  e.indent([&] {
    emitRecordView(e, t, suffix, [&] { emitObjectMembers(e, t); });
    emitReadPostfix(e, lastPostfix);
    e.l("cont0 = cont_casted->cont_cont;");
    emitReadCallCont(e, false);
  });
  e.l("}");
}

// Tries the alternatives in declaration order from the same position and
// returns NULL for the first that reads the whole rest of the text, else the
// furthest position at which any of them failed.
void emitReadTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitReadIncludes(e, t);
  e.filepart({getFileName(t, ".c"), 500, "prototype for readcont"}, [&] {
    for (const auto& [tag, fields] : alternatives) {
      if (!getLastPostfix(fields).empty()) emitReadcontPrototype(e, t, {getTagName(tag), "Lastpostfix"});
      for (std::size_t k = 2; k <= fields.size(); ++k)
        emitReadcontPrototype(e, t, getTaggedFieldName(tag, fields[k - 1]));
    }
  });
  emitReaderDecl(e, t, [&] {
    e.l("{");
    e.indent([&] {
      e.l("const char *maxendptr = str;");
      emitReadStackGuard(e, t);
      emitReadSkipSpaces(e);
      emitReadParenthesis(e, t);
      for (const auto& [tag, fields] : alternatives) emitReadAttempt(e, t, tag, fields);
      e.l("return maxendptr; /* failed */");
    });
    e.l("}");
    for (const auto& [tag, fields] : alternatives) emitReadcontFunctions(e, t, tag, fields);
  });
}

// ---- Lists ----------------------------------------------------------------

// Whether the reader of `t` reads a value at a given position in one way at
// most: it calls its continuation at most once, and when that call fails it
// fails too, with nothing else tried. Integers and strings do; a list does
// when its elements do; a tagged type does when no literal of an
// alternative begins another's (no two can match at one place) and all its
// fields do. A type met again while it is being decided counts as one-way:
// each nesting reads a literal or a bracket more, so the claim holds by
// induction over the nesting.
signed char loadMemo(const TypeDefBody& b) {
  return std::atomic_ref<signed char>(b.readsOneWayMemo).load(std::memory_order_relaxed);
}
void storeMemo(const TypeDefBody& b, signed char v) {
  std::atomic_ref<signed char>(b.readsOneWayMemo).store(v, std::memory_order_relaxed);
}

// The search behind readsOneWay. `visited` holds every definition met so
// far, `path` the definitions being decided. A definition decided before
// answers at once; a definition met again counts as one-way here, which is
// only right for the outermost call: readsOneWay stores no other result.
bool readsOneWayFrom(const TypeRef& t, std::unordered_set<const TypeDefBody*>& visited,
                     std::vector<const TypeDefBody*>& path) {
  const TypeDefBody* body = firstDefinition(t);
  if (body == nullptr) return !std::holds_alternative<TypeName>(t);
  if (const signed char memo = loadMemo(*body)) return memo == 1;
  if (!visited.insert(body).second) return true;
  path.push_back(body);
  bool ok = true;
  if (const auto* c = std::get_if<TypeDefContainer>(&body->base())) {
    ok = readsOneWayFrom(getType(c->element), visited, path);
  } else {
    const auto& alternatives = std::get<TypeDefNormal>(body->base()).alternatives;
    for (std::size_t i = 0; ok && i < alternatives.size(); ++i) {
      const std::string& a = getTagLiteral(alternatives[i].first);
      for (std::size_t j = i + 1; ok && j < alternatives.size(); ++j) {
        const std::string& b = getTagLiteral(alternatives[j].first);
        if (a.compare(0, b.size(), b) == 0 || b.compare(0, a.size(), a) == 0) ok = false;
      }
      for (const auto& f : alternatives[i].second)
        if (ok && !readsOneWayFrom(getType(f), visited, path)) ok = false;
    }
  }
  if (ok) path.pop_back();
  return ok;
}

// Whether the reader of `t` reads a value at a given position in one way at
// most: it calls its continuation at most once, and when that call fails it
// fails too, with nothing else tried. Integers and strings do; a list does
// when its elements do; a tagged type does when no literal of an
// alternative begins another's (no two can match at one place) and all its
// fields do. A type met again while it is being decided counts as one-way:
// each nesting reads a literal or a bracket more, so the claim holds by
// induction over the nesting. So `t` is one-way exactly when no definition
// it reaches has two such literals: when it is, so is every definition met
// on the way, and when it is not, so is every definition on the path to the
// one that has them. Both are stored, so that deciding every list of a large
// environment stays linear in its size.
bool readsOneWay(const TypeRef& t) {
  std::unordered_set<const TypeDefBody*> visited;
  std::vector<const TypeDefBody*> path;
  const bool ok = readsOneWayFrom(t, visited, path);
  if (ok)
    for (const TypeDefBody* b : visited) storeMemo(*b, 1);
  else
    for (const TypeDefBody* b : path) storeMemo(*b, 2);
  return ok;
}

// The members of the item record: the list being filled, the element read
// last, whether an element has been read into the holder since the last
// append (so that 0 and NULL elements are appended like any other), and
// where that element began.
void emitItemMembers(Emission& e, const TypeRef& list, const TypeRef& elem) {
  emitObjectMembers(e, list);
  emitTypedMember(e, elem, "cont_item_holder;");
  e.l("int cont_item_filled;");
  e.l("const char *cont_item_start;");
}

// Takes the last element out of the list `cont_casted->cont_obj` again: the
// last chunk is the base's `prev`; a chunk other than the base that becomes
// empty leaves the ring.
void emitUndoAppend(Emission& e) {
  e.l("last = cont_casted->cont_obj->prev;");
  e.l("last->chunk_num--;");
  e.l("if (last->chunk_num == 0 && last != cont_casted->cont_obj) {");
  e.indent([&] {
    e.l("last->prev->next = cont_casted->cont_obj;");
    e.l("GC_add_card(cx, last->prev, cont_casted->cont_obj);");
    e.l("cont_casted->cont_obj->prev = last->prev;");
    e.l("GC_add_card(cx, cont_casted->cont_obj, last->prev);");
  });
  e.l("}");
}

// The item function's part: its head, the record view and `body`, in one
// inner block.
void emitItemFunction(Emission& e, const TypeRef& t, const TypeRef& elem, const Action& body) {
  const std::vector<std::string> myself{"myself"};
  e.filepart({getFileName(t, ".c"), 5000, "readcont _myself"}, [&] {
    emitReadcontHead(e, t, myself);
    e.l("{");
    e.indent([&] {
      e.l("{");
      e.indent([&] {
        e.l("const char *endptr;");
        emitRecordView(e, t, myself, [&] { emitItemMembers(e, t, elem); });
        body();
      });
      e.l("}");
    });
    e.l("}");
  });
}

// Appends the element in the item record's holder to the list.
void emitAppendHolder(Emission& e, const TypeRef& t) {
  e.l("");
  e.emitFunCall(TMethodName::TMadd, t, {},
                {[&e] { e.c("cont_casted->cont_obj"); }, [&e] { e.c("cont_casted->cont_item_holder"); }});
  e.c(";");
}

// Appends the element in the item record's holder in the list loop: into
// the last chunk directly while it has room (the common case, without a
// call), else through the append method, which opens a new chunk.
void emitAppendHolderInLoop(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const std::string holder = "cont_casted->cont_item_holder";
  e.l("last = cont_casted->cont_obj->prev;");
  e.l("if (last->chunk_num < ");
  emitFileName(e, t);
  e.c("_CONTAINER_CHUNK_SIZE) {");
  e.indent([&] {
    e.l("last->");
    emitFieldName(e, element);
    e.c("[last->chunk_num++] = " + holder + ";");
    emitElementBarrier(e, element, "last", holder);
  });
  e.l("} else {");
  e.indent([&] { emitAppendHolder(e, t); });
  e.l("}");
}

// The members of the record with which the list loop reads one element:
// where the element ended.
void emitElementMembers(Emission& e) {
  emitCommonMembers(e);
  e.l("const char *cont_end;");
}

// The item function of a list whose elements read in one way at most: a
// loop that reads each element with a record whose function notes where
// the element ended and returns NULL at once, so the element's reader
// returns instead of reading the rest of the text inside its call; then the
// element is appended and the next one read. Since the element could not
// have been read otherwise, nothing is lost by not backtracking into it, and
// a list of any length takes the stack of one element. The list ends where
// no element begins (the reader returns the position it was called at) or
// where an element was read from no text; then the continuation is resumed.
// The record's parenflags is 2 as in the item record: a list that ends an
// element must stand in brackets.
void emitListLoop(Emission& e, const TypeRef& t, const FieldSpec& field) {
  const TypeRef& elem = getType(field);
  const std::string source = getFileName(t, ".c");
  const std::vector<std::string> myself{"myself"};
  const std::vector<std::string> element{"element"};
  e.filepart({source, 499, "prototype for readcont element"}, [&] { emitReadcontPrototype(e, t, element); });
  e.filepart({source, 5000, "readcont element"}, [&] {
    emitReadcontHead(e, t, element);
    e.l("{");
    e.indent([&] {
      emitRecordView(e, t, element, [&] { emitElementMembers(e); });
      e.l("cont_casted->cont_end = str;");
      e.l("return NULL; /* the element is complete: the list reads on */");
    });
    e.l("}");
  });
  emitItemFunction(e, t, elem, [&] {
    e.l("for (;;) {");
    e.indent([&] {
      emitRecord(
          e, t, [&] { emitElementMembers(e); }, "cont_element", element);
      e.c(", NULL, 2, NULL};");
      e.l("");
      emitCType(e, t);
      e.c("last;");
      emitReadSkipSpaces(e);
      e.l("endptr = ");
      emitReadCall(e, elem, {}, {"str", "&cont_casted->cont_item_holder", "&cont_element"});
      e.c(";");
      e.l("if (endptr == str) {");
      e.indent([&] { e.l("break; /* there are no more items */"); });
      e.l("}");
      e.l("if (endptr != NULL) {");
      e.indent([&] { e.l("return endptr; /* failed */"); });
      e.l("}");
      e.l("if (cont_element.cont_end == str) {");
      e.indent([&] { e.l("break; /* an element read from no text would repeat without end: it ends the list */"); });
      e.l("}");
      emitAppendHolderInLoop(e, t, field);
      e.l("str = cont_element.cont_end;");
    });
    e.l("}");
    e.l("/* pop continuation */");
    e.l("cont0 = cont_casted->cont_cont;");
    emitReadCallCont(e, true);
  });
}

// The item function: appends the element that the previous element's
// reader completed (none on the first call), then reads the next element
// with the item record as its continuation, or ends the list.
void emitListItemFunction(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const TypeRef& elem = getType(element);
  const std::string source = getFileName(t, ".c");
  const std::vector<std::string> myself{"myself"};
  e.filepart({source, 499, "prototype for readcont _myself"}, [&] {
    e.l("const char *");
    emitReadName(e, t, myself);
    e.c(kReadcontParams);
    e.c(";");
  });
  if (readsOneWay(elem)) {
    emitListLoop(e, t, element);
    return;
  }
  emitItemFunction(e, t, elem, [&] {
    e.l("if (cont_casted->cont_item_filled) {");
    e.indent([&] {
      e.l("");
      emitCType(e, t);
      e.c("last;");
      e.l("if (str == cont_casted->cont_item_start) {");
      e.indent([&] {
        e.l("/* an element read from no text would repeat without end: it ends the list */");
        e.l("cont0 = cont_casted->cont_cont;");
        emitReadCallCont(e, true);
      });
      e.l("}");
      emitAppendHolder(e, t);
      e.l("cont_casted->cont_item_filled = 0;");
      e.l("/* read on; when that fails, take the element out again */");
      e.l("endptr = ");
      emitReadCall(e, t, myself, {"str", "cont0"});
      e.c(";");
      e.l("if (endptr != NULL) {");
      e.indent([&] { emitUndoAppend(e); });
      e.l("}");
      e.l("return endptr;");
    });
    e.l("}");
    emitReadSkipSpaces(e);
    e.l("cont_casted->cont_item_filled = 1;");
    e.l("cont_casted->cont_item_start = str;");
    e.l("/* use current continuation (don't push new cont to avoid backtrack) */");
    e.l("endptr = ");
    emitReadCall(e, elem, {}, {"str", "&cont_casted->cont_item_holder", "cont0"});
    e.c(";");
    e.l("if (endptr == str) {");
    e.indent([&] {
      e.l("/* there are no more item: pop continuation */");
      e.l("cont0 = cont_casted->cont_cont;");
      emitReadCallCont(e, true);
    });
    e.l("} else {");
    e.indent([&] { e.l("return endptr;"); });
    e.l("}");
  });
}

// Reads the elements one by one: each element's reader gets the item record
// as its continuation, so the item function runs again after every element,
// appends it and reads on. The list ends where no element begins.
//
// An element reader may complete more than one value at the same place (a
// tagged reader that tries its alternatives in turn), and each completion
// appends. So an append is taken back when what follows it fails: a text
// that reads successfully yields exactly the elements of the path that
// succeeded.
void emitReadList(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const TypeRef& elem = getType(element);
  const bool intElements = std::holds_alternative<TypePrimInt>(elem);
  const std::string itemInit = intElements ? ", 2, *x, 0, 0, NULL}" : ", 2, *x, NULL, 0, NULL}";
  const std::vector<std::string> myself{"myself"};
  const std::vector<std::string> bracket{"bracket"};
  auto itemMembers = [&] { emitItemMembers(e, t, elem); };

  emitReadIncludes(e, t);
  emitListItemFunction(e, t, element);

  emitReaderDecl(e, t, [&] {
    e.l("{");
    e.indent([&] {
      e.l("struct cont_cont_chain {");
      e.indent([&] {
        e.l(kContFMember);
        e.l("struct cont_cont_chain *cont_cont;");
        e.l("int parenflags;");
      });
      e.l("} *cont_cont_chain = (struct cont_cont_chain *)cont0;");
      emitReadStackGuard(e, t);
      e.l("*x = ");
      e.emitFunCall(TMethodName::TMnew, t, {}, {});
      e.c(";");
      emitReadSkipSpaces(e);
      e.l("if (*str == '[') {");
      e.indent([&] {
        emitRecord(
            e, t,
            [&] {
              emitCommonMembers(e);
              emitTypedMember(e, t, "*cont_obj_ptr;");
            },
            "cont_closebracket", bracket);
        e.c(", cont0, 0, x},*cont1 = &cont_closebracket;");
        emitRecord(e, t, itemMembers, "cont_myself", myself);
        e.c(", cont1" + itemInit + ",*cont2 = &cont_myself;");
        e.l("return ");
        emitReadCall(e, t, myself, {"str + 1", "cont2"});
        e.c(";");
      });
      e.l("}");
      e.l("if (cont_cont_chain != NULL && cont_cont_chain->parenflags != 0) {");
      e.indent([&] {
        e.l("/* force brackets [...] around the list. */");
        e.l("return str; /* failed */");
      });
      e.l("} else {");
      e.indent([&] {
        emitRecord(e, t, itemMembers, "cont_myself", myself);
        e.c(", cont0" + itemInit + ";");
        e.l("return ");
        emitReadCall(e, t, myself, {"str", "&cont_myself"});
        e.c(";");
      });
      e.l("}");
    });
    e.l("}");

    emitClosingReadcont(e, t, "bracket", ']');
  });
}

}  // namespace

void emitRead(Emission& e, const TypeRef& t) {
  emitType(
      e, t, [&](const TypeRef& ty) { emitReadInt(e, ty); }, [&](const TypeRef& ty) { emitReadString(e, ty); },
      [&](const TypeRef& ty, const std::vector<Alternative>& alternatives, const std::vector<TypeDefAttr>&) {
        emitReadTagged(e, ty, alternatives);
      },
      [&](const TypeRef& ty, const TagSpec&, const FieldSpec& element, const std::vector<TypeDefAttr>&) {
        emitReadList(e, ty, element);
      });
}

}  // namespace kelvarn
