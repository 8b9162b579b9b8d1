// kelvarn_roundtrip: writes a C program that builds random values of every
// type of a generated library and checks that each survives its round
// trips.
//
// Usage:
//   kelvarn_roundtrip [kelvarn options] definitions.kv... > roundtrip.c
//   cc -I <library> roundtrip.c <library>/generated.a -o roundtrip
//   ./roundtrip [SEED [SIZE [COUNT]]]
//
// The definition files and options (-w, naming statements) are read as
// kelvarn reads them, and every function the program calls is named by the
// same name formatter. For every type of the library, the program builds
// values of about 1, 10, 100, ... up to SIZE nodes (default 1000): absent
// tagged fields and list elements, NULL strings and lists, integers of every
// width at and near their limits, strings of any byte, nesting up to the
// decoders' depth, long lists, and shallow values that end in values of
// every alternative with all their fields absent. COUNT scales how many values of each size are
// built (default 1). Each value must print, read back (show, read), equal
// the original (isequal) and print the same text again, and encode and
// decode back to an equal value (tlvencode, tlvdecode_bounded). The first
// failure prints the seed, size, type and texts and ends the program with
// status 1. Text round trips of types whose text the compiler warned cannot
// tell some values apart (and of the types that hold them) are counted
// apart instead. The last line is "roundtrip: N values checked, ..." .
#include <algorithm>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/TypeQueries.hpp"
#include "driver/CommandLine.hpp"
#include "driver/Compile.hpp"
#include "emitters/text/TextFormCheck.hpp"
#include "frontend/Checks.hpp"
#include "frontend/Naming.hpp"

namespace kelvarn {
namespace {

// The fixed part of the program: random numbers, integers near their
// limits, strings of any byte, texts of strings, the checks.
const char* const kPrelude = R"(#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "GCfunc.h"
#include "00PrimInt.h"
#include "QLstring.h"

/* A library without integer, string or list fields leaves some of these unused. */
#if defined(__GNUC__)
#define RT_MAYBE_UNUSED __attribute__((unused))
#else
#define RT_MAYBE_UNUSED
#endif
)";

const char* const kSupport = R"(
static struct GC_context *cx;
static unsigned long long rt_rng;
static long rt_budget;   /* nodes still to build in the value being built */
static int rt_max_depth; /* values nest less deep than this */
static int rt_deep;      /* the value is built as deep as its budget allows */
static int rt_hollow;    /* the value ends in values whose fields are all absent */
static unsigned long long rt_seed0;
static long rt_size_now;
static unsigned long rt_values, rt_text_apart, rt_nodes, rt_longest;

static unsigned long long rt_next(void)
{
	rt_rng ^= rt_rng << 13;
	rt_rng ^= rt_rng >> 7;
	rt_rng ^= rt_rng << 17;
	return rt_rng;
}

static unsigned long long rt_below(unsigned long long n) { return n == 0 ? 0 : rt_next() % n; }

/* An integer of `bits` bits, mostly at or near its limits. */
static RT_MAYBE_UNUSED long long rt_signed_of(int bits)
{
	long long max = bits >= 64 ? LLONG_MAX : (1ll << (bits - 1)) - 1, min = -max - 1;
	switch (rt_below(7)) {
	case 0: return min;
	case 1: return max;
	case 2: return 0;
	case 3: return min + 1;
	case 4: return max - 1;
	case 5: return -1;
	default: return (long long)(rt_next() % (unsigned long long)max) * (rt_below(2) ? 1 : -1);
	}
}

static RT_MAYBE_UNUSED unsigned long long rt_unsigned_of(int bits)
{
	unsigned long long max = bits >= 64 ? ULLONG_MAX : (1ull << bits) - 1;
	switch (rt_below(5)) {
	case 0: return max;
	case 1: return 0;
	case 2: return max - 1;
	case 3: return 1;
	default: return rt_next() & max;
	}
}

/* A string of any bytes, now and then NULL (which prints as the empty one). */
static RT_MAYBE_UNUSED struct QLstring *rt_gen_string(void)
{
	char bytes[300];
	unsigned long n, i;

	rt_budget--;
	rt_nodes++;
	if (rt_below(16) == 0)
		return NULL;
	n = rt_below(8) == 0 ? rt_below(300) : rt_below(12);
	for (i = 0; i < n; i++)
		bytes[i] = (char)(rt_below(4) == 0 ? rt_below(256) : 'a' + rt_below(26));
	return QLstring_new_from_chararray(cx, bytes, (SSIZE_T)n);
}

/* How many elements a list gets. */
static RT_MAYBE_UNUSED unsigned long rt_list_length(int depth)
{
	if (rt_budget <= 0 || depth + 1 >= rt_max_depth)
		return 0;
	if (rt_deep)
		return 1 + (unsigned long)rt_below(2);
	if (rt_budget > 16 && rt_below(2) == 0)
		return (unsigned long)(rt_budget / 2) + (unsigned long)rt_below((unsigned long long)rt_budget / 2);
	return rt_below(4) == 0 ? 0 : (unsigned long)rt_below(6);
}

/* Whether a tagged value is to be built, not left absent. */
static RT_MAYBE_UNUSED int rt_build_here(void)
{
	return rt_deep || rt_below(10) != 0;
}

/* A text as a C string (printed texts hold no NUL byte). */
static char *rt_text_of(struct QLstring *s)
{
	SSIZE_T n = QLstring_length(cx, s);
	char *text = malloc((size_t)n + 1);
	QLstring_to_cstring(cx, s, text, n + 1);
	return text;
}

static void rt_failed(const char *type, const char *what, const char *first, const char *second)
{
	printf("roundtrip: seed %llu size %ld type %s: %s\n", rt_seed0, rt_size_now, type, what);
	if (first != NULL)
		printf("text: %.4000s%s\n", first, strlen(first) > 4000 ? " ..." : "");
	if (second != NULL)
		printf("read back: %.4000s%s\n", second, strlen(second) > 4000 ? " ..." : "");
	exit(1);
}

/* A text round trip that did not hold: a failure, or counted apart where
 * the compiler said that the type's text cannot tell some values apart. */
static void rt_text_differs(int told, const char *type, const char *what, const char *first, const char *second)
{
	if (told)
		rt_failed(type, what, first, second);
	rt_text_apart++;
}
)";

class Writer {
 public:
  Writer(const TypeEnv& env, const EmitterEnv& names) : env_(env), names_(names) {
    for (const auto& finding : textform::checkTextForm(env.defs))
      if (!finding.error) untold_.insert(finding.definition);
  }

  void write(std::ostream& out) {
    out << kPrelude;
    for (const auto& d : env_.defs)
      if (isFirst(d)) out << "#include \"" << getFileName(d.type, ".h") << "\"\n";
    out << kSupport << "\n";
    for (const auto& d : env_.defs)
      if (isFirst(d)) out << "static " << getTypeType(d.type) << "rt_gen_" << getTypeName(d) << "(int depth);\n";
    for (const auto& d : env_.defs)
      if (isFirst(d)) generator(out, d);
    for (const auto& d : env_.defs)
      if (isFirst(d)) checker(out, d);
    mainFunction(out);
  }

 private:
  static bool isFirst(const TypeDefSpec& d) { return firstDefinition(d.type) == &d.body; }

  std::string name(TMethodName m, const TypeRef& t, std::vector<std::string> suffix = {}) const {
    return names_.name(FunctionNameParts{m, t, std::move(suffix)});
  }

  // The C expression of a random value of `t` at `depth`.
  std::string valueOf(const TypeRef& t, const std::string& depth) const {
    if (const auto* p = std::get_if<TypePrimInt>(&t)) {
      const std::string bits = p->bits == 0 ? "(int)(sizeof(int) * CHAR_BIT)" : std::to_string(p->bits);
      return "(" + getTypeType(t) + ")" + (p->isSigned ? "rt_signed_of(" : "rt_unsigned_of(") + bits + ")";
    }
    if (std::holds_alternative<TypePrimString>(t)) return "rt_gen_string()";
    return "rt_gen_" + getTypeName(t) + "(" + depth + ")";
  }

  bool nested(const FieldSpec& f) const { return !isPrimitiveType(getType(f)); }

  void generator(std::ostream& out, const TypeDefSpec& d) {
    const std::string type = getTypeName(d);
    out << "\nstatic " << getTypeType(d.type) << "rt_gen_" << type << "(int depth)\n{\n";
    if (const auto* c = std::get_if<TypeDefContainer>(&d.body.base())) {
      out << "\t" << getTypeType(d.type) << "x;\n\tunsigned long n;\n"
          << "\trt_budget--;\n\trt_nodes++;\n"
          << "\tif (rt_below(16) == 0)\n\t\treturn NULL; /* prints as the empty list */\n"
          << "\tx = " << name(TMethodName::TMnew, d.type) << "(cx);\n"
          << "\tfor (n = rt_list_length(depth); n > 0; n--) {\n"
          << "\t\trt_budget--;\n"
          << "\t\t" << name(TMethodName::TMadd, d.type) << "(cx, x, " << valueOf(getType(c->element), "depth + 1")
          << ");\n\t}\n\treturn x;\n}\n";
      return;
    }
    const auto& alternatives = std::get<TypeDefNormal>(d.body.base()).alternatives;
    // Alternatives whose fields nest no value can end a value when its
    // budget or depth is used up.
    std::vector<std::size_t> leaves;
    for (std::size_t i = 0; i < alternatives.size(); ++i) {
      bool leaf = true;
      for (const auto& f : alternatives[i].second) leaf = leaf && !nested(f);
      if (leaf) leaves.push_back(i);
    }
    out << "\tint leaf = rt_budget <= 0 || depth + 1 >= rt_max_depth;\n"
        << "\trt_budget--;\n\trt_nodes++;\n"
        << "\tif (!rt_build_here())\n\t\treturn NULL; /* absent */\n";
    // A hollow value ends in values of any alternative whose fields are all
    // absent.
    out << "\tif (leaf && rt_hollow) {\n\t\tswitch (rt_below(" << alternatives.size() << ")) {\n";
    for (std::size_t i = 0; i < alternatives.size(); ++i)
      out << "\t\tcase " << i << ": return " << construct(d, alternatives[i], true) << ";\n";
    out << "\t\t}\n\t}\n";
    if (leaves.empty())
      out << "\tif (leaf)\n\t\treturn NULL;\n";
    else {
      out << "\tif (leaf) {\n\t\tswitch (rt_below(" << leaves.size() << ")) {\n";
      for (std::size_t k = 0; k < leaves.size(); ++k)
        out << "\t\tcase " << k << ": return " << construct(d, alternatives[leaves[k]]) << ";\n";
      out << "\t\t}\n\t}\n";
    }
    // A deep value goes on through the alternatives that nest values.
    std::vector<std::size_t> inner;
    for (std::size_t i = 0; i < alternatives.size(); ++i)
      if (std::find(leaves.begin(), leaves.end(), i) == leaves.end()) inner.push_back(i);
    if (!inner.empty()) {
      out << "\tif (rt_deep || rt_budget > 100) {\n\t\tswitch (rt_below(" << inner.size() << ")) {\n";
      for (std::size_t k = 0; k < inner.size(); ++k)
        out << "\t\tcase " << k << ": return " << construct(d, alternatives[inner[k]]) << ";\n";
      out << "\t\t}\n\t}\n";
    }
    out << "\tswitch (rt_below(" << alternatives.size() << ")) {\n";
    for (std::size_t i = 0; i < alternatives.size(); ++i)
      out << "\tcase " << i << ": return " << construct(d, alternatives[i]) << ";\n";
    out << "\t}\n\treturn NULL;\n}\n";
  }

  // The call that builds a value of alternative `a`; `hollow` leaves every
  // field that can be absent (tagged, string, list) absent.
  std::string construct(const TypeDefSpec& d, const Alternative& a, bool hollow = false) const {
    std::string call = name(TMethodName::TMnewset, d.type, {getTagName(a.first)}) + "(cx";
    for (const auto& f : a.second)
      call += ", " + (hollow && nested(f) ? std::string("NULL") : valueOf(getType(f), "depth + 1"));
    return call + ")";
  }

  // Whether the text of `d`, or of a type its values hold, cannot tell some
  // values apart.
  bool untold(const TypeDefSpec& d) const {
    std::set<const TypeDefBody*> seen;
    std::vector<const TypeDefBody*> todo{&d.body};
    while (!todo.empty()) {
      const TypeDefBody* b = todo.back();
      todo.pop_back();
      if (!seen.insert(b).second) continue;
      for (const auto& u : untold_)
        if (&u->body == b) return true;
      auto visit = [&](const FieldSpec& f) {
        if (const TypeDefBody* fb = firstDefinition(getType(f))) todo.push_back(fb);
      };
      if (const auto* c = std::get_if<TypeDefContainer>(&b->base()))
        visit(c->element);
      else
        for (const auto& [tag, fields] : std::get<TypeDefNormal>(b->base()).alternatives)
          for (const auto& f : fields) visit(f);
    }
    return false;
  }

  void checker(std::ostream& out, const TypeDefSpec& d) {
    const std::string type = getTypeName(d);
    const std::string ctype = getTypeType(d.type);
    out << "\nstatic void rt_check_" << type << "(" << ctype << "x)\n{\n"
        << "\tconst int told = " << (untold(d) ? 0 : 1) << ";\n"
        << "\t" << ctype << "back = NULL;\n"
        << "\tchar *first = rt_text_of(" << name(TMethodName::TMshow, d.type) << "(cx, x)), *second, *bytes;\n"
        << "\tconst char *r = " << name(TMethodName::TMread, d.type) << "(cx, first, &back, NULL);\n"
        << "\tunsigned int length = 0;\n"
        << "\tstruct QLstring *record;\n"
        << "\tchar where[64];\n"
        << "\trt_values++;\n"
        << "\tif (strlen(first) > rt_longest)\n\t\trt_longest = strlen(first);\n"
        << "\tif (r != NULL) {\n"
        << "\t\tsprintf(where, \"reading failed at offset %ld\", (long)(r - first));\n"
        << "\t\trt_text_differs(told, \"" << type << "\", where, first, NULL);\n"
        << "\t} else if (!" << name(TMethodName::TMisequal, d.type) << "(cx, x, back)) {\n"
        << "\t\tsecond = rt_text_of(" << name(TMethodName::TMshow, d.type) << "(cx, back));\n"
        << "\t\trt_text_differs(told, \"" << type << "\", \"the text reads back as another value\", first, second);\n"
        << "\t\tfree(second);\n"
        << "\t} else {\n"
        << "\t\tsecond = rt_text_of(" << name(TMethodName::TMshow, d.type) << "(cx, back));\n"
        << "\t\tif (strcmp(first, second) != 0)\n"
        << "\t\t\trt_failed(\"" << type << "\", \"the value read back prints another text\", first, second);\n"
        << "\t\tfree(second);\n"
        << "\t}\n"
        << "\trecord = " << name(TMethodName::TMtlvencode, d.type) << "(cx, x, &length);\n"
        << "\tbytes = malloc(length + 1u);\n"
        << "\tQLstring_to_chararray(cx, record, bytes, (SSIZE_T)length);\n"
        << "\tback = NULL;\n"
        << "\tif (" << name(TMethodName::TMtlvdecode, d.type, {"bounded"})
        << "(cx, bytes, length, &back) != length || !" << name(TMethodName::TMisequal, d.type) << "(cx, x, back))\n"
        << "\t\trt_failed(\"" << type
        << "\", \"the TLV record does not decode back to an equal value\", first, NULL);\n"
        << "\tfree(bytes);\n\tfree(first);\n}\n";
  }

  void mainFunction(std::ostream& out) {
    out << R"(
/* Builds and checks values of `type` of about `size` nodes, `count` times. */
#define RT_VALUES(type, size, count)                                                    \
	do {                                                                         \
		long k_;                                                             \
		for (k_ = 0; k_ < (count); k_++) {                                   \
			rt_rng = rt_seed0 * 0x9E3779B97F4A7C15ull + (unsigned long long)(size) * 1000003ull + \
			      (unsigned long long)k_ * 7919ull + (unsigned long long)rt_type_index + 1ull; \
			rt_budget = (size);                                             \
			rt_deep = rt_below(4) == 0;                                        \
			rt_hollow = !rt_deep && rt_below(3) == 0;                          \
			rt_max_depth = rt_deep ? TLV_DECODE_MAX_DEPTH : rt_hollow ? 1 + (int)rt_below(4) : 3 + (int)rt_below(30); \
			rt_check_##type(rt_gen_##type(0));                                 \
			GC_do_major(cx);                                             \
		}                                                                    \
	} while (0)

int main(int argc, char **argv)
{
	long size = argc > 2 ? atol(argv[2]) : 1000, scale = argc > 3 ? atol(argv[3]) : 1;
	unsigned long long rt_type_index;

	rt_seed0 = argc > 1 ? strtoull(argv[1], NULL, 10) : 1;
	cx = GC_CONTEXT_NEW();
	for (rt_size_now = 1;; rt_size_now *= 10) {
		long count = scale * (rt_size_now < 10 ? 100 : rt_size_now < 1000 ? 20 : rt_size_now < 100000 ? 3 : 1);
		if (rt_size_now > size)
			rt_size_now = size;
		rt_type_index = 0;
)";
    for (const auto& d : env_.defs)
      if (isFirst(d)) out << "\t\tRT_VALUES(" << getTypeName(d) << ", rt_size_now, count);\n\t\trt_type_index++;\n";
    out << R"(		if (rt_size_now >= size)
			break;
	}
	printf("roundtrip: %lu values checked (%lu nodes, texts up to %lu bytes), %lu text round trips counted apart\n",
	       rt_values, rt_nodes, rt_longest, rt_text_apart);
	return 0;
}
)";
  }

  const TypeEnv& env_;
  const EmitterEnv& names_;
  std::set<const TypeDefSpec*> untold_;
};

}  // namespace
}  // namespace kelvarn

int main(int argc, char** argv) {
  using namespace kelvarn;
  const CommandLine cl = parseCommandLines(std::vector<std::string>(argv + 1, argv + argc));
  if (!cl.errors.empty() || cl.files.empty()) {
    for (const auto& msg : cl.errors) std::cerr << "kelvarn_roundtrip: " << msg;
    std::cerr << "usage: kelvarn_roundtrip [kelvarn options] definitions.kv... > roundtrip.c\n";
    return 2;
  }
  try {
    std::vector<Stmt> stmts;
    for (const auto& file : cl.files) {
      auto more = processFile(file, std::cerr);
      stmts.insert(stmts.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    const auto [emitterEnv, rules] = extractNamings(cl.options.optWeakNaming, stmts);
    const auto env = buildTypeEnv(rules, checkDefinitions(std::move(stmts), std::cerr));
    std::cout << "/* Written by kelvarn_roundtrip: random values of every type, printed and read back, encoded and "
                 "decoded back. */\n";
    Writer(*env, emitterEnv).write(std::cout);
  } catch (const std::exception& e) {
    std::cerr << "kelvarn_roundtrip: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
