/*
 * What the functions of the integer types share, in 00PrimInt.c: each is a
 * typed wrapper that passes its type's limits or width to these, which are
 * inlined so that it compiles as if written out for its type.
 */
/* The decimal number at `p` after blanks and opening parentheses, which it
 * closes after the number: an optional sign and digits, whose magnitude
 * grows only while it stays within `negative_limit` after a minus sign,
 * else `positive_limit` (so it never overflows; a number past its limit
 * fails where it begins). With the digits read it sets *magnitude and
 * *negative, then checks what follows: no letter or digit, and the closing
 * parentheses. Answers the position after them, or NULL with the failure
 * noted in *furthest. (strtoll and strtoull cost more than the rest of the
 * reader together.) */
static inline const char *textread_decimal(const char *p, unsigned long long negative_limit,
					   unsigned long long positive_limit, unsigned long long *magnitude,
					   int *negative, const char **furthest) __attribute__((always_inline));
static inline const char *
textread_decimal(const char *p, unsigned long long negative_limit, unsigned long long positive_limit,
		 unsigned long long *magnitude, int *negative, const char **furthest)
{
	const char *end;
	unsigned long long m = 0, limit;
	unsigned digit;
	unsigned long parens = 0;
	int minus;
	TEXTREAD_SKIP(p);
	while (*p == '(') {
		parens++;
		p++;
		TEXTREAD_SKIP(p);
	}
	minus = *p == '-';
	end = minus || *p == '+' ? p + 1 : p;
	digit = (unsigned)(*end - '0');
	if (digit > 9) {
		TEXTREAD_NOTE(furthest, p);
		return NULL; /* failed */
	}
	limit = minus ? negative_limit : positive_limit;
	do {
		/* a limit below 2^32 leaves room for one more digit: it is
		 * compared after the step; a wider one before it as well */
		if ((limit > 0xFFFFFFFFULL && (m > limit / 10 || limit - m * 10 < digit)) || (m = m * 10 + digit) > limit) {
			TEXTREAD_NOTE(furthest, p);
			return NULL; /* failed: out of range */
		}
		digit = (unsigned)(*++end - '0');
	} while (digit <= 9);
	*magnitude = m;
	*negative = minus;
	p = end;
	if (TEXTREAD_IS_WORD(*p)) {
		TEXTREAD_NOTE(furthest, p);
		return NULL; /* failed: need at least one space between words */
	}
	for (; parens != 0; parens--) {
		TEXTREAD_SKIP(p);
		if (*p != ')') {
			TEXTREAD_NOTE(furthest, p);
			return NULL; /* failed */
		}
		p++;
	}
	return p;
}
/* The end of the read of a whole text whose value ends at `p` (NULL: the
 * value failed, furthest where): NULL when only blanks follow it, else the
 * furthest place the read came to. */
static inline const char *
textread_whole(const char *p, const char *furthest)
{
	if (p != NULL) {
		TEXTREAD_SKIP(p);
		if (*p == '\0')
			return NULL; /* OK */
		TEXTREAD_NOTE(&furthest, p);
	}
	return furthest; /* failed */
}
/* The value of a signed number of the magnitude read after a minus sign
 * (`negative`) or without one: the least value's magnitude has no positive
 * counterpart, so one less is negated. */
static inline long long
textread_signed_decimal(unsigned long long magnitude, int negative)
{
	return negative && magnitude != 0 ? -1 - (long long)(magnitude - 1) : (long long)magnitude;
}
/* The shift of byte `i` of an integer record of `bytes` bytes, most
 * significant byte first when `big`. */
#define TLV_SHIFT(i) (8 * (big ? bytes - 1 - (i) : (i)))
/* The integer record of `bytes` bytes (1, 2, 4 or 8) at `s`, most
 * significant byte first when `big`, else least significant first. */
static inline unsigned long long TLV_get_integer(const char *s, unsigned int bytes, int big)
	__attribute__((always_inline));
static inline unsigned long long
TLV_get_integer(const char *s, unsigned int bytes, int big)
{
	const unsigned char *p = (const unsigned char *)s;
	unsigned long long u = (unsigned long long)p[0] << TLV_SHIFT(0);
	if (bytes >= 2)
		u |= (unsigned long long)p[1] << TLV_SHIFT(1);
	if (bytes >= 4)
		u |= (unsigned long long)p[2] << TLV_SHIFT(2) | (unsigned long long)p[3] << TLV_SHIFT(3);
	if (bytes == 8)
		u |= (unsigned long long)p[4] << TLV_SHIFT(4) | (unsigned long long)p[5] << TLV_SHIFT(5) |
		     (unsigned long long)p[6] << TLV_SHIFT(6) | (unsigned long long)p[7] << TLV_SHIFT(7);
	return u;
}
/* The value of the signed integer record `u` of `bytes` bytes, in two's
 * complement whatever the C types' own representation. */
static inline long long
TLV_signed(unsigned long long u, unsigned int bytes)
{
	unsigned long long sign = 1ULL << (8 * bytes - 1);
	if (bytes == 8)
		return (u & sign) ? -1 - (long long)~u : (long long)u;
	return (long long)(u ^ sign) - (long long)sign; /* the sign bit's weight made negative */
}
/* Writes the integer record of `bytes` bytes of `u` (the value converted to
 * unsigned long long) at `p`, in the order TLV_get_integer reads. */
static inline void TLV_put_integer(unsigned char *p, unsigned long long u, unsigned int bytes, int big)
	__attribute__((always_inline));
static inline void
TLV_put_integer(unsigned char *p, unsigned long long u, unsigned int bytes, int big)
{
	p[0] = (unsigned char)(u >> TLV_SHIFT(0));
	if (bytes >= 2)
		p[1] = (unsigned char)(u >> TLV_SHIFT(1));
	if (bytes >= 4) {
		p[2] = (unsigned char)(u >> TLV_SHIFT(2));
		p[3] = (unsigned char)(u >> TLV_SHIFT(3));
	}
	if (bytes == 8) {
		p[4] = (unsigned char)(u >> TLV_SHIFT(4));
		p[5] = (unsigned char)(u >> TLV_SHIFT(5));
		p[6] = (unsigned char)(u >> TLV_SHIFT(6));
		p[7] = (unsigned char)(u >> TLV_SHIFT(7));
	}
}
#undef TLV_SHIFT
/* The record of `u` as a new string; its byte count in *length unless
 * `length` is NULL. */
static inline struct QLstring *
TLV_encode_integer(struct GC_context *cx, unsigned long long u, unsigned int bytes, int big, unsigned int *length)
{
	unsigned char buf[8];
	TLV_put_integer(buf, u, bytes, big);
	if (length != NULL)
		*length = bytes;
	return QLstring_new_from_chararray(cx, (const char *)buf, bytes);
}
/* The record of `u`, most significant byte first, at the end of the chain
 * whose last chunk is `tail`; answers the new last chunk. */
static inline struct QLstring *
TLV_append_integer(struct GC_context *cx, struct QLstring *tail, unsigned long long u, unsigned int bytes,
		   unsigned int *length)
{
	TLV_put_integer(QLstring_append_room(cx, &tail, (int)bytes), u, bytes, 1);
	if (length != NULL)
		*length = bytes;
	return tail;
}
