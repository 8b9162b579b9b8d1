/* libFuzzer target of the bounded TLV decoders (defs.kv). The first byte
 * picks the type, the rest is the record, in a buffer of exactly its size:
 * a decoder must refuse it (0 and NULL, or an empty string) or decode it
 * whole without reading outside it. A decoded value must re-encode to a
 * record that decodes again and re-encodes the same, and the trusting
 * decoder must agree with the bounded one wherever the outermost length word
 * lies inside the buffer. corpus/ holds a valid record of every type, each
 * behind its type byte. */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "GCfunc.h"
#include "00EnumTags.h"
#include "QLstring.h"
#include "Value.h"
#include "Values.h"
#include "Record.h"
#include "Strings.h"
#include "Row.h"
#include "Matrix.h"
#include "Forest.h"

enum kind { STRING, VALUE, VALUES, RECORD, STRINGS, ROW, MATRIX, FOREST, KINDS };

static struct GC_context *cx;

static unsigned int decode(enum kind k, const char *p, unsigned long size, int bounded, void **v)
{
	unsigned int r = 0;
#define DECODE(K, CT, T)                                                                    \
	case K: {                                                                               \
		CT *x_ = NULL;                                                                      \
		r = bounded ? T##_tlvdecode_bounded(cx, p, size, &x_) : T##_tlvdecode(cx, p, &x_); \
		*v = x_;                                                                            \
		break;                                                                              \
	}
	switch (k) {
		DECODE(STRING, struct QLstring, QLstring)
		DECODE(VALUE, union Value, Value)
		DECODE(VALUES, struct Values, Values)
		DECODE(RECORD, union Record, Record)
		DECODE(STRINGS, struct Strings, Strings)
		DECODE(ROW, struct Row, Row)
		DECODE(MATRIX, struct Matrix, Matrix)
		DECODE(FOREST, struct Forest, Forest)
	default:
		break;
	}
#undef DECODE
	return r;
}

static struct QLstring *encode(enum kind k, void *v, unsigned int *n)
{
	switch (k) {
	case STRING: return QLstring_tlvencode(cx, v, n);
	case VALUE: return Value_tlvencode(cx, v, n);
	case VALUES: return Values_tlvencode(cx, v, n);
	case RECORD: return Record_tlvencode(cx, v, n);
	case STRINGS: return Strings_tlvencode(cx, v, n);
	case ROW: return Row_tlvencode(cx, v, n);
	case MATRIX: return Matrix_tlvencode(cx, v, n);
	case FOREST: return Forest_tlvencode(cx, v, n);
	default: abort();
	}
}

/* Whether a value holds a NULL tagged object anywhere. */
static int value_holds_null(union Value *v);

static int values_hold_null(struct Values *l)
{
	int i;
	for (i = 0; i < Values_length(cx, l); i++)
		if (value_holds_null(Values_get(cx, l, i)))
			return 1;
	return 0;
}

static int record_holds_null(union Record *r)
{
	if (r == NULL)
		return 1;
	return GETTAG(r) == rec && value_holds_null(Record_get_rec_m4(cx, r));
}

static int value_holds_null(union Value *v)
{
	if (v == NULL)
		return 1;
	switch (GETTAG(v)) {
	case pair: return value_holds_null(Value_get_pair_m1(cx, v)) || value_holds_null(Value_get_pair_m2(cx, v));
	case list: return values_hold_null(Value_get_list_m1(cx, v));
	case record: return record_holds_null(Value_get_record_m1(cx, v));
	default: return 0;
	}
}

static int holds_null(enum kind k, void *v)
{
	switch (k) {
	case VALUE: return value_holds_null(v);
	case VALUES: return values_hold_null(v);
	case RECORD: return record_holds_null(v);
	default: return 0;
	}
}

static char *flat(struct QLstring *s, unsigned int n)
{
	char *b = malloc(n ? n : 1);
	if (QLstring_to_chararray(cx, s, b, n) != (SSIZE_T)n)
		abort();
	return b;
}

static unsigned long get32(const char *p)
{
	const unsigned char *u = (const unsigned char *)p;
	return ((unsigned long)u[0] << 24) | ((unsigned long)u[1] << 16) | ((unsigned long)u[2] << 8) | u[3];
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	enum kind k;
	const char *bytes;
	unsigned long n, head;
	unsigned int r, m, m2;
	void *v, *back;

	if (cx == NULL)
		cx = GC_CONTEXT_NEW();
	if (size == 0)
		return 0;
	k = (enum kind)(data[0] % KINDS);
	n = (unsigned long)(size - 1);
	/* A copy of exactly the record's bytes, so the address sanitizer sees
	 * every read past them. */
	bytes = memcpy(malloc(n ? n : 1), data + 1, n);

	r = decode(k, bytes, n, 1, &v);
	if (r == 0) {
		if (k == STRING ? v == NULL || QLstring_length(cx, v) != 0 : v != NULL)
			abort();
	} else {
		if (r > n)
			abort();
		if (!holds_null(k, v)) {
			char *once, *twice;
			once = flat(encode(k, v, &m), m);
			if (decode(k, once, m, 1, &back) != m)
				abort();
			twice = flat(encode(k, back, &m2), m2);
			if (m2 != m || memcmp(once, twice, m) != 0)
				abort();
			free(once);
			free(twice);
		}
	}
	head = k == VALUE || k == RECORD ? 8 : 4;
	if (n >= head && get32(bytes + head - 4) <= n && decode(k, bytes, 0, 0, &back) != r)
		abort();
	free((void *)bytes);
	GC_do_minor(cx);
	return 0;
}
