/* The reader on texts that a reader going back into what it read could
 * take time exponential in their length to read (bench/text/adversarial.kv),
 * per node of the value read:
 * - a balanced expression `(x + y)` of 2^d leaves, against the same with
 *   `<x + y>` (a literal that no parenthesis meets) as the reference;
 * - q in k parentheses around a value of a type whose literals do not
 *   begin with "(" (the reader's parentheses), and q in k `<...>` where two
 *   alternatives share "<" and differ at their end, k up to the default
 *   nesting limit, against k = 10 as the reference (the ratio is the
 *   growth of the time per level); q in k parentheses where "(" is a
 *   literal of the type reads as that literal and fails, by design;
 * - the expression with bare integer leaves, `(` against `<`, at about
 *   1,000 and 100,000 nodes: time and memory per node, each in a process
 *   of its own (a program that reads such texts among others would see
 *   the reader's stacks the earlier reads left behind, not those it takes
 *   itself);
 * - the families whose alternatives part only after a whole nested value,
 *   at 10 to 100,000 levels, per byte of text against 10 levels as the
 *   reference (the ratio is the growth of the time per byte: about 1 where
 *   reading is linear). Each size runs in a child process with a time and
 *   a memory limit, so a reader that is exponential or quadratic there
 *   ends: the row then tells what happened, and the family's larger sizes
 *   are left out. */
#include <signal.h>
#include <stdint.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GCapi.h"
#include "GCfunc.h"
#include "QLstring.h"
#include "Ei.h"
#include "Ej.h"
#include "Ex.h"
#include "Ey.h"
#include "If.h"
#include "La.h"
#include "Lb.h"
#include "Lf.h"
#include "Lt.h"
#include "Na.h"
#include "Nn.h"
#include "Pl.h"
#include "Xl.h"
#include "Yl.h"
#include "Zl.h"

#include "measure.h"

static struct GC_context *cx;
static volatile uintptr_t sink;

struct reading {
	const char *(*read)(const char *text);
	char *text;
};

/* read_<T>(text): reads a T, keeping nothing. */
#define READER(T, name)                                           \
	static const char *name(const char *text)                 \
	{                                                         \
		union T *v;                                       \
		const char *r = T##_read(cx, text, &v, NULL);     \
		sink += (uintptr_t)v;                             \
		return r;                                         \
	}
READER(Ex, read_ex)
READER(Ey, read_ey)
READER(Lt, read_lt)
READER(Ei, read_ei)
READER(Ej, read_ej)
READER(Xl, read_xl)
READER(Yl, read_yl)
READER(Na, read_na)
READER(Lf, read_lf)
READER(If, read_if)
READER(Pl, read_pl)

static void run(void *arg)
{
	const struct reading *r = arg;
	if (r->read(r->text) != NULL) {
		fprintf(stderr, "bench_adversarial: a text did not read\n");
		exit(1);
	}
}

static void collect(void *arg)
{
	(void)arg;
	GC_do_minor(cx);
}

/* A text of its bytes. */
struct text {
	char *s;
	size_t n;
};
static void put(struct text *t, const char *s)
{
	size_t l = strlen(s);
	t->s = realloc(t->s, t->n + l + 1);
	memcpy(t->s + t->n, s, l + 1);
	t->n += l;
}

static void balanced(struct text *t, const char *open, const char *close, unsigned d)
{
	if (d == 0) {
		put(t, "n 7");
		return;
	}
	put(t, open);
	balanced(t, open, close, d - 1);
	put(t, d % 2 ? " + " : " * ");
	balanced(t, open, close, d - 1);
	put(t, close);
}

static char *nested(const char *open, const char *close, long k)
{
	struct text t = {NULL, 0};
	long i;
	put(&t, "");
	for (i = 0; i < k; i++)
		put(&t, open);
	put(&t, "q");
	for (i = 0; i < k; i++)
		put(&t, close);
	return t.s;
}

static void pair(const char *what, long nodes, struct reading *gen, struct reading *ref, long ref_nodes)
{
	struct bench_side g = {run, gen, collect}, r = {run, ref, collect};
	const char *failed = gen->read(gen->text);
	double gm, rm;
	int once;
	if (failed != NULL || (failed = ref->read(ref->text)) != NULL) {
		printf("%-24s %9ld   a text does not read: fails at offset %ld\n", what, nodes,
		       (long)(failed - (failed >= gen->text && failed <= gen->text + strlen(gen->text) ? gen->text : ref->text)));
		fflush(stdout);
		return;
	}
	bench_pair(&g, &r, &gm, &rm, &once);
	/* per node of each side's own value */
	bench_report(what, nodes, gm, rm * (double)nodes / (double)ref_nodes, 1e9 / (double)nodes, once);
}

/* ---- the expression with bare integer leaves ------------------------------ */

/* A printed text as a C string (printed texts hold no NUL byte). */
static char *text_of(struct QLstring *s)
{
	SSIZE_T n = QLstring_length(cx, s);
	char *text = malloc((size_t)n + 1);
	QLstring_to_cstring(cx, s, text, n + 1);
	return text;
}

/* A balanced expression of `leaves` bare integer leaves. */
static void bare(struct text *t, const char *open, const char *close, long leaves, long *at)
{
	char leaf[16];
	if (leaves == 1) {
		snprintf(leaf, sizeof leaf, "%ld", (*at)++ * 7919 % 20001 - 10000);
		put(t, leaf);
		return;
	}
	put(t, open);
	bare(t, open, close, leaves / 2, at);
	put(t, " + ");
	bare(t, open, close, leaves - leaves / 2, at);
	put(t, close);
}

static char *bare_text(int angle, long leaves)
{
	struct text t = {NULL, 0};
	long at = 0;
	put(&t, "");
	bare(&t, angle ? "< " : "( ", angle ? " >" : " )", leaves, &at);
	return t.s;
}

static long kib_resident_peak(void)
{
	struct rusage u;
	getrusage(RUSAGE_SELF, &u);
	return u.ru_maxrss;
}

/* `--memory i|j LEAVES`: the growth of the peak of this fresh process's
 * resident memory over one read of the expression of LEAVES leaves with
 * "(" (i) or "<" (j), in bytes: the value the read builds, the reader's
 * stacks and whatever else it allocates. */
static int memory_of_one_read(int angle, long leaves)
{
	struct reading r = {angle ? read_ej : read_ei, bare_text(angle, leaves)};
	long before;
	cx = GC_CONTEXT_NEW();
	before = kib_resident_peak();
	if (r.read(r.text) != NULL)
		return 1;
	printf("%.0f\n", (double)(kib_resident_peak() - before) * 1024);
	return 0;
}

/* This program run afresh with `args`, its output read by the caller. */
static FILE *afresh(const char *args)
{
	char command[4200], self[4096];
	ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
	if (n <= 0)
		return NULL;
	self[n] = '\0';
	snprintf(command, sizeof command, "'%s' %s", self, args);
	fflush(stdout);
	return popen(command, "r");
}

/* The bytes one read takes, measured by this program run afresh. */
static double read_memory(int angle, long leaves)
{
	char args[64];
	double bytes = 0;
	FILE *p;
	snprintf(args, sizeof args, "--memory %c %ld", angle ? 'j' : 'i', leaves);
	p = afresh(args);
	if (p == NULL)
		return 0;
	if (fscanf(p, "%lf", &bytes) != 1)
		bytes = 0;
	pclose(p);
	return bytes;
}

/* `--time LEAVES`: the row of the read's time. */
static int time_of_reads(long leaves)
{
	long nodes = 2 * leaves - 1;
	struct reading ei = {read_ei, bare_text(0, leaves)}, ej = {read_ej, bare_text(1, leaves)};
	cx = GC_CONTEXT_NEW();
	pair("bare leaves ( vs < time", nodes, &ei, &ej, nodes);
	return 0;
}

static void bare_leaves(void)
{
	static const long leaves[] = {500, 50000};
	unsigned i;
	printf("\nexpression with bare integer leaves, ( vs <: ns and bytes of memory per node\n");
	bench_header("per node");
	for (i = 0; i < sizeof leaves / sizeof leaves[0]; i++) {
		long nodes = 2 * leaves[i] - 1;
		char args[64], line[256];
		FILE *p;
		snprintf(args, sizeof args, "--time %ld", leaves[i]);
		p = afresh(args);
		while (p != NULL && fgets(line, sizeof line, p) != NULL)
			fputs(line, stdout);
		if (p != NULL)
			pclose(p);
		bench_report("bare leaves ( vs < mem", nodes, read_memory(0, leaves[i]), read_memory(1, leaves[i]),
		             1.0 / (double)nodes, 0);
	}
}

/* ---- the families that part late ------------------------------------------ */

static unsigned long long rng = 88172645463325252ull;
static int coin(void)
{
	rng ^= rng << 13;
	rng ^= rng >> 7;
	rng ^= rng << 17;
	return (int)(rng >> 32) & 1;
}

/* The text of a value of each family `levels` deep, built from the inside
 * out and printed. The nested value comes first wherever the alternatives
 * part after it, so that telling them apart needs all of it read. */
static char *family_xl(long levels)
{
	union Xl *v = Xl_newset_xq(cx);
	while (levels-- > 0)
		v = coin() ? Xl_newset_x1(cx, v, Xl_newset_xq(cx)) : Xl_newset_x2(cx, v, Xl_newset_xq(cx));
	return text_of(Xl_show(cx, v));
}
static char *family_yl(long levels)
{
	union Yl *v = Yl_newset_yq(cx);
	while (levels-- > 0) {
		union Zl *l = Zl_newset_zy(cx, v);
		v = coin() ? Yl_newset_y1(cx, l, Zl_newset_zw(cx)) : Yl_newset_y2(cx, l, Zl_newset_zw(cx));
	}
	return text_of(Yl_show(cx, v));
}
static char *family_na(long levels)
{
	union Na *v = Na_newset_naq(cx);
	while (levels-- > 0)
		v = coin() ? Na_newset_na1(cx, NULL, v) : Na_newset_na2(cx, NULL, v);
	return text_of(Na_show(cx, v));
}
static char *family_lf(long levels)
{
	union Lf *v = Lf_newset_lfq(cx);
	while (levels-- > 0)
		v = coin() ? Lf_newset_lfa(cx, La_newset_la(cx, v)) : Lf_newset_lfb(cx, Lb_newset_lb(cx, v));
	return text_of(Lf_show(cx, v));
}
/* if^k x (else x)^k: every "if" waits for its "else" to the end. */
static char *family_if_else(long levels)
{
	union If *v = If_newset_sx(cx);
	while (levels-- > 0)
		v = If_newset_sie(cx, v, If_newset_sx(cx));
	return text_of(If_show(cx, v));
}
/* if x else if x else ... x */
static char *family_else_if(long levels)
{
	union If *v = If_newset_sx(cx);
	while (levels-- > 0)
		v = If_newset_sie(cx, If_newset_sx(cx), v);
	return text_of(If_show(cx, v));
}
static char *family_pl(long levels)
{
	union Pl *v = Pl_newset_pz(cx);
	while (levels-- > 0) {
		int k = coin() + coin();
		v = k == 0 ? Pl_newset_p1(cx, v) : k == 1 ? Pl_newset_p2(cx, v) : Pl_newset_p3(cx, v);
	}
	return text_of(Pl_show(cx, v));
}
/* ( ( ( 1 + 2 ) + 3 ) + ... ) */
static char *family_ei(long levels)
{
	union Ei *v = Ei_newset_eiv(cx, 1);
	long i;
	for (i = 0; i < levels; i++)
		v = Ei_newset_eibin(cx, v, Ei_newset_eiv(cx, (int32_t)i));
	return text_of(Ei_show(cx, v));
}

struct family {
	const char *name;
	char *(*text)(long levels);
	const char *(*read)(const char *text);
};

/* Reads r->text once and tells the failure's offset, or -1. */
static long read_once(const struct reading *r)
{
	const char *at = r->read(r->text);
	return at == NULL ? -1 : (long)(at - r->text);
}

/* The address space a child may add to what the process has mapped. */
#define CHILD_MEMORY ((rlim_t)2 << 30)

static void limit_child(unsigned seconds)
{
	struct rlimit lim;
	unsigned long pages = 0;
	FILE *f = fopen("/proc/self/statm", "r");
	if (f != NULL) {
		if (fscanf(f, "%lu", &pages) != 1)
			pages = 0;
		fclose(f);
	}
	lim.rlim_cur = lim.rlim_max = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + CHILD_MEMORY;
	setrlimit(RLIMIT_AS, &lim);
	alarm(seconds);
}

/* One row of a family: `levels` against 10 levels, in a child process.
 * Returns 0 where the family's larger sizes are to be left out. */
static int family_row(const struct family *fam, long levels, unsigned seconds)
{
	struct reading gen = {fam->read, fam->text(levels)}, ref = {fam->read, fam->text(10)};
	size_t bytes = strlen(gen.text), ref_bytes = strlen(ref.text);
	char what[64];
	int status = 0;
	pid_t pid;

	snprintf(what, sizeof what, "%s k=%ld", fam->name, levels);
	GC_do_major(cx);
	fflush(stdout);
	pid = fork();
	if (pid == 0) {
		struct bench_side g = {run, &gen, collect}, r = {run, &ref, collect};
		double gm, rm;
		long failed;
		int once;
		limit_child(seconds);
		failed = read_once(&gen);
		if (failed >= 0) {
			printf("%-24s %9zu   the text does not read: fails at offset %ld\n", what, bytes, failed);
			fflush(stdout);
			_exit(0);
		}
		bench_pair(&g, &r, &gm, &rm, &once);
		bench_report(what, (long)bytes, gm, rm * (double)bytes / (double)ref_bytes, 1e9 / (double)bytes, once);
		fflush(stdout);
		_exit(0);
	}
	free(gen.text);
	free(ref.text);
	if (pid < 0 || waitpid(pid, &status, 0) != pid)
		return 0;
	if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
		printf("%-24s %9zu   over %u s: larger sizes left out\n", what, bytes, seconds);
		return 0;
	}
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
		printf("%-24s %9zu   ended by %s %d (memory limit: %lu MiB): larger sizes left out\n", what, bytes,
		       WIFSIGNALED(status) ? "signal" : "status", WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status),
		       (unsigned long)(CHILD_MEMORY >> 20));
		return 0;
	}
	return 1;
}

static void late_families(void)
{
	static const struct family families[] = {
	    {"close < > or < ]", family_xl, read_xl},   {"second type", family_yl, read_yl},
	    {"absent first field", family_na, read_na}, {"first fields differ", family_lf, read_lf},
	    {"if^k x (else x)^k", family_if_else, read_if}, {"else-if chain", family_else_if, read_if},
	    {"< << <<< nested", family_pl, read_pl},    {"( E + int ) bare", family_ei, read_ei},
	};
	static const long levels[] = {10, 100, 1000, 10000, 100000};
	unsigned seconds = (unsigned)bench_env("BENCH_BUDGET", 60) * 2;
	unsigned f, i;
	printf("\nfamilies that part after a nested value: size in bytes, ns per byte, against 10 levels "
	       "(ratio: growth)\n");
	bench_header("ns/byte");
	for (f = 0; f < sizeof families / sizeof families[0]; f++)
		for (i = 0; i < sizeof levels / sizeof levels[0]; i++)
			if (!family_row(&families[f], levels[i], seconds))
				break;
}

int main(int argc, char **argv)
{
	static const unsigned depths[] = {6, 10, 14, 17};
	static const long levels[] = {100, 1000, 1999};
	unsigned i;

	if (argc == 4 && strcmp(argv[1], "--memory") == 0)
		return memory_of_one_read(argv[2][0] == 'j', atol(argv[3]));
	if (argc == 3 && strcmp(argv[1], "--time") == 0)
		return time_of_reads(atol(argv[2]));
	cx = GC_CONTEXT_NEW();
	printf("reading adversarial texts: ns per node (the reference's time scaled to the same nodes)\n");
	bench_header("ns/node");
	for (i = 0; i < sizeof depths / sizeof depths[0]; i++) {
		struct text ex = {NULL, 0}, ey = {NULL, 0};
		struct reading gen = {read_ex, NULL}, ref = {read_ey, NULL};
		put(&ex, "");
		put(&ey, "");
		balanced(&ex, "(", ")", depths[i]);
		balanced(&ey, "<", ">", depths[i]);
		gen.text = ex.s;
		ref.text = ey.s;
		pair("expression ( vs <", (2L << depths[i]) - 1, &gen, &ref, (2L << depths[i]) - 1);
		free(ex.s);
		free(ey.s);
	}
	for (i = 0; i < sizeof levels / sizeof levels[0]; i++) {
		struct reading pq = {read_lt, nested("(", ")", levels[i])}, pq10 = {read_lt, nested("(", ")", 10)};
		struct reading lt = {read_lt, nested("<", ">", levels[i])}, lt10 = {read_lt, nested("<", ">", 10)};
		pair("q in k ( vs k=10", levels[i] + 1, &pq, &pq10, 11);
		pair("q in k <> vs k=10", levels[i] + 1, &lt, &lt10, 11);
		free(pq.text);
		free(pq10.text);
		free(lt.text);
		free(lt10.text);
	}
	bare_leaves();
	late_families();
	return 0;
}
