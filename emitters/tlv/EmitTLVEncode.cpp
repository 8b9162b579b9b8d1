// TLV encoders. Every encoder returns a new string whose bytes are the
// record of its value and stores the record's byte count through `length`
// (when `length` is not NULL). Each type also gets an appending encoder,
// <Type>_tlvencode_append, that writes the record at the end of a chain
// being built and returns the chain's new last chunk, so encoding takes time
// linear in the size of the value, and integers and header words are written
// straight into the chunk. Header words whose value is known only at the end
// (the length) are written into room taken before the fields.
//
// A tagged or container record is written by its type's step function,
// <Type>_tlvencode_step, which the walk of 00PrimInt.c calls: a record nested
// in it is not written by a call but by a frame pushed on the walk's own
// stack, so the C stack of an encoder is the same however deep its value
// nests. The walk tells the engine's walk guard of every object it enters,
// and a value that holds itself ends the process with a message.
//
// An integer record is exactly as wide as its type (4 bytes for int32 and
// uint32 although their C type "long" may be 8 bytes), so the buffer and the
// count are the width itself rather than sizeof(x): a 64-bit and a 32-bit
// build write the same bytes.
#include "emitters/tlv/EmitTLVEncode.hpp"

#include <string>

#include "core/CSyntax.hpp"
#include "core/FileSlots.hpp"
#include "core/FunctionShapes.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

int tlvIntegerBytes(const TypePrimInt& t) { return t.bits == 0 ? 4 : t.bits / 8; }

bool tlvNests(const TypeRef& t) {
  return !std::holds_alternative<TypePrimInt>(t) && !std::holds_alternative<TypePrimString>(t);
}

namespace {

constexpr TypePrimInt kUint32{false, 32};
constexpr TMethodName kEncode = TMethodName::TMtlvencode;
const Param kLength{"unsigned int *", "length"};
const std::vector<std::string> kStep{"step"};

// The walk that the step functions of every type share, in 00PrimInt.h.
constexpr std::string_view kWalkDeclarations = R"(/*
 * The walk of the TLV encoders. It keeps a frame for every record it is
 * inside of, in an array that starts in the walk itself and moves to the
 * heap when values nest deeper, so an encoder's C stack is the same however
 * deep its value nests. A type's step function (T_tlvencode_step) writes its
 * record on from where its frame stands: it returns 1 when it has pushed the
 * frame of a record nested in it, which is written before the step is called
 * again, and 0 when its record is whole, its byte count in `total`.
 */
struct TLV_encoder;
struct TLV_encode_frame {
	int (*step)(struct GC_context *cx, struct TLV_encoder *w, struct TLV_encode_frame *f);
	void *obj;           /* the value of the record */
	void *chunk;         /* a container's chunk being written */
	unsigned char *head; /* the header, whose length word is written last */
	unsigned int total;  /* the bytes of the record so far */
	int at;              /* where the step goes on; 0 at the start */
};
struct TLV_encoder {
	struct QLstring *tail; /* the last chunk of the string being written */
	struct TLV_encode_frame *frames;
	unsigned long n, cap;
	struct GC_walk guard;
	const char *name;      /* the function called, for the report */
	int looked;            /* whether the guard has looked at the context */
	struct TLV_encode_frame first[TLV_FIRST_FRAMES];
};
/* Pushes the frame of the record of `obj`, which `step` writes; returns 1. */
int TLV_encode_push(struct TLV_encoder *w,
                    int (*step)(struct GC_context *, struct TLV_encoder *, struct TLV_encode_frame *), void *obj);
/* Writes the record of `obj` with `step` at the end of the string that `tail`
 * belongs to; returns its new last chunk and stores the record's byte count
 * through `length` (when not NULL). A record of 4 GiB or more, or a value
 * that holds itself (reported as a call of `name`), ends the process. */
struct QLstring *TLV_encode_run(struct GC_context *cx, struct QLstring *tail,
                                int (*step)(struct GC_context *, struct TLV_encoder *, struct TLV_encode_frame *),
                                void *obj, unsigned int *length, const char *name);
/*
 * Before a step walks into `obj` (not NULL): the walk guard's count, and past
 * its limit TLV_encode_check, which ends the process with a report when the
 * walk is inside `obj` already (the value holds itself).
 */
#define TLV_ENCODE_ENTER(w, obj) \
	do { \
		if (++(w)->guard.visits > (w)->guard.limit) \
			TLV_encode_check((w), (obj)); \
	} while (0)
void TLV_encode_check(struct TLV_encoder *w, const void *obj);)";

// What the walks of the encoders and the decoders share: the frames that a
// walk keeps in itself, and the growth of its array of frames beyond them.
constexpr std::string_view kCommonDeclarations = R"(#define TLV_FIRST_FRAMES 32
/* Doubles a walk's array of frames (of `size` bytes each), taken from the
 * heap once it outgrows the walk's own array `first`. */
void *TLV_more_frames(void *frames, const void *first, unsigned long *cap, size_t size);)";

constexpr std::string_view kCommonDefinitions = R"(void *
TLV_more_frames(void *frames, const void *first, unsigned long *cap, size_t size)
{
	void *more;
	if (*cap > (size_t)-1 / 2 / size)
		abort();
	if (frames == first) {
		more = malloc(2 * *cap * size);
		if (more != NULL)
			memcpy(more, frames, *cap * size);
	} else
		more = realloc(frames, 2 * *cap * size);
	if (more == NULL)
		abort();
	*cap *= 2;
	return more;
})";

constexpr std::string_view kWalkDefinitions = R"(int
TLV_encode_push(struct TLV_encoder *w,
                int (*step)(struct GC_context *, struct TLV_encoder *, struct TLV_encode_frame *), void *obj)
{
	struct TLV_encode_frame *f;
	if (w->n == w->cap)
		w->frames = (struct TLV_encode_frame *)TLV_more_frames(w->frames, w->first, &w->cap, sizeof *w->frames);
	f = &w->frames[w->n++];
	f->step = step;
	f->obj = obj;
	f->at = 0;
	return 1;
}

struct QLstring *
TLV_encode_run(struct GC_context *cx, struct QLstring *tail,
               int (*step)(struct GC_context *, struct TLV_encoder *, struct TLV_encode_frame *),
               void *obj, unsigned int *length, const char *name)
{
	struct TLV_encoder w;
	unsigned int total;
	w.tail = tail;
	w.frames = w.first;
	w.n = 0;
	w.cap = TLV_FIRST_FRAMES;
	w.name = name;
	w.looked = 0;
	GC_walk_init(&w.guard, cx);
	(void)TLV_encode_push(&w, step, obj);
	for (;;) {
		struct TLV_encode_frame *f = &w.frames[w.n - 1];
		if (f->step(cx, &w, f))
			continue;
		/* the record is whole: it adds to the one it is nested in */
		total = f->total;
		if (--w.n == 0)
			break;
		f = &w.frames[w.n - 1];
		if (total > 0xFFFFFFFFU - f->total)
			abort();
		f->total += total;
	}
	GC_walk_end(&w.guard);
	if (w.frames != w.first)
		free(w.frames);
	if (length != NULL)
		*length = total;
	return w.tail;
}

void
TLV_encode_check(struct TLV_encoder *w, const void *obj)
{
	/*
	 * The first time, the guard takes the objects the context can hold for its
	 * limit; past that, the walk has entered more objects than the context
	 * held then, and the guard keeps the path from here on, though the record
	 * written since has grown the pools.
	 */
	if (w->guard.path == NULL && w->looked++ > 0)
		w->guard.visits = (size_t)-1 / 2;
	if (GC_walk_check(&w->guard, obj)) {
		fprintf(stderr, "%s: the value holds itself\n", w->name);
		abort();
	}
})";

// The walk's declarations in 00PrimInt.h (which includes the engine's
// header for the walk guard) and its functions in 00PrimInt.c, after what
// both walks share.
void emitWalk(Emission& e) {
  e.filepart({"00PrimInt.h", slot::kIncludes, "include GCengine.h"}, [&] { e.line("#include \"GCengine.h\""); });
  e.filepart({"00PrimInt.h", slot::kDeclarations, "TLV common"}, [&] { emitFixedText(e, kCommonDeclarations); });
  e.filepart({"00PrimInt.c", slot::kDefinition, "TLV common"}, [&] { emitFixedText(e, kCommonDefinitions); });
  e.filepart({"00PrimInt.h", slot::kDeclarations, "TLV encode walk"}, [&] { emitFixedText(e, kWalkDeclarations); });
  e.filepart({"00PrimInt.c", slot::kIncludes, "include stdio.h"}, [&] { e.line("#include <stdio.h>"); });
  e.filepart({"00PrimInt.c", slot::kIncludes, "include stdlib.h"}, [&] { e.line("#include <stdlib.h>"); });
  e.filepart({"00PrimInt.c", slot::kIncludes, "include string.h"}, [&] { e.line("#include <string.h>"); });
  e.filepart({"00PrimInt.c", slot::kDefinition, "TLV encode walk"}, [&] { emitFixedText(e, kWalkDefinitions); });
}

// "struct QLstring *<name>(struct GC_context *cx, <value type>x, unsigned
// int *length)", the encoder of an integer or its byte-order variant.
void emitIntegerEncoder(Emission& e, const TypeRef& t, std::vector<std::string> suffix, FunctionRef<void()> body) {
  e.function("struct QLstring *", kEncode, t, std::move(suffix), {Param{getTypeType(t), "x"}, kLength}, body);
}

// The "big" (most significant byte first) or "little" variant.
void emitIntegerVariant(Emission& e, const TypeRef& t, bool bigEndian) {
  const std::string bytes = std::to_string(tlvIntegerBytes(std::get<TypePrimInt>(t)));
  emitIntegerEncoder(e, t, {bigEndian ? "big" : "little"}, [&] {
    emitBody(e, [&] {
      e.line("unsigned int l = $bytes$;", {{"bytes", bytes}});
      e.line("char buf[$bytes$];", {{"bytes", bytes}});
      emitEncoding(e, t, bigEndian);
      e.block(R"(
        if (length != NULL) *length = l;
        return QLstring_new_from_chararray(cx, buf, l);
      )");
    });
  });
}

// The bytes most significant first, written into the room at the end of
// the chain that is being built.
void emitIntegerAppend(Emission& e, const TypeRef& t) {
  const std::string bytes = std::to_string(tlvIntegerBytes(std::get<TypePrimInt>(t)));
  emitAppendFunction(e, kEncode, t, {Param{getTypeType(t), "x"}, kLength}, [&] {
    e.line("unsigned char *buf = QLstring_append_room(cx, &tail, $bytes$);", {{"bytes", bytes}});
    emitEncoding(e, t, true);
    e.line("if (length != NULL) *length = $bytes$;", {{"bytes", bytes}});
    e.line("return tail;");
  });
}

void emitTLVEncodeInt(Emission& e, const TypeRef& t) {
  emitWalk(e);
  emitIntegerEncoder(e, t, {}, [&] { emitReturnBody(e, e.call(kEncode, t, {"big"}, {"x", "length"})); });
  emitIntegerVariant(e, t, false);
  emitIntegerVariant(e, t, true);
  emitIntegerAppend(e, t);
}

// `#include "00PrimInt.h"` under the key of the type's forward declaration of
// itself, so a self-referring type keeps its declaration instead.
// The walk's structures are declared for the step's prototype either way.
void emitIncludePart(Emission& e, const TypeRef& t) {
  e.filepart({getFileName(t, ".h"), slot::kPriorDeclaration, getTypeName(t) + " prior declaration"}, [&] {
    e.line("#include \"$file$\"", {{"file", getFileName(TypeRef{kUint32}, ".h")}});
  });
  e.filepart({getFileName(t, ".h"), slot::kPriorDeclaration, "TLV walks"}, [&] {
    e.line("struct TLV_encoder;");
    e.line("struct TLV_encode_frame;");
    e.line("struct TLV_decoder;");
    e.line("struct TLV_decode_frame;");
  });
}

// "<tail> = <encoder>_append(cx, <tail>, <value>, &l);" and the addition of
// l to the running count `total`, which ends the process rather than wrap
// past what a length word can tell: a field or element whose record is flat
// (an integer or a string).
void emitAppendPiece(Emission& e, const TypeRef& type, std::string_view value, std::string_view tail,
                     std::string_view total) {
  e.block(R"(
    $tail$ = $append$;
    if (l > 0xFFFFFFFFU - $total$) abort();
    $total$ += l;
  )",
          {{"tail", tail}, {"total", total}, {"append", e.call(kEncode, type, kAppendSuffix, {tail, value, "&l"})}});
}

// "return TLV_encode_push(tlv_walk, <step of type>, <value>);": the record of a
// field or element that nests, written next.
void emitPush(Emission& e, const TypeRef& type, std::string_view value) {
  e.line("return TLV_encode_push(tlv_walk, $step$, $value$);",
         {{"step", e.name(kEncode, type, kStep)}, {"value", value}});
}

// head[offset..offset+3] = the header word `value`, most significant byte
// first.
void emitHeaderWord(Emission& e, int offset, std::string_view value) {
  for (int i = 0; i < 4; ++i)
    e.line("head[$at$] = (unsigned char)(($value$ >> $shift$) & 0xFF);",
           {{"at", std::to_string(offset + i)}, {"value", value}, {"shift", std::to_string(24 - 8 * i)}});
}

// "int <T>_tlvencode_step(struct GC_context *cx, struct TLV_encoder *w,
// struct TLV_encode_frame *f)" with `body`.
void emitStep(Emission& e, const TypeRef& t, FunctionRef<void()> body) {
  e.function("int", kEncode, t, kStep,
             {Param{"struct TLV_encoder *", "tlv_walk"}, Param{"struct TLV_encode_frame *", "tlv_frame"}},
             [&] { emitBody(e, body); });
}

// T_tlvencode and T_tlvencode_append: the walk from T's step.
void emitEntries(Emission& e, const TypeRef& t) {
  const std::string step = e.name(kEncode, t, kStep);
  e.function("struct QLstring *", kEncode, t, {}, {Param{getTypeType(t), "x"}, kLength}, [&] {
    e.block(R"(
      {
        struct QLstring *retval = QLstring_new(cx);
        (void)TLV_encode_run(cx, retval, $step$, x, length, "$name$");
        return retval;
      }
    )",
            {{"step", step}, {"name", e.name(kEncode, t)}});
  });
  emitAppendFunction(e, kEncode, t, {Param{getTypeType(t), "x"}, kLength}, [&] {
    e.line("return TLV_encode_run(cx, tail, $step$, x, length, \"$name$\");",
           {{"step", step}, {"name", e.name(kEncode, t, kAppendSuffix)}});
  });
}

// The fields of one alternative from `from` on: the flat ones appended here,
// up to the first that nests, whose frame is pushed after `tlv_frame->at` is set to
// the case that goes on behind it (numbered on from `resume`). Returns
// whether one was pushed.
bool emitFieldsFrom(Emission& e, const TagSpec& tag, const std::vector<FieldSpec>& fields, std::size_t& from,
                    int& resume) {
  for (; from < fields.size(); ++from) {
    const FieldSpec& f = fields[from];
    const std::string value = "x->" + getFieldName(tag) + "." + getFieldName(f);
    if (!tlvNests(getFieldType(f))) {
      emitAppendPiece(e, getFieldType(f), value, "tlv_walk->tail", "tlv_frame->total");
      continue;
    }
    e.line("tlv_frame->at = $at$;", {{"at", std::to_string(++resume)}});
    emitPush(e, getFieldType(f), value);
    ++from;
    return true;
  }
  return false;
}

// The tagged record: the type number goes into the header when the object
// is entered, the length word when the fields are in. A NULL object and a
// tag of none of the alternatives give the number 0xFFFFFFFF and no fields.
// Case 0 of the step begins the record and writes fields up to the first
// that nests; every further case goes on behind one that nested.
void emitTLVEncodeTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitIncludePart(e, t);
  emitEntries(e, t);
  bool flat = false;
  for (const Alternative& a : alternatives)
    for (const FieldSpec& f : a.second) flat = flat || !tlvNests(getFieldType(f));
  emitStep(e, t, [&] {
    e.line("$type$x = tlv_frame->obj;", {{"type", getTypeType(t)}});
    e.line("unsigned char *head;");
    if (flat) e.line("unsigned int l;");
    e.block(R"(
      switch (tlv_frame->at) {
      case 0:
        head = tlv_frame->head = QLstring_append_room(cx, &tlv_walk->tail, 8);
        tlv_frame->total = 8;
        if (x == NULL) {
    )");
    e.indent([&] {
      e.indent([&] {
        emitHeaderWord(e, 0, "0xFFFFFFFFUL");
        emitHeaderWord(e, 4, "8U");
        e.line("return 0;");
      });
      e.block(R"(
        }
        TLV_ENCODE_ENTER(tlv_walk, x);
        switch (GETTAG(x)) {
      )");
    });
    // The cases behind a nested field, collected while case 0 is written.
    std::vector<std::pair<const TagSpec*, std::pair<const std::vector<FieldSpec>*, std::size_t>>> later;
    int resume = 0;
    e.indent([&] {
      emitTagCases(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
        emitHeaderWord(e, 0, std::to_string(getTagTLVType(tag)) + "UL");
        std::size_t from = 0;
        if (emitFieldsFrom(e, tag, fields, from, resume))
          later.push_back({&tag, {&fields, from}});
        else
          e.line("break;");
      });
      e.line("default:");
      e.indent([&] {
        emitHeaderWord(e, 0, "0xFFFFFFFFUL");
        e.line("break;");
      });
      e.line("}");
      e.line("break;");
    });
    int number = 0;
    for (std::size_t i = 0; i < later.size(); ++i) {
      const TagSpec& tag = *later[i].first;
      const std::vector<FieldSpec>& fields = *later[i].second.first;
      std::size_t from = later[i].second.second;
      e.line("case $at$:", {{"at", std::to_string(++number)}});
      e.indent([&] {
        if (emitFieldsFrom(e, tag, fields, from, resume))
          later.push_back({&tag, {&fields, from}});
        else
          e.line("break;");
      });
    }
    e.line("}");
    e.line("GC_WALK_LEAVE(&tlv_walk->guard, x);");
    e.line("head = tlv_frame->head;");
    emitHeaderWord(e, 4, "tlv_frame->total");
    e.line("return 0;");
  });
}

// The container record: the length word goes into room taken at the start
// and is written when the elements are in. A NULL container gives the
// record of an empty one. Flat elements are all written in one step; the
// step stops at an element that nests and goes on behind it (its chunk and
// index + 2 in the frame).
void emitTLVEncodeContainer(Emission& e, const TypeRef& t, const FieldSpec& element) {
  emitIncludePart(e, t);
  emitEntries(e, t);
  const bool nests = tlvNests(getFieldType(element));
  const std::string value = "x->" + getFieldName(element) + "[i]";
  emitStep(e, t, [&] {
    e.block(R"(
      $type$tlv_base = tlv_frame->obj;
      $type$x;
      unsigned char *head;
      int i;
    )",
            {{"type", getTypeType(t)}});
    if (!nests) {
      e.line("struct QLstring *tail;");
      e.line("unsigned int total, l;");
    }
    e.block(R"(
      if (tlv_frame->at == 0) {
        head = tlv_frame->head = QLstring_append_room(cx, &tlv_walk->tail, 4);
        tlv_frame->total = 4;
        if (tlv_base == NULL) {
    )");
    e.indent([&] {
      e.indent([&] {
        emitHeaderWord(e, 0, "4U");
        e.line("return 0;");
      });
    });
    e.block(R"(
        }
        TLV_ENCODE_ENTER(tlv_walk, tlv_base);
        tlv_frame->chunk = tlv_base;
        tlv_frame->at = 1;
      }
      x = tlv_frame->chunk;
      i = tlv_frame->at - 1;
    )");
    if (nests) {
      e.block(R"(
        do {
          if (i < x->chunk_num) {
            tlv_frame->chunk = x;
            tlv_frame->at = i + 2;
      )");
      e.indent([&] { e.indent([&] { emitPush(e, getFieldType(element), value); }); });
      e.block(R"(
          }
          i = 0;
        } while ((x = x->next) != tlv_base);
      )");
    } else {
      e.block(R"(
        tail = tlv_walk->tail;
        total = tlv_frame->total;
        do {
          for (; i < x->chunk_num; i++) {
      )");
      e.indent([&] { e.indent([&] { emitAppendPiece(e, getFieldType(element), value, "tail", "total"); }); });
      e.block(R"(
          }
          i = 0;
        } while ((x = x->next) != tlv_base);
        tlv_walk->tail = tail;
        tlv_frame->total = total;
      )");
    }
    e.line("GC_WALK_LEAVE(&tlv_walk->guard, tlv_base);");
    e.line("head = tlv_frame->head;");
    emitHeaderWord(e, 0, "tlv_frame->total");
    e.line("return 0;");
  });
}

}  // namespace

void emitTLVEncode(Emission& e, const TypeRef& t) {
  emitType(
      e, t, [&](const TypeRef& i) { emitTLVEncodeInt(e, i); }, emitNone,
      [&](const TypeRef& u, const std::vector<Alternative>& alternatives, const auto&) {
        emitTLVEncodeTagged(e, u, alternatives);
      },
      [&](const TypeRef& u, const TagSpec&, const FieldSpec& element, const auto&) {
        emitTLVEncodeContainer(e, u, element);
      });
}

}  // namespace kelvarn
