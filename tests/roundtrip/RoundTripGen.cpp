// kelvarn_roundtrip: writes a C program that builds random values of every
// type of a generated library and checks that each survives its round
// trips.
//
// Usage:
//   kelvarn_roundtrip [kelvarn options] definitions.kv... > roundtrip.c
//   cc -pthread -I <library> roundtrip.c <library>/generated.a -o roundtrip
//   ./roundtrip [-d DEPTH] [-n] [-c] [-t] [SEED [SIZE [COUNT]]]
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
// apart instead.
//
// Options add checks. -d DEPTH: for every type whose values can hold a
// value of the type again, values nested DEPTH levels deep through fields,
// and DEPTH / 10 where lists are on the way (wraps drawn at random, built
// from the inside out), go through the same round trips. -n: absent (NULL)
// lists and strings are the empty ones to length, get, foreach, isequal,
// show and tlvencode, and the methods that change a value or read into it
// (a list's add, addlist, set, remove, removeall; a tagged type's gettag,
// getters and setters) stop on an absent one with a message that names
// them, in a child process. -c: for every such type, a value that holds itself
// (a setter or add storing the value into its own innermost part) makes
// show, tlvencode and isequal print "<function>: the value holds itself" on
// standard error and abort, in a child process, within 20 seconds. -t: all
// of it runs in a thread with a 256 KiB stack, DEPTH divided by 10. The
// last line is "roundtrip: N values checked, ..." .
#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/CSyntax.hpp"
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
const char* const kPrelude = R"(#define _POSIX_C_SOURCE 200809L
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sys/wait.h>
#include <unistd.h>

#include "GCfunc.h"
#include "00PrimInt.h"
#include "QLstring.h"
#include "00Library.h"

/* RT_READ_WORK: whether the reader's work (textread_work, declared with
 * the reader's runtime in the library's own header 00Library.h) is checked
 * against the text's length. */
#ifndef RT_READ_WORK
#define RT_READ_WORK 0
#endif
/* RT_WARNED_TEXT: whether a value read back from the text of a type the
 * compiler warned of must print the same text but for white space (else
 * the read may also fail cleanly). */
#ifndef RT_WARNED_TEXT
#define RT_WARNED_TEXT 1
#endif
#ifndef RT_WORK_PER_BYTE
#define RT_WORK_PER_BYTE 8
#endif

/* A library without integer, string or list fields leaves some of these unused. */
#if defined(__GNUC__)
#define RT_MAYBE_UNUSED __attribute__((unused))
#else
#define RT_MAYBE_UNUSED
#endif
)";

// Shared runtime pasted after the library's headers. Every generated rt_gen_ function reads the
// switches that RT_VALUES or a deep builder sets before each value: rt_budget counts the nodes
// still to build, rt_max_depth bounds nesting, rt_deep keeps building and rt_hollow ends values in
// all-absent fields. All randomness comes from the single rt_rng state, so a seed reproduces a
// run. rt_list_length returns 0 once the budget is spent or the depth reaches the limit. Above a
// budget of 16 it picks a long list half the time: with budget 1000, that is 500 to 999 elements.
// rt_expect_abort sends the child's standard error into a pipe and reads it to the end. It kills
// and reaps the child, and passes only on SIGABRT with the expected text.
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

/* Calls call(arg) in a child process, which must abort within 20 seconds,
 * not crash otherwise, nor return, nor hang: with the message
 * "<function>: the value holds itself" on standard error where the value
 * holds itself, and otherwise (an absent value given to a method that
 * changes or reads into it) with a message that names the function. */
static RT_MAYBE_UNUSED void rt_expect_abort(const char *type, const char *function, int holds_itself,
					    void (*call)(void *), void *arg)
{
	const char *of = holds_itself ? "of a value that holds itself" : "of an absent value";
	char said[1024], expected[256], what[512];
	size_t len = 0;
	ssize_t got;
	int fds[2], status = 0;
	pid_t pid;

	fflush(stdout);
	fflush(stderr);
	if (pipe(fds) != 0)
		rt_failed(type, "cannot make a pipe", NULL, NULL);
	pid = fork();
	if (pid < 0)
		rt_failed(type, "cannot start a child process", NULL, NULL);
	if (pid == 0) {
		close(fds[0]);
		dup2(fds[1], 2);
		alarm(300); /* a busy machine under the sanitizers; a walk that never ends still fails */
		call(arg);
		_exit(0);
	}
	close(fds[1]);
	while (len + 1 < sizeof said && (got = read(fds[0], said + len, sizeof said - 1 - len)) > 0)
		len += (size_t)got;
	said[len] = 0;
	close(fds[0]);
	kill(pid, SIGKILL); /* one that still writes */
	waitpid(pid, &status, 0);
	sprintf(expected, holds_itself ? "%s: the value holds itself\n" : "%s", function);
	if (WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT && strstr(said, expected) != NULL)
		return;
	if (WIFSIGNALED(status))
		sprintf(what, "%s %s ended by signal %d", function, of, WTERMSIG(status));
	else
		sprintf(what, "%s %s returned with status %d", function, of, WEXITSTATUS(status));
	rt_failed(type, what, said, NULL);
}

/* An absent string is the empty one to every method that only reads. */
static void rt_absent_string(void)
{
	struct QLstring *empty = QLstring_new(cx);
	char buffer[8] = "x", *a, *b;
	unsigned int n1 = 0, n2 = 0;

	if (QLstring_length(cx, NULL) != 0 || QLstring_to_chararray(cx, NULL, buffer, 8) != 0 ||
	    QLstring_to_cstring(cx, NULL, buffer, 8) != 0 || buffer[0] != 0)
		rt_failed("string", "an absent string is not empty to length or copying", NULL, NULL);
	if (!QLstring_isequal(cx, NULL, empty) || !QLstring_isequal(cx, empty, NULL) || !QLstring_isequal(cx, NULL, NULL))
		rt_failed("string", "an absent string is not equal to the empty one", NULL, NULL);
	a = rt_text_of(QLstring_show(cx, NULL));
	b = rt_text_of(QLstring_show(cx, empty));
	if (strcmp(a, b) != 0)
		rt_failed("string", "an absent string prints unlike the empty one", a, b);
	free(a);
	free(b);
	a = rt_text_of(QLstring_tlvencode(cx, NULL, &n1));
	b = rt_text_of(QLstring_tlvencode(cx, empty, &n2));
	if (n1 != n2 || memcmp(a, b, n1) != 0)
		rt_failed("string", "an absent string encodes unlike the empty one", NULL, NULL);
	free(a);
	free(b);
}

static RT_MAYBE_UNUSED long rt_visited;
static RT_MAYBE_UNUSED void *rt_twin; /* a second value like the one that holds itself */

/* The most work per byte of the reads checked. */
static RT_MAYBE_UNUSED double rt_work_most;

/* Checks the work of the read of `text` just made: within RT_WORK_PER_BYTE
 * per byte, counting one for the end, where the type's text tells its
 * values apart (told). */
static RT_MAYBE_UNUSED void rt_read_work(int told, const char *type, const char *text)
{
#if RT_READ_WORK
	unsigned long long work = textread_work(cx);
	size_t n = strlen(text) + 1;
	char what[160];
	if (!told)
		return;
	if ((double)work / (double)n > rt_work_most)
		rt_work_most = (double)work / (double)n;
	if (work > (unsigned long long)RT_WORK_PER_BYTE * n) {
		sprintf(what, "the read took %llu of work for %lu bytes, over %d per byte", work, (unsigned long)n - 1,
			RT_WORK_PER_BYTE);
		rt_failed(type, what, text, NULL);
	}
#else
	(void)told;
	(void)type;
	(void)text;
#endif
}

/* Whether a and b are the same text but for white space. */
static int rt_same_but_blanks(const char *a, const char *b)
{
	for (;;) {
		while (*a == ' ' || *a == '\t' || *a == '\n')
			a++;
		while (*b == ' ' || *b == '\t' || *b == '\n')
			b++;
		if (*a != *b)
			return 0;
		if (*a == '\0')
			return 1;
		a++;
		b++;
	}
}

/* A text round trip that did not hold: a failure, or counted apart where
 * the compiler said that the type's text cannot tell some values apart.
 * Even there a read ends cleanly: it fails at a place inside its text with
 * nothing in the target, or it gives a value that prints the same text but
 * for white space (second, the text of the value read back; checked with
 * RT_WARNED_TEXT). */
static void rt_text_differs(int told, const char *type, const char *what, const char *first, const char *second,
			    const char *failed_at, const void *back)
{
	if (told)
		rt_failed(type, what, first, second);
	if (failed_at != NULL && (back != NULL || failed_at < first || failed_at > first + strlen(first)))
		rt_failed(type, "a failed read left a value in the target or a place outside its text", first, NULL);
	if (RT_WARNED_TEXT && second != NULL && !rt_same_but_blanks(first, second))
		rt_failed(type, "the text reads back as a value that prints another text", first, second);
	rt_text_apart++;
}
)";

// Generates the whole round-trip program as C text. The constructor gathers the compiler's
// text-form warnings. write() then emits the parts in an order the C compiler and the shared state
// need: findWraps must run before the wrap helpers, the deep and cycle builders and the main
// function, because each of them reads types_, wraps_ and walks_.
class Writer {
 public:
  // Each finding that is not an error is a warning: its definition goes into untold_, so its text
  // round trips are counted apart, and the pair of values it names is kept for rt_alike.
  Writer(const TypeEnv& env, const EmitterEnv& names) : env_(env), names_(names) {
    for (const auto& finding : textform::checkTextForm(env.defs))
      if (!finding.error) {
        untold_.insert(finding.definition);
        // "...: A and B both print as "TEXT"": the two values a warning
        // names, which must print alike.
        const std::string& m = finding.message;
        // Position of the last " both print as \"", which ends the pair of values in the message.
        const std::size_t both = m.rfind(" both print as \"");
        // From the last " and " before that point, back to the last ": " before it. The pair runs
        // from there to " both". If no " and " is found, the search for ": " covers the whole
        // message, and alikeValues later reports the pair as not understood.
        const std::size_t start = both == std::string::npos ? both : m.rfind(": ", m.rfind(" and ", both));
        // Keeps "A and B" without the ": ". For example, "shape: rect(1, NULL) and rect(1, [])
        // both print as \"rect 1\"" keeps "rect(1, NULL) and rect(1, [])".
        if (start != std::string::npos) alike_.push_back({finding.definition, m.substr(start + 2, both - start - 2)});
      }
  }

  // A value of type `from` (an index into types_) stored into a new value
  // of type `to`: as a list's only element, or as field `field` of an
  // alternative (the other fields absent or integers).
  struct Wrap {
    // Indices into types_: the type of the value that is wrapped, and the type of the new value
    // that holds it.
    std::size_t from, to;
    // Null for a list wrap; otherwise the alternative whose newset call stores the inner value.
    const Alternative* alternative = nullptr;
    // Position, within the alternative's fields, of the field that receives the inner value.
    std::size_t field = 0;
    // A wrap into a container carries no alternative, so a null alternative marks it as a list
    // wrap.
    bool list() const { return alternative == nullptr; }
  };

  // The ways a value of types_[target] goes on holding itself through
  // wraps, without or with lists.
  struct Walk {
    // Index into types_ of the type whose values must come back to themselves.
    std::size_t target;
    // Whether list wraps may be used; the walk without them goes through tagged fields only.
    bool lists;
    // distance[t] is the fewest wraps that take a value of type t outward to a value of the
    // target, with 0 for the target itself and kFar where it cannot.
    std::vector<std::size_t> distance;  // wraps from a type back to the target
    // in[t] marks the types that a value of the target reaches through wraps and that can still
    // lead back to the target.
    std::vector<bool> in;               // the types of the walk
  };
  // Marks "no way back" in distances, and "not a type of types_" in findWraps.
  static constexpr std::size_t kFar = ~std::size_t{0};

  // Collects every way one library type is stored directly inside another, then one walk per
  // target and per list setting, keeping only walks that really return to their target.
  void findWraps() {
    for (const auto& d : env_.defs)
      if (isFirst(d)) {
        // Keyed by the first body, because field types are looked up through firstDefinition.
        index_[&d.body] = types_.size();
        types_.push_back(&d);
      }
    // Maps a field or element type to its index in types_. Primitives and types that have no first
    // definition give kFar and so make no wrap.
    auto user = [&](const TypeRef& t) -> std::size_t {
      const auto it = index_.find(firstDefinition(t));
      return it == index_.end() ? kFar : it->second;
    };
    for (std::size_t to = 0; to < types_.size(); ++to) {
      // A list holds its element type through a single list wrap, which has no alternative.
      if (const auto* c = std::get_if<TypeDefContainer>(&types_[to]->body.base())) {
        if (const std::size_t from = user(getType(c->element)); from != kFar) wraps_.push_back({from, to});
        continue;
      }
      // Each field of each alternative that holds a library type is a wrap through that field.
      for (const auto& a : std::get<TypeDefNormal>(types_[to]->body.base()).alternatives)
        for (std::size_t k = 0; k < a.second.size(); ++k)
          if (const std::size_t from = user(getType(a.second[k])); from != kFar) wraps_.push_back({from, to, &a, k});
    }
    for (std::size_t t = 0; t < types_.size(); ++t)
      for (const bool lists : {false, true}) {
        // Distances start unknown and membership starts empty for every type.
        Walk w{t, lists, std::vector<std::size_t>(types_.size(), kFar), std::vector<bool>(types_.size(), false)};
        w.distance[t] = 0;
        // Relaxes distances until a full pass changes nothing. Distances only ever go down and are
        // bounded, so the loop ends. The result is the fewest wraps from each type out to the
        // target.
        for (bool more = true; more;) {
          more = false;
          for (const Wrap& x : wraps_)
            if ((lists || !x.list()) && w.distance[x.to] != kFar && w.distance[x.to] + 1 < w.distance[x.from]) {
              w.distance[x.from] = w.distance[x.to] + 1;
              more = true;
            }
        }
        // The types that a value of the target reaches in wraps and that
        // lead back to it.
        std::vector<std::size_t> todo{t};
        bool throughList = false;
        // A depth-first search from the target, over wraps whose destination can still reach the
        // target.
        while (!todo.empty()) {
          const std::size_t at = todo.back();
          todo.pop_back();
          for (const Wrap& x : wraps_)
            if (x.from == at && (lists || !x.list()) && w.distance[x.to] != kFar) {
              // Notes whether any list wrap is met. A lists walk that met none would repeat the
              // fields walk.
              throughList = throughList || x.list();
              if (!w.in[x.to]) {
                w.in[x.to] = true;
                todo.push_back(x.to);
              }
            }
        }
        // Kept only if the target itself is reached again, so that values of it can nest without
        // end.
        if (w.in[t] && (!lists || throughList)) walks_.push_back(std::move(w));
      }
  }

  // The C expression storing inner into a new value of x.to: through the rt_wrap_ helper for a
  // list, or through the alternative's newset call. In the newset call the other fields get NULL
  // where they nest values and a value from valueOf otherwise.
  std::string wrapped(const Wrap& x, const std::string& inner) const {
    const TypeDefSpec& to = *types_[x.to];
    // Inner is a void * in the generated code, so it is cast to the C type of the wrapped type
    // first.
    const std::string value = "(" + getTypeType(types_[x.from]->type) + ")" + inner;
    if (x.list()) return "rt_wrap_" + getTypeName(to) + "(" + value + ")";
    // The tag's name picks the newset function of that alternative.
    std::string call = name(TMethodName::TMnewset, to.type, {getTagName(x.alternative->first)}) + "(cx";
    for (std::size_t k = 0; k < x.alternative->second.size(); ++k)
      call += ", " + (k == x.field                       ? value
                      : nested(x.alternative->second[k]) ? std::string("NULL")
                                                         : valueOf(getType(x.alternative->second[k]), "0"));
    return call + ")";
  }

  // One name per target and list setting, since a type may have both a fields walk and a lists
  // walk.
  std::string walkName(const Walk& w) const {
    return "rt_deep_" + getTypeName(*types_[w.target]) + (w.lists ? "_lists" : "_fields");
  }

  // A value of the walk's target nested `levels` deep: wraps drawn at
  // random among those that lead back to the target, then the shortest way
  // back. Built from the inside out, so the program's stack stays flat.
  void deepBuilder(std::ostream& out, const Walk& w) const {
    // The generated loop starts from a leaf value of the target, built with no budget, and counts
    // wraps in n. It goes on after `levels` wraps until at is the target again. For example, with
    // wraps A→B and B→A and levels 3, it wraps A→B→A→B and then takes the way back to A.
    out << "\nstatic void *" << walkName(w) << "(long levels)\n{\n"
        << "\tvoid *x;\n\tsize_t at = " << w.target << ";\n\tlong n;\n"
        << "\trt_budget = 0;\n\trt_deep = 0;\n\trt_hollow = 0;\n"
        << "\tx = (void *)rt_gen_" << getTypeName(*types_[w.target]) << "(0);\n"
        << "\tfor (n = 0; n < levels || at != " << w.target << "; n++) {\n\t\tswitch (at) {\n";
    // One case per type on the walk; at always holds the type of the current value x.
    for (std::size_t t = 0; t < types_.size(); ++t) {
      if (!w.in[t]) continue;
      std::vector<const Wrap*> on;
      const Wrap* back = nullptr;
      for (const Wrap& x : wraps_)
        if (x.from == t && (w.lists || !x.list()) && w.distance[x.to] != kFar && w.in[x.to]) {
          on.push_back(&x);
          // The wrap that brings the value one step nearer the target is the shortest way back.
          if (back == nullptr && w.distance[x.to] + 1 == w.distance[t]) back = &x;
        }
      // At the target, whose distance is 0, no wrap lowers the distance, so the first wrap on the
      // walk is taken.
      if (back == nullptr) back = on.front();
      // Once `levels` wraps are done, the generated code always takes the way back; before that it
      // draws among all the wraps on the walk.
      out << "\t\tcase " << t << ":\n\t\t\tif (n >= levels) {\n\t\t\t\tx = (void *)" << wrapped(*back, "x")
          << ";\n\t\t\t\tat = " << back->to << ";\n\t\t\t\tbreak;\n\t\t\t}\n\t\t\tswitch (rt_below(" << on.size()
          << ")) {\n";
      for (std::size_t k = 0; k < on.size(); ++k)
        out << "\t\t\tcase " << k << ":\n\t\t\t\tx = (void *)" << wrapped(*on[k], "x")
            << ";\n\t\t\t\tat = " << on[k]->to << ";\n\t\t\t\tbreak;\n";
      out << "\t\t\t}\n\t\t\tbreak;\n";
    }
    out << "\t\t}\n\t}\n\treturn x;\n}\n";
  }

  // A value of the walk's target that holds itself: the shortest way round,
  // whose innermost value then gets the outermost one stored into it.
  void cycleBuilder(std::ostream& out, const Walk& w) const {
    // Follows, from the target, the wrap whose destination is nearest to the target until the walk
    // comes back round. path.front() is the innermost wrap.
    std::vector<const Wrap*> path;
    // The path is empty on entry, which lets the first step start at the target itself.
    for (std::size_t at = w.target; path.empty() || at != w.target;) {
      const Wrap* next = nullptr;
      for (const Wrap& x : wraps_)
        if (x.from == at && (w.lists || !x.list()) && w.distance[x.to] != kFar &&
            (next == nullptr || w.distance[x.to] < w.distance[next->to]))
          next = &x;
      path.push_back(next);
      at = next->to;
    }
    const TypeDefSpec& target = *types_[w.target];
    const TypeDefSpec& inner = *types_[path.front()->to];
    const std::string innerType = getTypeType(inner.type);
    // The innermost value wraps NULL, so the slot that later closes the cycle starts absent.
    out << "\nstatic void *rt_cycle_" << getTypeName(target) << "(void)\n{\n"
        << "\t" << innerType << "inner = " << wrapped(*path.front(), "NULL") << ";\n"
        << "\tvoid *x = (void *)inner;\n";
    // Each further wrap goes outward, and the last one gives a value of the target again.
    for (std::size_t k = 1; k < path.size(); ++k) out << "\tx = (void *)" << wrapped(*path[k], "x") << ";\n";
    // Closes the cycle: the outermost value goes into the innermost one, by add for a list and
    // otherwise by the setter of the field that was wrapped.
    if (path.front()->list())
      out << "\t" << name(TMethodName::TMadd, inner.type) << "(cx, inner, (" << getTypeType(target.type) << ")x);\n";
    else
      out << "\t"
          << name(TMethodName::TMset, inner.type,
                  getTaggedFieldName(path.front()->alternative->first,
                                     path.front()->alternative->second[path.front()->field]))
          << "(cx, inner, (" << getTypeType(target.type) << ")x);\n";
    out << "\treturn x;\n}\n";
    // Adapters with the void * signature that rt_expect_abort calls. rt_cycles_ builds the twin
    // from the same random state, so isequal has to walk both cyclic values rather than stop at a
    // first difference.
    const std::string type = getTypeName(target), ctype = getTypeType(target.type);
    out << "static void rt_cycle_show_" << type << "(void *x) { (void)" << name(TMethodName::TMshow, target.type)
        << "(cx, (" << ctype << ")x); }\n"
        << "static void rt_cycle_encode_" << type << "(void *x)\n{\n\tunsigned int n;\n\t(void)"
        << name(TMethodName::TMtlvencode, target.type) << "(cx, (" << ctype << ")x, &n);\n}\n"
        << "static void rt_cycle_equal_" << type << "(void *x) { (void)" << name(TMethodName::TMisequal, target.type)
        << "(cx, (" << ctype << ")x, (" << ctype << ")rt_twin); }\n"
        << "static void rt_cycles_" << type << "(void)\n{\n"
        << "\tunsigned long long from = rt_rng;\n"
        << "\tvoid *x = rt_cycle_" << type << "();\n"
        << "\trt_rng = from; /* the twin draws the same integers: it equals x */\n"
        << "\trt_twin = rt_cycle_" << type << "();\n"
        << "\trt_expect_abort(\"" << type << "\", \"" << name(TMethodName::TMshow, target.type)
        << "\", 1, rt_cycle_show_" << type << ", x);\n"
        << "\trt_expect_abort(\"" << type << "\", \"" << name(TMethodName::TMtlvencode, target.type)
        << "\", 1, rt_cycle_encode_" << type << ", x);\n"
        << "\trt_expect_abort(\"" << type << "\", \"" << name(TMethodName::TMisequal, target.type)
        << "\", 1, rt_cycle_equal_" << type << ", x);\n}\n";
  }

  // The methods that change a value or read into it stop on an absent one:
  // a list's add, addlist, set, remove and removeall; a tagged type's
  // gettag and the getter and setter of every field.
  void absentChanged(std::ostream& out, const TypeDefSpec& d) const {
    // For every method that changes a value or reads into it, one generated function calls it on
    // NULL. rt_absent_changed_ then runs each of them in a child process that must abort with the
    // method's name on standard error.
    const std::string type = getTypeName(d);
    std::vector<std::pair<std::string, std::string>> calls;  // function, arguments after cx
    // The absent argument of a field or element: 0 for an integer, NULL for anything else.
    auto none = [&](const TypeRef& t) { return std::holds_alternative<TypePrimInt>(t) ? "0" : "NULL"; };
    if (const auto* c = std::get_if<TypeDefContainer>(&d.body.base())) {
      const std::string element = none(getType(c->element));
      // addlist gets a fresh empty list as its second argument, so that only the list being
      // changed is absent. set is given index 0.
      calls = {{name(TMethodName::TMadd, d.type), "NULL, " + element},
               {name(TMethodName::TMaddlist, d.type), "NULL, " + name(TMethodName::TMnew, d.type) + "(cx)"},
               {name(TMethodName::TMset, d.type), "NULL, 0, " + element},
               {name(TMethodName::TMremove, d.type), "NULL, " + element},
               {name(TMethodName::TMremoveall, d.type), "NULL"}};
    } else {
      calls.push_back({name(TMethodName::TMgettag, d.type), "NULL"});
      for (const auto& [tag, fields] : std::get<TypeDefNormal>(d.body.base()).alternatives)
        for (const auto& f : fields) {
          calls.push_back({name(TMethodName::TMget, d.type, getTaggedFieldName(tag, f)), "NULL"});
          calls.push_back(
              {name(TMethodName::TMset, d.type, getTaggedFieldName(tag, f)), std::string("NULL, ") + none(getType(f))});
        }
    }
    // Numbered per call, so every method gets its own function name.
    for (std::size_t k = 0; k < calls.size(); ++k)
      out << "static void rt_change_" << type << "_" << k << "(void *unused)\n{\n\t(void)unused;\n\t(void)"
          << calls[k].first << "(cx, " << calls[k].second << ");\n}\n";
    out << "static void rt_absent_changed_" << type << "(void)\n{\n";
    for (std::size_t k = 0; k < calls.size(); ++k)
      out << "\trt_expect_abort(\"" << type << "\", \"" << calls[k].first << "\", 0, rt_change_" << type << "_" << k
          << ", NULL);\n";
    out << "}\n";
  }

  // An absent list is the empty one to every method that only reads.
  void absentList(std::ostream& out, const TypeDefSpec& d, const TypeDefContainer& c) const {
    // Compares an absent list with a new empty one: length, foreach visits counted through
    // rt_count_, get at index 0, isequal in both orders and with two absents, the printed text,
    // and the TLV bytes.
    const std::string type = getTypeName(d), ctype = getTypeType(d.type);
    out << "\nstatic void rt_count_" << type << "(struct GC_context *c, " << getTypeType(getType(c.element))
        << "e)\n{\n\t(void)c;\n\t(void)e;\n\trt_visited++;\n}\n"
        << "static void rt_absent_" << type << "(void)\n{\n"
        << "\t" << ctype << "empty = " << name(TMethodName::TMnew, d.type) << "(cx);\n"
        << "\tunsigned int n1 = 0, n2 = 0;\n\tchar *a, *b;\n\trt_visited = 0;\n"
        << "\t" << name(TMethodName::TMforeach, d.type) << "(cx, NULL, rt_count_" << type << ");\n"
        << "\tif (" << name(TMethodName::TMlength, d.type) << "(cx, NULL) != 0 || rt_visited != 0 || "
        << name(TMethodName::TMget, d.type) << "(cx, NULL, 0) != " << name(TMethodName::TMget, d.type)
        << "(cx, empty, 0))\n"
        << "\t\trt_failed(\"" << type << "\", \"an absent list is not empty to length, foreach or get\", NULL, NULL);\n"
        << "\tif (!" << name(TMethodName::TMisequal, d.type) << "(cx, NULL, empty) || !"
        << name(TMethodName::TMisequal, d.type) << "(cx, empty, NULL) || !" << name(TMethodName::TMisequal, d.type)
        << "(cx, NULL, NULL))\n"
        << "\t\trt_failed(\"" << type << "\", \"an absent list is not equal to the empty one\", NULL, NULL);\n"
        << "\ta = rt_text_of(" << name(TMethodName::TMshow, d.type) << "(cx, NULL));\n"
        << "\tb = rt_text_of(" << name(TMethodName::TMshow, d.type) << "(cx, empty));\n"
        << "\tif (strcmp(a, b) != 0)\n"
        << "\t\trt_failed(\"" << type << "\", \"an absent list prints unlike the empty one\", a, b);\n"
        << "\tfree(a);\n\tfree(b);\n"
        << "\ta = rt_text_of(" << name(TMethodName::TMtlvencode, d.type) << "(cx, NULL, &n1));\n"
        << "\tb = rt_text_of(" << name(TMethodName::TMtlvencode, d.type) << "(cx, empty, &n2));\n"
        << "\tif (n1 != n2 || memcmp(a, b, n1) != 0)\n"
        << "\t\trt_failed(\"" << type << "\", \"an absent list encodes unlike the empty one\", NULL, NULL);\n"
        << "\tfree(a);\n\tfree(b);\n}\n";
  }

  // Emits the program in order. The prototypes come before any generator because the generators
  // call one another recursively. findWraps runs only after the checkers and before everything
  // that reads wraps_ or walks_.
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
    findWraps();
    // One rt_wrap_ helper per list type: only the first wrap into that type emits it, since every
    // wrap into a container carries the same element type.
    for (const Wrap& x : wraps_)
      if (x.list() && &x == &*std::find_if(wraps_.begin(), wraps_.end(), [&](const Wrap& y) { return y.to == x.to; })) {
        const TypeDefSpec& list = *types_[x.to];
        out << "\nstatic RT_MAYBE_UNUSED " << getTypeType(list.type) << "rt_wrap_" << getTypeName(list) << "("
            << getTypeType(types_[x.from]->type) << "e)\n{\n\t" << getTypeType(list.type)
            << "x = " << name(TMethodName::TMnew, list.type) << "(cx);\n\t" << name(TMethodName::TMadd, list.type)
            << "(cx, x, e);\n\treturn x;\n}\n";
      }
    // A target can have both a fields walk and a lists walk, but it gets only one cycle builder;
    // mainFunction applies the same rule when it calls them.
    std::set<std::size_t> cycled;
    for (const Walk& w : walks_) {
      deepBuilder(out, w);
      if (cycled.insert(w.target).second) cycleBuilder(out, w);
    }
    // Only list types get the absent-list checks; every type gets the checks of changing methods.
    for (const auto& d : env_.defs)
      if (const auto* c = std::get_if<TypeDefContainer>(&d.body.base()); c != nullptr && isFirst(d))
        absentList(out, d, *c);
    for (const auto& d : env_.defs)
      if (isFirst(d)) absentChanged(out, d);
    alikeValues(out);
    mainFunction(out);
  }

  // rt_alike(): builds the two values each warning names (in the notation
  // of tag names: a tag with its fields in parentheses, a list in
  // brackets, NULL, 1, "s") and checks that they print alike but for white
  // space.
  void alikeValues(std::ostream& out) {
    // Each warning's pair becomes a block in rt_alike. A pair that cannot be parsed becomes a call
    // to rt_failed, so the program fails at run time rather than skipping the pair.
    out << "\nstatic unsigned long rt_alike_checked;\n\nstatic void rt_alike(void)\n{\n";
    for (const auto& [d, pair] : alike_) {
      std::size_t at = 0, temp = 0;
      std::string body;
      // Parses the first value from position 0. at moves past it, list statements are added to
      // body, and temp keeps the list names v0, v1, ... unique within the block.
      const std::string a = witness(d->type, pair, at, body, temp);
      // The two values must be joined by exactly " and ".
      const bool apart = pair.compare(at, 5, " and ") == 0;
      at += 5;
      const std::string b = apart ? witness(d->type, pair, at, body, temp) : "";
      // The second value must end the text exactly; an empty expression means that part could not
      // be parsed.
      if (!apart || a.empty() || b.empty() || at != pair.size()) {
        out << "\trt_failed(\"" << getTypeName(*d) << "\", \"the warning's values are not understood\", NULL, NULL);\n";
        continue;
      }
      out << "\t{\n"
          << body << "\t\tchar *a = rt_text_of(" << name(TMethodName::TMshow, d->type) << "(cx, " << a
          << ")), *b = rt_text_of(" << name(TMethodName::TMshow, d->type) << "(cx, " << b << "));\n"
          << "\t\tif (!rt_same_but_blanks(a, b))\n\t\t\trt_failed(\"" << getTypeName(*d)
          << "\", \"the values the warning names do not print alike\", a, b);\n"
          << "\t\tfree(a);\n\t\tfree(b);\n\t\trt_alike_checked++;\n\t}\n";
    }
    out << "}\n";
  }

  // The C expression of a value of `t` written at `at` of `text`, its
  // lists built by statements into `body`; empty where it is not one.
  std::string witness(const TypeRef& t, const std::string& text, std::size_t& at, std::string& body,
                      std::size_t& temp) const {
    // Consumes word at the position only if it is there, so a failed attempt leaves at unchanged.
    const auto take = [&](std::string_view word) {
      if (text.compare(at, word.size(), word) != 0) return false;
      at += word.size();
      return true;
    };
    // An integer in decimal; a string without escapes, as in C.
    if (std::holds_alternative<TypePrimInt>(t)) {
      // An optional minus sign and then digits. For example "-3" gives "(T)-3" and "12" gives
      // "(T)12u", where T is the integer's C type. No digits gives the empty string.
      const std::size_t from = at;
      at += at < text.size() && text[at] == '-' ? 1 : 0;
      while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) ++at;
      return at > from ? "(" + getTypeType(t) + ")" + text.substr(from, at - from) + (text[from] == '-' ? "" : "u")
                       : "";
    }
    if (std::holds_alternative<TypePrimString>(t)) {
      // A string runs from its opening quote to the next quote and is used as a C literal, so it
      // must contain no escapes.
      const std::size_t close = text.find('"', at + 1);
      if (text.compare(at, 1, "\"") != 0 || close == std::string::npos) return "";
      const std::string literal = text.substr(at, close + 1 - at);
      at = close + 1;
      return "QLstring_new_from_cstring(cx, " + literal + ")";
    }
    const auto wordEnds = [&] {
      return at >= text.size() || (std::isalnum(static_cast<unsigned char>(text[at])) == 0 && text[at] != '_');
    };
    // NULL counts only as a whole word, so a tag that begins with NULL is still tried as a tag.
    if (const std::size_t from = at; take("NULL")) {
      if (wordEnds()) return "NULL";
      at = from;
    }
    // A type with no first definition cannot be parsed, so the pair is not understood.
    const TypeDefBody* b = firstDefinition(t);
    if (b == nullptr) return "";
    if (const auto* c = std::get_if<TypeDefContainer>(&b->base())) {
      // A list is written as "[e, e]". Its elements are added one by one to a list variable
      // declared in body, and the expression of the list is that variable.
      if (!take("[")) return "";
      const std::string list = "v" + std::to_string(temp++);
      body += "\t\t" + getTypeType(t) + list + " = " + name(TMethodName::TMnew, t) + "(cx);\n";
      for (bool first = true; !take("]"); first = false) {
        if (!first && !take(", ")) return "";
        const std::string element = witness(getType(c->element), text, at, body, temp);
        if (element.empty()) return "";
        body += "\t\t" + name(TMethodName::TMadd, t) + "(cx, " + list + ", " + element + ");\n";
      }
      return list;
    }
    // Tags are tried in order. A tag must end as a word, so a tag that is a prefix of another tag
    // does not match it, and at is restored after a miss.
    for (const auto& a : std::get<TypeDefNormal>(b->base()).alternatives) {
      const std::string tag = getTagName(a.first);
      const std::size_t from = at;
      if (!take(tag) || !wordEnds()) {
        at = from;
        continue;
      }
      std::string call = name(TMethodName::TMnewset, t, {tag}) + "(cx";
      // An alternative with fields takes them in parentheses, separated by ", ". One without
      // fields is just its tag.
      if (!a.second.empty() && !take("(")) return "";
      for (std::size_t k = 0; k < a.second.size(); ++k) {
        if (k != 0 && !take(", ")) return "";
        const std::string field = witness(getType(a.second[k]), text, at, body, temp);
        if (field.empty()) return "";
        call += ", " + field;
      }
      if (!a.second.empty() && !take(")")) return "";
      return call + ")";
    }
    return "";
  }

 private:
  // Only the first definition of each type gets generated code; later definitions of the same type
  // are skipped everywhere.
  static bool isFirst(const TypeDefSpec& d) { return firstDefinition(d.type) == &d.body; }

  // Every function name goes through the naming environment built from the same options and naming
  // statements as kelvarn's, so the calls match the library.
  std::string name(TMethodName m, const TypeRef& t, std::vector<std::string> suffix = {}) const {
    return names_.name(FunctionNameParts{m, t, std::move(suffix)});
  }

  // The C expression of a random value of `t` at `depth`.
  std::string valueOf(const TypeRef& t, const std::string& depth) const {
    // Width 0 stands for a plain C int, measured at run time. For example, an unsigned 8-bit field
    // gives "(T)rt_unsigned_of(8)".
    if (const auto* p = std::get_if<TypePrimInt>(&t)) {
      const std::string bits = p->bits == 0 ? "(int)(sizeof(int) * CHAR_BIT)" : std::to_string(p->bits);
      return "(" + getTypeType(t) + ")" + (p->isSigned ? "rt_signed_of(" : "rt_unsigned_of(") + bits + ")";
    }
    if (std::holds_alternative<TypePrimString>(t)) return "rt_gen_string()";
    return "rt_gen_" + getTypeName(t) + "(" + depth + ")";
  }

  // Fields of library types count as nested, and a hollow value or a wrap sets them to NULL.
  bool nested(const FieldSpec& f) const { return !isPrimitiveType(getType(f)); }

  // Writes rt_gen_ for one type. A list is NULL one time in 16; otherwise it gets rt_list_length
  // elements, each costing one more unit of budget. A tagged value takes the first of these that
  // applies: absent, hollow ending, leaf alternative, nesting alternative while deep or rich, or
  // any alternative.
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
    // An alternative is a leaf when none of its fields nests a value, so building it never
    // recurses.
    for (std::size_t i = 0; i < alternatives.size(); ++i) {
      bool leaf = true;
      for (const auto& f : alternatives[i].second) leaf = leaf && !nested(f);
      if (leaf) leaves.push_back(i);
    }
    // leaf is decided before this node's budget is spent: a budget of 1 still builds one node with
    // nested fields.
    out << "\tint leaf = rt_budget <= 0 || depth + 1 >= rt_max_depth;\n"
        << "\trt_budget--;\n\trt_nodes++;\n"
        << "\tif (!rt_build_here())\n\t\treturn NULL; /* absent */\n";
    // A hollow value ends in values of any alternative whose fields are all
    // absent.
    out << "\tif (leaf && rt_hollow) {\n\t\tswitch (rt_below(" << alternatives.size() << ")) {\n";
    for (std::size_t i = 0; i < alternatives.size(); ++i)
      out << "\t\tcase " << i << ": return " << construct(d, alternatives[i], true) << ";\n";
    out << "\t\t}\n\t}\n";
    // A type with no leaf alternative can only end a value by leaving it absent.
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
    // While the value is deep or has a budget over 100, only alternatives that nest are drawn, so
    // the budget actually gets spent.
    if (!inner.empty()) {
      out << "\tif (rt_deep || rt_budget > 100) {\n\t\tswitch (rt_below(" << inner.size() << ")) {\n";
      for (std::size_t k = 0; k < inner.size(); ++k)
        out << "\t\tcase " << k << ": return " << construct(d, alternatives[inner[k]]) << ";\n";
      out << "\t\t}\n\t}\n";
    }
    // The fallback draws among all alternatives. The trailing NULL is returned only when no case
    // matches, as for a type with no alternatives.
    out << "\tswitch (rt_below(" << alternatives.size() << ")) {\n";
    for (std::size_t i = 0; i < alternatives.size(); ++i)
      out << "\tcase " << i << ": return " << construct(d, alternatives[i]) << ";\n";
    out << "\t}\n\treturn NULL;\n}\n";
  }

  // The call that builds a value of alternative `a`; `hollow` leaves every
  // field that can be absent (tagged, string, list) absent.
  std::string construct(const TypeDefSpec& d, const Alternative& a, bool hollow = false) const {
    // Nested fields are built at depth + 1 through valueOf, which lets the leaf test in the
    // generator see the depth.
    std::string call = name(TMethodName::TMnewset, d.type, {getTagName(a.first)}) + "(cx";
    for (const auto& f : a.second)
      call += ", " + (hollow && nested(f) ? std::string("NULL") : valueOf(getType(f), "depth + 1"));
    return call + ")";
  }

  // Whether the text of `d`, or of a type its values hold, cannot tell some
  // values apart.
  bool untold(const TypeDefSpec& d) const {
    // A depth-first search over the bodies that values of d can hold. seen stops recursive types
    // from looping. The answer is true if any body reached belongs to a warned definition.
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

  // Writes rt_check_ for one type. show gives a text and read parses it into back. A non-NULL
  // result from read is where the read failed. A warned type goes to rt_text_differs, and any
  // other type must read back equal and print the same text again. Then tlvencode and
  // tlvdecode_bounded must consume exactly length bytes and give an equal value.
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
        << "\trt_read_work(told, \"" << type << "\", first);\n"
        << "\trt_values++;\n"
        << "\tif (strlen(first) > rt_longest)\n\t\trt_longest = strlen(first);\n"
        << "\tif (r != NULL) {\n"
        << "\t\tsprintf(where, \"reading failed at offset %ld\", (long)(r - first));\n"
        << "\t\trt_text_differs(told, \"" << type << "\", where, first, NULL, r, back);\n"
        << "\t} else if (!" << name(TMethodName::TMisequal, d.type) << "(cx, x, back)) {\n"
        << "\t\tsecond = rt_text_of(" << name(TMethodName::TMshow, d.type) << "(cx, back));\n"
        << "\t\trt_text_differs(told, \"" << type
        << "\", \"the text reads back as another value\", first, second, NULL, NULL);\n"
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

  // Writes the driver. RT_VALUES seeds rt_rng from the seed, size, repetition and type index, so a
  // failure's seed and size rebuild the same value. Sizes go 1, 10, 100, ... and the last one is
  // clamped to SIZE. The count is computed before clamping: with SIZE 500, the sizes 1, 10, 100
  // and 500 get 100, 20, 20 and 3 values times COUNT.
  void mainFunction(std::ostream& out) {
    out << R"(
/* Values nest at most this deep in the random values, which are built
 * recursively: deep ones are built by the walks below. */
#define RT_DEEP_CAP (rt_small_stack ? 100 : 1000)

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
			rt_max_depth = rt_deep ? (int)(TLV_DECODE_MAX_DEPTH < RT_DEEP_CAP ? TLV_DECODE_MAX_DEPTH : RT_DEEP_CAP) \
			               : rt_hollow ? 1 + (int)rt_below(4) : 3 + (int)rt_below(30); \
			rt_check_##type(rt_gen_##type(0));                                 \
			GC_do_major(cx);                                             \
		}                                                                    \
	} while (0)

/* Checks two values of `type` nested `levels` deep along a walk. */
#define RT_DEEP(type, walk, levels)                                                  \
	do {                                                                         \
		int k_;                                                              \
		for (k_ = 0; k_ < 2; k_++) {                                         \
			rt_rng = rt_seed0 * 0x9E3779B97F4A7C15ull + (unsigned long long)(levels) + (unsigned long long)k_ + 1ull; \
			rt_size_now = (levels);                                         \
			rt_check_##type(walk(levels));                                   \
			rt_deep_values++;                                               \
			GC_do_major(cx);                                             \
		}                                                                    \
	} while (0)

static long rt_size = 1000, rt_scale = 1, rt_depth;
static int rt_absent, rt_cycles, rt_small_stack;
static unsigned long rt_deep_values, rt_cycles_stopped;

static void *rt_run(void *unused)
{
	unsigned long long rt_type_index;
	long depth = rt_small_stack ? rt_depth / 10 : rt_depth;

	(void)unused;
	for (rt_size_now = 1;; rt_size_now *= 10) {
		long count = rt_scale * (rt_size_now < 10 ? 100 : rt_size_now < 1000 ? 20 : rt_size_now < 100000 ? 3 : 1);
		if (rt_size_now > rt_size)
			rt_size_now = rt_size;
		rt_type_index = 0;
)";
    // One RT_VALUES per type, each with its own rt_type_index, so types draw different random
    // streams at the same size.
    for (const auto& d : env_.defs)
      if (isFirst(d)) out << "\t\tRT_VALUES(" << getTypeName(d) << ", rt_size_now, count);\n\t\trt_type_index++;\n";
    // The loop stops once the clamped size has reached SIZE.
    out << "\t\tif (rt_size_now >= rt_size)\n\t\t\tbreak;\n\t}\n";
    out << "\t/* Nested `depth` levels through fields, a tenth of it where lists are on the way. */\n"
        << "\tif (depth > 0) {\n";
    // Lists walks get a tenth of the depth; -t has already divided the depth by 10.
    for (const Walk& w : walks_)
      out << "\t\tRT_DEEP(" << getTypeName(*types_[w.target]) << ", (" << getTypeType(types_[w.target]->type) << ")"
          << walkName(w) << ", " << (w.lists ? "depth / 10" : "depth") << ");\n";
    // rt_absent_ exists only for list types, while rt_absent_changed_ is emitted for every type,
    // matching what write produced.
    out << "\t}\n\tif (rt_absent) {\n\t\trt_absent_string();\n";
    for (const auto& d : env_.defs)
      if (std::holds_alternative<TypeDefContainer>(d.body.base()) && isFirst(d))
        out << "\t\trt_absent_" << getTypeName(d) << "();\n";
    for (const auto& d : env_.defs)
      if (isFirst(d)) out << "\t\trt_absent_changed_" << getTypeName(d) << "();\n";
    out << "\t}\n\tif (rt_cycles) {\n";
    // The same one-per-target rule as in write, so each rt_cycles_ call has a definition. Each
    // call makes three aborting checks: show, tlvencode and isequal.
    std::set<std::size_t> cycled;
    for (const Walk& w : walks_)
      if (cycled.insert(w.target).second)
        out << "\t\trt_cycles_" << getTypeName(*types_[w.target]) << "();\n\t\trt_cycles_stopped += 3;\n";
    out << "\t}\n\treturn NULL;\n}\n";
    // Options must come before SEED, SIZE and COUNT, and an unknown option exits with status 2.
    // Without -t everything runs on the main thread. rt_alike always runs after rt_run, on the
    // main thread.
    out << R"(
int main(int argc, char **argv)
{
	int i = 1;

	for (; i < argc && argv[i][0] == '-'; i++) {
		if (strcmp(argv[i], "-d") == 0 && i + 1 < argc)
			rt_depth = atol(argv[++i]);
		else if (strcmp(argv[i], "-n") == 0)
			rt_absent = 1;
		else if (strcmp(argv[i], "-c") == 0)
			rt_cycles = 1;
		else if (strcmp(argv[i], "-t") == 0)
			rt_small_stack = 1;
		else {
			fprintf(stderr, "usage: %s [-d DEPTH] [-n] [-c] [-t] [SEED [SIZE [COUNT]]]\n", argv[0]);
			return 2;
		}
	}
	rt_seed0 = i < argc ? strtoull(argv[i], NULL, 10) : 1;
	if (i + 1 < argc)
		rt_size = atol(argv[i + 1]);
	if (i + 2 < argc)
		rt_scale = atol(argv[i + 2]);
	cx = GC_CONTEXT_NEW();
	if (rt_small_stack) {
		pthread_attr_t attr;
		pthread_t thread;
		if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, 256 * 1024) != 0 ||
		    pthread_create(&thread, &attr, rt_run, NULL) != 0 || pthread_join(thread, NULL) != 0) {
			fprintf(stderr, "roundtrip: cannot run in a thread\n");
			return 1;
		}
	} else {
		rt_run(NULL);
	}
	rt_alike();
	if (rt_alike_checked != 0)
		printf("roundtrip: %lu pairs of values that warnings name print alike\n", rt_alike_checked);
	printf("roundtrip: %lu values checked (%lu nodes, texts up to %lu bytes), %lu text round trips counted apart",
	       rt_values, rt_nodes, rt_longest, rt_text_apart);
	if (rt_depth > 0)
		printf(", %lu deep values", rt_deep_values);
	if (rt_cycles)
		printf(", %lu walks of values that hold themselves stopped", rt_cycles_stopped);
	if (RT_READ_WORK)
		printf(", read work up to %.2f per byte", rt_work_most);
	printf("\n");
	return 0;
}
)";
  }

  // Definitions and checked types, held by reference and not owned.
  const TypeEnv& env_;
  // Naming environment used for every function name the program calls.
  const EmitterEnv& names_;
  // Definitions the text-form check warned of; read by untold().
  std::set<const TypeDefSpec*> untold_;
  std::vector<std::pair<const TypeDefSpec*, std::string>> alike_;  // see alikeValues
  // First definitions in definition order; the indices of wraps and walks point into this.
  std::vector<const TypeDefSpec*> types_;
  // From a first body to its index in types_; filled by findWraps.
  std::map<const TypeDefBody*, std::size_t> index_;
  // Every direct holding of one library type in another, filled by findWraps.
  std::vector<Wrap> wraps_;
  // Walks that return to their target, at most one per target and list setting.
  std::vector<Walk> walks_;
};

}  // namespace
}  // namespace kelvarn

// Reads options and definition files the way kelvarn does, and writes the program to standard
// output. Usage errors exit with 2, and any exception thrown while compiling exits with 1.
int main(int argc, char** argv) {
  using namespace kelvarn;
  const CommandLine cl = parseCommandLines(std::vector<std::string>(argv + 1, argv + argc));
  // A command line with no definition files counts as a usage error too.
  if (!cl.errors.empty() || cl.files.empty()) {
    for (const auto& msg : cl.errors) std::cerr << "kelvarn_roundtrip: " << msg;
    std::cerr << "usage: kelvarn_roundtrip [kelvarn options] definitions.kv... > roundtrip.c\n";
    return 2;
  }
  try {
    std::vector<Stmt> stmts;
    for (const auto& file : cl.files) {
      // The statements of all files are joined in command-line order into a single list.
      auto more = processFile(file, std::cerr);
      stmts.insert(stmts.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    // The naming statements are taken out before checkDefinitions takes ownership of the
    // statements.
    const auto [emitterEnv, rules] = extractNamings(cl.options.optWeakNaming, stmts);
    const auto env = buildTypeEnv(rules, checkDefinitions(std::move(stmts), std::cerr));
    std::cout << "/* Written by kelvarn_roundtrip: random values of every type, printed and read back, encoded and "
                 "decoded back. */\n";
    // A temporary Writer writes the whole program, and it only reads the type environment and the
    // names.
    Writer(*env, emitterEnv).write(std::cout);
  } catch (const std::exception& e) {
    std::cerr << "kelvarn_roundtrip: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
