/* Misuse of the library stops the program with a message naming the
 * function, in every build (this program runs against the library built
 * plainly and with -DNDEBUG, by gcc and by clang): a NULL container, object,
 * string, C string, bytes, buffer, text, record, target, callback or context
 * where the function needs one, an object of another alternative (or of
 * another type), and memory that runs out under a walk or in the engine. Each
 * case runs in a child process, which must end by SIGABRT with its message. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>

#include "GCfunc.h"
#include "GCapi.h"
#include "00Library.h" /* textread_work */
#include "Bin.h"
#include "Wrap.h"
#include "Wraps.h"
#include "Ints.h"
#include "Item.h"
#include "Names.h"

#include "check.h"
#include "stops.h"

/* A new context for a child process (GC_CONTEXT_NEW is a macro). */
static struct GC_context *fresh(void)
{
	return GC_CONTEXT_NEW();
}

/* NULL containers, objects and strings that a method writes into. */
static void ints_add(struct GC_context *cx) { Ints_add(cx, NULL, 1); }
static void ints_addlist(struct GC_context *cx) { Ints_addlist(cx, NULL, Ints_new(cx)); }
static void ints_set(struct GC_context *cx) { Ints_set(cx, NULL, 0, 1); }
/* A store out of range of a list of one element: past its end, and below 0. */
static struct Ints *one_int(struct GC_context *cx)
{
	struct Ints *l = Ints_new(cx);
	Ints_add(cx, l, 5);
	return l;
}
static void ints_set_past(struct GC_context *cx) { Ints_set(cx, one_int(cx), 1, 1); }
static void ints_set_negative(struct GC_context *cx) { Ints_set(cx, one_int(cx), -1, 1); }
static void ints_set_empty(struct GC_context *cx) { Ints_set(cx, Ints_new(cx), 0, 1); }
static void names_set_past(struct GC_context *cx) { Names_set(cx, Names_new(cx), 3, QLstring_new(cx)); }
static void ints_remove(struct GC_context *cx) { Ints_remove(cx, NULL, 1); }
static void ints_removeall(struct GC_context *cx) { Ints_removeall(cx, NULL); }
static void names_add(struct GC_context *cx) { Names_add(cx, NULL, QLstring_new(cx)); }
static void bin_gettag(struct GC_context *cx) { (void)Bin_gettag(cx, NULL); }
static void bin_get(struct GC_context *cx) { (void)Bin_get_bin_m1(cx, NULL); }
static void bin_set(struct GC_context *cx) { Bin_set_leaf_m1(cx, NULL, 1); }
static void bin_apply(struct GC_context *cx) { Bin_apply(cx, NULL, NULL, NULL); }
static void string_add(struct GC_context *cx) { (void)QLstring_add_cstring(cx, NULL, "a"); }
static void string_set(struct GC_context *cx) { (void)QLstring_set_from_cstring(cx, NULL, (char *)"a"); }
static void string_append(struct GC_context *cx) { (void)QLstring_append_cstring(cx, NULL, "a"); }
/* An object of another alternative. */
static void bin_get_other(struct GC_context *cx) { (void)Bin_get_leaf_m1(cx, Bin_new_bin(cx)); }
static void bin_set_other(struct GC_context *cx) { Bin_set_bin_m1(cx, Bin_new_leaf(cx), NULL); }
/* An object of another type, whose tag is none of the type's alternatives,
 * given to the accessors of a field that every alternative has. */
static void item_get_other_type(struct GC_context *cx) { (void)Item_get_label(cx, (union Item *)Bin_new_leaf(cx)); }
static void item_set_other_type(struct GC_context *cx) { Item_set_label(cx, (union Item *)Bin_new_leaf(cx), NULL); }
/* NULL bytes, C strings and buffers. */
static void string_from_cstring(struct GC_context *cx) { (void)QLstring_new_from_cstring(cx, NULL); }
static void string_from_bytes(struct GC_context *cx) { (void)QLstring_new_from_chararray(cx, NULL, 3); }
static void string_add_null(struct GC_context *cx) { (void)QLstring_add_cstring(cx, QLstring_new(cx), NULL); }
static void string_add_bytes(struct GC_context *cx) { (void)QLstring_add_chararray(cx, QLstring_new(cx), NULL, 2); }
static void string_set_null(struct GC_context *cx) { (void)QLstring_set_from_cstring(cx, QLstring_new(cx), NULL); }
static void string_to_null(struct GC_context *cx)
{
	(void)QLstring_to_cstring(cx, QLstring_new_from_cstring(cx, "ab"), NULL, 4);
}
static void string_decode_null(struct GC_context *cx)
{
	struct QLstring *s;
	(void)QLstring_tlvdecode(cx, NULL, &s);
}
/* Decoding: a NULL record (that the decoder would read) or target. */
static void bin_decode_null(struct GC_context *cx)
{
	union Bin *b;
	(void)Bin_tlvdecode(cx, NULL, &b);
}
static void bin_decode_bounded_null(struct GC_context *cx)
{
	union Bin *b;
	(void)Bin_tlvdecode_bounded(cx, NULL, 8, &b);
}
static void ints_decode_target(struct GC_context *cx) { (void)Ints_tlvdecode(cx, "\0\0\0\4", NULL); }
static void ints_decode_bounded_target(struct GC_context *cx) { (void)Ints_tlvdecode_bounded(cx, "\0\0\0\4", 4, NULL); }
static void string_decode_bounded_null(struct GC_context *cx)
{
	struct QLstring *s;
	(void)QLstring_tlvdecode_bounded(cx, NULL, 4, &s);
}
/* Reading: a NULL text or target. */
static void bin_read_text(struct GC_context *cx)
{
	union Bin *b;
	(void)Bin_read(cx, NULL, &b, NULL);
}
static void bin_read_target(struct GC_context *cx) { (void)Bin_read(cx, "leaf 1", NULL, NULL); }
static void ints_read_text(struct GC_context *cx)
{
	struct Ints *l;
	(void)Ints_read(cx, NULL, &l, NULL);
}
static void int32_read_text(struct GC_context *cx)
{
	long v;
	(void)int32_read(cx, NULL, &v, NULL);
}
static void string_read_target(struct GC_context *cx) { (void)QLstring_read(cx, "\"a\"", NULL, NULL); }
/* Memory that runs out while a walk keeps the rest of a value nested half
 * a million deep: the address space limited to what the process holds and
 * 256 KiB, less than the walk's frames take and more than its output. Every
 * walk reports it alike, naming the method called. */
enum walk_method { SHOW, ENCODE, COMPARE };
static enum walk_method short_walk;
/* Nested through the second field, or through the first (where isequal,
 * which compares the first field first, keeps a pair for every level). */
static union Bin *deep_bin(struct GC_context *cx, int first)
{
	union Bin *b = Bin_newset_leaf(cx, 0);
	long i;
	for (i = 1; i < 500000; i++)
		b = first ? Bin_newset_bin(cx, b, Bin_newset_leaf(cx, i)) : Bin_newset_bin(cx, Bin_newset_leaf(cx, i), b);
	return b;
}
static void walk_short_of_memory(struct GC_context *cx)
{
	union Bin *b = deep_bin(cx, short_walk == COMPARE);
	union Bin *twin = short_walk == COMPARE ? deep_bin(cx, 1) : NULL;
	limit_address_space(256UL << 10);
	if (short_walk == SHOW)
		(void)Bin_show(cx, b);
	else if (short_walk == ENCODE)
		(void)Bin_tlvencode(cx, b, NULL);
	else
		(void)Bin_isequal(cx, b, twin);
}
static void show_short_of_memory(struct GC_context *cx)
{
	short_walk = SHOW;
	walk_short_of_memory(cx);
}
static void encode_short_of_memory(struct GC_context *cx)
{
	short_walk = ENCODE;
	walk_short_of_memory(cx);
}
static void compare_short_of_memory(struct GC_context *cx)
{
	short_walk = COMPARE;
	walk_short_of_memory(cx);
}
/* Memory that runs out in the engine, the address space limited as above:
 * for new objects, for a new context, for the records of stores into old
 * objects, and for the objects that a collection keeps. */
static void young_short_of_memory(struct GC_context *cx)
{
	long i;
	limit_address_space(256UL << 10);
	for (i = 0; i < 100000000; i++)
		(void)Bin_newset_leaf(cx, i);
}
static void context_short_of_memory(struct GC_context *cx)
{
	(void)cx;
	limit_address_space(256UL << 10);
	for (;;)
		(void)fresh();
}
static void cards_short_of_memory(struct GC_context *cx)
{
	union Bin *old = Bin_getroot_bin(cx), *young = Bin_new_leaf(cx);
	long i;
	limit_address_space(256UL << 10);
	for (i = 0; i < 100000000; i++)
		Bin_set_bin_m1(cx, old, young);
}
/* A list of 200,000 leaves that the root holds, to be collected with the
 * address space limited. */
static void kept_list(struct GC_context *cx)
{
	union Bin *root = Bin_getroot_bin(cx), *b = Bin_new_leaf(cx);
	long i;
	for (i = 0; i < 200000; i++)
		b = Bin_newset_bin(cx, Bin_newset_leaf(cx, i), b);
	Bin_set_bin_m1(cx, root, b);
	limit_address_space(256UL << 10);
}
static void minor_short_of_memory(struct GC_context *cx)
{
	kept_list(cx);
	GC_do_minor(cx);
}
static void major_short_of_memory(struct GC_context *cx)
{
	kept_list(cx);
	GC_do_major(cx);
}
/* A NULL callback. */
static void ints_foreach(struct GC_context *cx)
{
	struct Ints *l = Ints_new(cx);
	Ints_add(cx, l, 1);
	Ints_foreach(cx, l, NULL);
}
static void empty_foreach(struct GC_context *cx) { Ints_foreach(cx, NULL, NULL); }
static void print_status(struct GC_context *cx) { GC_print_status(cx, NULL); }
/* A NULL context. */
static void bin_new(struct GC_context *cx)
{
	(void)cx;
	(void)Bin_new_leaf(NULL);
}
static void bin_newset(struct GC_context *cx)
{
	(void)cx;
	(void)Bin_newset_leaf(NULL, 1);
}
static void ints_add_nocx(struct GC_context *cx) { Ints_add(NULL, Ints_new(cx), 1); }
static void names_set_nocx(struct GC_context *cx)
{
	struct Names *l = Names_new(cx);
	Names_add(cx, l, NULL);
	Names_set(NULL, l, 0, QLstring_new(cx));
}
static void bin_set_nocx(struct GC_context *cx) { Bin_set_bin_m1(NULL, Bin_new_bin(cx), NULL); }
static void bin_read_nocx(struct GC_context *cx)
{
	union Bin *b;
	(void)cx;
	(void)Bin_read(NULL, "leaf 1", &b, NULL);
}
static void read_work_nocx(struct GC_context *cx)
{
	(void)cx;
	(void)textread_work(NULL);
}
static void bin_show_nocx(struct GC_context *cx) { (void)Bin_show(NULL, Bin_new_leaf(cx)); }
static void bin_show_append_nocx(struct GC_context *cx) { (void)Bin_show_append(NULL, QLstring_new(cx), NULL); }
static void bin_show_append_null(struct GC_context *cx) { (void)Bin_show_append(cx, NULL, Bin_new_leaf(cx)); }
static void bin_encode_nocx(struct GC_context *cx) { (void)Bin_tlvencode(NULL, Bin_new_leaf(cx), NULL); }
static void ints_show_nocx(struct GC_context *cx) { (void)Ints_show(NULL, Ints_new(cx)); }
static void ints_encode_nocx(struct GC_context *cx) { (void)Ints_tlvencode(NULL, Ints_new(cx), NULL); }
static void int32_show_nocx(struct GC_context *cx)
{
	(void)cx;
	(void)int32_show(NULL, 7);
}
static void int32_encode_nocx(struct GC_context *cx)
{
	(void)cx;
	(void)int32_tlvencode(NULL, 7, NULL);
}
static void bin_decode_nocx(struct GC_context *cx)
{
	union Bin *b;
	(void)cx;
	(void)Bin_tlvdecode(NULL, "\0\0\0\1\0\0\0\14\0\0\0\1", &b);
}
static void ints_decode_bounded_nocx(struct GC_context *cx)
{
	struct Ints *l;
	(void)cx;
	(void)Ints_tlvdecode_bounded(NULL, "\0\0\0\4", 4, &l);
}
static void string_decode_bounded_nocx(struct GC_context *cx)
{
	struct QLstring *s;
	(void)cx;
	(void)QLstring_tlvdecode_bounded(NULL, "\0\0\0\4", 4, &s);
}
static void string_new_nocx(struct GC_context *cx)
{
	(void)cx;
	(void)QLstring_new(NULL);
}
static void string_add_nocx(struct GC_context *cx) { (void)QLstring_add_cstring(NULL, QLstring_new(cx), "a"); }
static void minor_nocx(struct GC_context *cx)
{
	(void)cx;
	GC_do_minor(NULL);
}
static void major_nocx(struct GC_context *cx)
{
	(void)cx;
	GC_do_major(NULL);
}

int main(void)
{
	static const struct {
		void (*misuse)(struct GC_context *);
		const char *message;
	} misuses[] = {
		{ints_add, "Ints_add: NULL container\n"},
		{ints_addlist, "Ints_addlist: NULL container\n"},
		{ints_set, "Ints_set: NULL container\n"},
		{ints_set_past, "Ints_set: index out of range\n"},
		{ints_set_negative, "Ints_set: index out of range\n"},
		{ints_set_empty, "Ints_set: index out of range\n"},
		{names_set_past, "Names_set: index out of range\n"},
		{ints_remove, "Ints_remove: NULL container\n"},
		{ints_removeall, "Ints_removeall: NULL container\n"},
		{names_add, "Names_add: NULL container\n"},
		{bin_gettag, "Bin_gettag: NULL object\n"},
		{bin_get, "Bin_get_bin_m1: NULL object\n"},
		{bin_set, "Bin_set_leaf_m1: NULL object\n"},
		{bin_apply, "Bin_apply: NULL object\n"},
		{string_add, "QLstring_add_cstring: NULL string\n"},
		{string_set, "QLstring_set_from_cstring: NULL string\n"},
		{string_append, "QLstring_append_cstring: NULL string\n"},
		{bin_get_other, "Bin_get_leaf_m1: object of another alternative\n"},
		{bin_set_other, "Bin_set_bin_m1: object of another alternative\n"},
		{item_get_other_type, "Item_get_label: object of another alternative\n"},
		{item_set_other_type, "Item_set_label: object of another alternative\n"},
		{string_from_cstring, "QLstring_new_from_cstring: NULL C string\n"},
		{string_from_bytes, "QLstring_new_from_chararray: NULL bytes\n"},
		{string_add_null, "QLstring_add_cstring: NULL C string\n"},
		{string_add_bytes, "QLstring_add_chararray: NULL bytes\n"},
		{string_set_null, "QLstring_set_from_cstring: NULL C string\n"},
		{string_to_null, "QLstring_to_cstring: NULL buffer\n"},
		{string_decode_null, "QLstring_tlvdecode: NULL record\n"},
		{bin_decode_null, "Bin_tlvdecode: NULL record\n"},
		{bin_decode_bounded_null, "Bin_tlvdecode_bounded: NULL record\n"},
		{ints_decode_target, "Ints_tlvdecode: NULL target\n"},
		{ints_decode_bounded_target, "Ints_tlvdecode_bounded: NULL target\n"},
		{string_decode_bounded_null, "QLstring_tlvdecode_bounded: NULL record\n"},
		{bin_read_text, "Bin_read: NULL text\n"},
		{bin_read_target, "Bin_read: NULL target\n"},
		{ints_read_text, "Ints_read: NULL text\n"},
		{int32_read_text, "int32_read: NULL text\n"},
		{string_read_target, "QLstring_read: NULL target\n"},
		{ints_foreach, "Ints_foreach: NULL function\n"},
		{empty_foreach, "Ints_foreach: NULL function\n"},
		{print_status, "GC_print_status: NULL function\n"},
		{bin_new, "Bin_new_leaf: NULL context\n"},
		{bin_newset, "Bin_newset_leaf: NULL context\n"},
		{ints_add_nocx, "Ints_add: NULL context\n"},
		{names_set_nocx, "Names_set: NULL context\n"},
		{bin_set_nocx, "Bin_set_bin_m1: NULL context\n"},
		{bin_read_nocx, "Bin_read: NULL context\n"},
		{read_work_nocx, "textread_work: NULL context\n"},
		{bin_show_nocx, "Bin_show: NULL context\n"},
		{bin_show_append_nocx, "Bin_show_append: NULL context\n"},
		{bin_show_append_null, "Bin_show_append: NULL string\n"},
		{bin_encode_nocx, "Bin_tlvencode: NULL context\n"},
		{ints_show_nocx, "Ints_show: NULL context\n"},
		{ints_encode_nocx, "Ints_tlvencode: NULL context\n"},
		{int32_show_nocx, "int32_show: NULL context\n"},
		{int32_encode_nocx, "int32_tlvencode: NULL context\n"},
		{bin_decode_nocx, "Bin_tlvdecode: NULL context\n"},
		{ints_decode_bounded_nocx, "Ints_tlvdecode_bounded: NULL context\n"},
		{string_decode_bounded_nocx, "QLstring_tlvdecode_bounded: NULL context\n"},
		{string_new_nocx, "QLstring_new: NULL context\n"},
		{string_add_nocx, "QLstring_add_cstring: NULL context\n"},
		{show_short_of_memory, "Bin_show: out of memory\n"},
		{encode_short_of_memory, "Bin_tlvencode: out of memory\n"},
		{compare_short_of_memory, "Bin_isequal: out of memory\n"},
		{young_short_of_memory, "GC_alloc_young: out of memory\n"},
		{context_short_of_memory, "GC_context_new: out of memory\n"},
		{cards_short_of_memory, "GC_add_card: out of memory\n"},
		{minor_short_of_memory, "GC_do_minor: out of memory\n"},
		{major_short_of_memory, "GC_do_major: out of memory\n"},
		{minor_nocx, "GC_do_minor: NULL context\n"},
		{major_nocx, "GC_do_major: NULL context\n"},
	};
	unsigned k;
	for (k = 0; k < sizeof misuses / sizeof misuses[0]; k++)
		CHECK(stops_saying(fresh, misuses[k].misuse, misuses[k].message));
	{
		/* no bytes to read: a record refused, not misuse */
		struct GC_context *cx = fresh();
		union Bin *b = Bin_new_leaf(cx);
		CHECK(Bin_tlvdecode_bounded(cx, NULL, 0, &b) == 0 && b == NULL);
	}
	return check_finish("misuse");
}
