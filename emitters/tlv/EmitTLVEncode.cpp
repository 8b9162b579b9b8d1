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
// <Type>_tlvencode_step, which the walk of 00PrimInt.c calls. Each record
// it is inside of has a frame on the walk's own stack; a record nested in it
// is written by a call of the nested step down to TLV_DIRECT_DEPTH steps
// running, and below them by the walk's loop, which goes on from the
// frames that the steps left, so the C stack of an encoder is bounded
// however deep its value nests. The walk tells the engine's walk guard of every object it enters,
// and a value that holds itself ends the process with a message.
//
// An integer record is exactly as wide as its type (4 bytes for int32 and
// uint32 although their C type "long" may be 8 bytes), so the buffer and the
// count are the width itself rather than sizeof(x): a 64-bit and a 32-bit
// build write the same bytes.
#include "emitters/tlv/EmitTLVEncode.hpp"

#include <map>
#include <string>
#include <utility>

#include "core/CSyntax.hpp"
#include "core/FileSlots.hpp"
#include "core/FunctionShapes.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

int tlvIntegerBytes(const TypePrimInt& t) { return t.bits == 0 ? 4 : t.bits / 8; }

namespace {

// Records of a type whose values hold records nested at most this many
// deep (their own counted) are written and read by plain calls, a call of
// the nested type's function for each nested record: the C stack that takes
// is bounded by the definitions, and a call costs less than a frame of the
// walk.
constexpr int kDirectLevels = 8;

using LevelAnswers = std::map<std::pair<const TypeDefBody*, int>, bool>;

// Whether every value of `t` holds records nested at most `levels` deep; a
// type that holds itself never does. `known` keeps the answers of this query
// for the types it meets, so each is looked at once per level.
bool nestsWithin(const TypeRef& t, int levels, LevelAnswers& known) {
  if (std::holds_alternative<TypePrimInt>(t) || std::holds_alternative<TypePrimString>(t)) return true;
  const TypeDefBody* body = firstDefinition(t);
  if (body == nullptr || levels == 0) return false;
  const auto [at, fresh] = known.try_emplace({body, levels}, false);
  if (!fresh) return at->second;
  bool within = true;
  if (const auto* normal = std::get_if<TypeDefNormal>(body)) {
    for (const Alternative& a : normal->alternatives)
      for (const FieldSpec& f : a.second) within = within && nestsWithin(getFieldType(f), levels - 1, known);
  } else {
    within = nestsWithin(getFieldType(std::get<TypeDefContainer>(*body).element), levels - 1, known);
  }
  known[{body, levels}] = within;
  return within;
}

}  // namespace

bool tlvDirect(const TypeRef& t) {
  LevelAnswers known;
  return std::holds_alternative<TypeName>(t) && nestsWithin(t, kDirectLevels, known);
}

bool tlvNests(const TypeRef& t) {
  return !std::holds_alternative<TypePrimInt>(t) && !std::holds_alternative<TypePrimString>(t) && !tlvDirect(t);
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
 * heap when values nest deeper. A type's step function (T_tlvencode_step)
 * writes its record on from where its frame stands: it returns 1 when the
 * frame of a record nested in it is left for the walk's loop to write
 * before the step is called again, and 0 when its record is whole, its
 * byte count in `total`. A step writes a nested record by calling the
 * nested step itself (TLV_encode_next) while fewer than TLV_DIRECT_DEPTH
 * steps are running in the C stack, and leaves it to the loop below that,
 * so an encoder's C stack is bounded however deep its value nests.
 */
struct TLV_encoder;
struct TLV_encode_frame {
	int (*step)(struct GC_context *cx, struct TLV_encoder *w, struct TLV_encode_frame *f);
	void *obj;           /* the value of the record */
	void *chunk;         /* a container's chunk being written */
	unsigned char *head; /* the length word of the header, written last */
	unsigned int total;  /* the bytes of the record so far */
	int at;              /* where the step goes on: 0 at the start; -1 when
	                      * the record is whole once the one nested last is */
};
struct TLV_encoder {
	struct QLstring *tail; /* the last chunk of the string being written */
	struct TLV_encode_frame *frames;
	unsigned long n, cap;
	struct TLV_encode_frame *stop; /* frames from here on are left to the loop */
	struct GC_walk guard;
	const char *name;      /* the function called, for the report */
	struct TLV_encode_frame first[TLV_FIRST_FRAMES];
};
/* Writes the record of `obj` with `step` at the end of the string that `tail`
 * belongs to; returns its new last chunk and stores the record's byte count
 * through `length` (when not NULL). A record of 4 GiB or more, or a value
 * that holds itself (reported as a call of `name`), ends the process. */
struct QLstring *TLV_encode_run(struct GC_context *cx, struct QLstring *tail,
                                int (*step)(struct GC_context *, struct TLV_encoder *, struct TLV_encode_frame *),
                                void *obj, unsigned int *length, const char *name);
/* Pushes the frame of the record of `obj`, which `step` writes, for the
 * loop; returns 1. */
int TLV_encode_push(struct TLV_encoder *w,
                    int (*step)(struct GC_context *, struct TLV_encoder *, struct TLV_encode_frame *), void *obj);
/* Ends the process with the report of a value that holds itself. */
void TLV_encode_holds_itself(struct TLV_encoder *w);
/* Before a step walks into `obj` (not NULL): the walk guard. */
#define TLV_ENCODE_ENTER(w, obj) \
	do { \
		if (GC_WALK_ENTER(&(w)->guard, (obj))) \
			TLV_encode_holds_itself(w); \
	} while (0)
/* Adds the `total` bytes of a nested record to the record of `f`, or ends
 * the process when the sum passes what a length word can tell. */
static inline void
TLV_encode_add(struct TLV_encode_frame *f, unsigned int total)
{
	if (total > 0xFFFFFFFFU - f->total)
		abort();
	f->total += total;
}
/* Ends the record of `f`: leaves its object and writes its length word;
 * returns 0. */
static inline int
TLV_encode_close(struct TLV_encoder *w, struct TLV_encode_frame *f)
{
	unsigned char *head = f->head;
	GC_WALK_LEAVE(&w->guard, f->obj);
	head[0] = (unsigned char)((f->total >> 24) & 0xFF);
	head[1] = (unsigned char)((f->total >> 16) & 0xFF);
	head[2] = (unsigned char)((f->total >> 8) & 0xFF);
	head[3] = (unsigned char)(f->total & 0xFF);
	return 0;
}
/*
 * The record of `obj`, nested in that of `f` (the walk's top frame, though
 * the walk counts its frames only when it leaves some to the loop), written
 * by `step` next: in the frame above `f`, by a call of `step` while the walk
 * allows one, adding its bytes to those of `f` (0); or left in its frame
 * for the loop (1), when the call left a frame of its own or the walk
 * allows none.
 */
static inline int
TLV_encode_next(struct GC_context *cx, struct TLV_encoder *w, struct TLV_encode_frame *f,
                int (*step)(struct GC_context *, struct TLV_encoder *, struct TLV_encode_frame *), void *obj)
{
	struct TLV_encode_frame *next = f + 1;
	if (next >= w->stop) {
		w->n = (unsigned long)(next - w->frames);
		return TLV_encode_push(w, step, obj);
	}
	next->step = step;
	next->obj = obj;
	next->at = 0;
	if (step(cx, w, next))
		return 1;
	TLV_encode_add(f, next->total);
	return 0;
})";

// What the walks of the encoders and the decoders share: the frames that a
// walk keeps in itself, and the growth of its array of frames beyond them.
constexpr std::string_view kCommonDeclarations = R"(#define TLV_FIRST_FRAMES 32
#define TLV_DIRECT_DEPTH 64
/* Doubles a walk's array of frames (of `size` bytes each), taken from the
 * heap once it outgrows the walk's own array `first`. */
void *TLV_more_frames(void *frames, const void *first, unsigned long *cap, size_t size);
/* The frame from which on a walk's steps leave the frames they push to the
 * loop, as the loop runs the step of frame n - 1: TLV_DIRECT_DEPTH on, and
 * no further than `end` (n or more), the end of the array, so that the
 * frames of the steps running stay in place. */
static inline unsigned long
TLV_direct_stop(unsigned long n, unsigned long end)
{
	return end - n < TLV_DIRECT_DEPTH ? end : n + TLV_DIRECT_DEPTH;
})";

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
	unsigned int total = 0;
	w.tail = tail;
	w.frames = w.first;
	w.n = 0;
	w.cap = TLV_FIRST_FRAMES;
	w.name = name;
	GC_walk_init(&w.guard, cx);
	(void)TLV_encode_push(&w, step, obj);
	do {
		struct TLV_encode_frame *f = &w.frames[w.n - 1];
		w.stop = w.frames + TLV_direct_stop(w.n, w.cap);
		if (f->step(cx, &w, f))
			continue;
		/* the record is whole: it adds to the one it is nested in, and closes
		 * those that end with it */
		for (;;) {
			total = f->total;
			if (--w.n == 0)
				break;
			f = &w.frames[w.n - 1];
			TLV_encode_add(f, total);
			if (f->at >= 0)
				break;
			(void)TLV_encode_close(&w, f);
		}
	} while (w.n > 0);
	GC_walk_end(&w.guard);
	if (w.frames != w.first)
		free(w.frames);
	if (length != NULL)
		*length = total;
	return w.tail;
}

void
TLV_encode_holds_itself(struct TLV_encoder *w)
{
	fprintf(stderr, "%s: the value holds itself\n", w->name);
	abort();
})";

// The walk's declarations in 00PrimInt.h (which includes the engine's
// header for the walk guard) and its functions in 00PrimInt.c, after what
// both walks share.
void emitWalk(Emission& e) {
  e.filepart({"00PrimInt.h", slot::kIncludes, "include GCengine.h"}, [&] { e.line("#include \"GCengine.h\""); });
  e.filepart({"00PrimInt.h", slot::kIncludes, "include stdlib.h"}, [&] { e.line("#include <stdlib.h>"); });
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

// "if (TLV_encode_next(cx, tlv_walk, tlv_frame, <step of type>, <value>))
// return 1;": the record of a field or element that nests, written next,
// and the step left to the loop when it is not written yet.
void emitNext(Emission& e, const TypeRef& type, std::string_view value) {
  e.line("if (TLV_encode_next(cx, tlv_walk, tlv_frame, $step$, $value$))",
         {{"step", e.name(kEncode, type, kStep)}, {"value", value}});
  e.indent([&] { e.line("return 1;"); });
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

// The end of the plain writer of a record: the count handed out and the
// chain's last chunk returned.
void emitRecordEnd(Emission& e) {
  e.block(R"(
    if (length != NULL) *length = total;
    return tail;
  )");
}

// The tagged record of a type written by plain calls: the type number and
// the length word go into room taken at the start and are written last,
// when the fields are in.
void emitDirectTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitAppendingFunctions(e, kEncode, t, {Param{getTypeType(t), "x"}, kLength}, [&] {
    e.block(R"(
      unsigned char *head = QLstring_append_room(cx, &tail, 8);
      unsigned long tid = 0xFFFFFFFFUL;
      unsigned int total = 8;
    )");
    if (getFieldNum(alternatives) > 0) e.line("unsigned int l;");
    e.line("if (x != NULL) {");
    e.indent([&] {
      emitTagSwitchBreaking(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
        e.line("tid = $number$;", {{"number", std::to_string(getTagTLVType(tag))}});
        for (const FieldSpec& f : fields)
          emitAppendPiece(e, getFieldType(f), "x->" + getFieldName(tag) + "." + getFieldName(f), "tail", "total");
      });
    });
    e.line("}");
    emitHeaderWord(e, 0, "tid");
    emitHeaderWord(e, 4, "total");
    emitRecordEnd(e);
  });
}

// The container record of a type written by plain calls.
void emitDirectContainer(Emission& e, const TypeRef& t, const FieldSpec& element) {
  emitAppendingFunctions(e, kEncode, t, {Param{getTypeType(t), "base"}, kLength}, [&] {
    e.block(R"(
      unsigned char *head = QLstring_append_room(cx, &tail, 4);
      unsigned int total = 4;
      unsigned int l;
      $type$x = base;
      int i;
    )",
            {{"type", getTypeType(t)}});
    emitElementWalk(e, "base", "x", [&] {
      emitAppendPiece(e, getFieldType(element), "x->" + getFieldName(element) + "[i]", "tail", "total");
    });
    emitHeaderWord(e, 0, "total");
    emitRecordEnd(e);
  });
}

// The tagged record: the type number goes into the header when the object
// is entered, the length word when the fields are in. A NULL object and a
// tag of none of the alternatives give the number 0xFFFFFFFF and no fields.
// Case 0 of the step begins the record and writes fields up to the first
// that nests; every further case goes on behind one that nested.
void emitTLVEncodeTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitIncludePart(e, t);
  if (tlvDirect(t)) return emitDirectTagged(e, t, alternatives);
  emitEntries(e, t);
  bool flat = false;
  for (const Alternative& a : alternatives)
    for (const FieldSpec& f : a.second) flat = flat || !tlvNests(getFieldType(f));
  emitStep(e, t, [&] {
    e.line("$type$x = tlv_frame->obj;", {{"type", getTypeType(t)}});
    e.line("unsigned char *head;");
    if (flat) {
      e.line("struct QLstring *tail;");
      e.line("unsigned int total, l;");
    }
    e.block(R"(
      switch (tlv_frame->at) {
      case 0:
        head = QLstring_append_room(cx, &tlv_walk->tail, 8);
        tlv_frame->head = head + 4;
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
    TLVFieldRuns runs(
        e,
        [&](const TagSpec& tag, const FieldSpec& f) {
          emitAppendPiece(e, getFieldType(f), "x->" + getFieldName(tag) + "." + getFieldName(f), "tail", "total");
        },
        [&](const TagSpec& tag, const FieldSpec& f, bool) {
          emitNext(e, getFieldType(f), "x->" + getFieldName(tag) + "." + getFieldName(f));
        },
        "break;", "tail = tlv_walk->tail;\ntotal = tlv_frame->total;",
        "tlv_walk->tail = tail;\ntlv_frame->total = total;");
    e.indent([&] {
      emitTagCases(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
        emitHeaderWord(e, 0, std::to_string(getTagTLVType(tag)) + "UL");
        runs.run(tag, fields);
      });
      e.line("default:");
      e.indent([&] {
        emitHeaderWord(e, 0, "0xFFFFFFFFUL");
        e.line("break;");
      });
      e.line("}");
      e.line("break;");
    });
    runs.emitCases([](const TagSpec&, const FieldSpec&) {});
    e.line("}");
    e.line("return TLV_encode_close(tlv_walk, tlv_frame);");
  });
}

// The container record: the length word goes into room taken at the start
// and is written when the elements are in. A NULL container gives the
// record of an empty one. Flat elements are all written in one step; an
// element that nests is written next, and when it is left to the loop, the
// step goes on behind it (its chunk and index + 2 in the frame).
void emitTLVEncodeContainer(Emission& e, const TypeRef& t, const FieldSpec& element) {
  emitIncludePart(e, t);
  if (tlvDirect(t)) return emitDirectContainer(e, t, element);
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
          for (; i < x->chunk_num; i++) {
            tlv_frame->chunk = x;
            tlv_frame->at = i + 2;
      )");
      e.indent([&] { e.indent([&] { emitNext(e, getFieldType(element), value); }); });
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
    e.line("return TLV_encode_close(tlv_walk, tlv_frame);");
  });
}

}  // namespace

TLVFieldRuns::TLVFieldRuns(Emission& e, Field flat,
                           std::function<void(const TagSpec&, const FieldSpec&, bool last)> nested, std::string end,
                           std::string load, std::string save)
    : e_(e),
      flat_(std::move(flat)),
      nested_(std::move(nested)),
      end_(std::move(end)),
      load_(std::move(load)),
      save_(std::move(save)) {}

bool TLVFieldRuns::run(const TagSpec& tag, const std::vector<FieldSpec>& fields, std::size_t from) {
  const bool flat = from < fields.size() && !tlvNests(getFieldType(fields[from]));
  if (flat && !load_.empty()) e_.block(load_);
  for (; from < fields.size(); ++from) {
    const FieldSpec& f = fields[from];
    if (!tlvNests(getFieldType(f))) {
      flat_(tag, f);
      continue;
    }
    if (flat && !save_.empty()) e_.block(save_);
    pending_.push_back({&tag, &fields, from + 1});
    const std::string at = std::to_string(pending_.size());
    const bool last = from + 1 == fields.size();
    e_.line("tlv_frame->at = $at$;", {{"at", last ? "-1" : at}});
    nested_(tag, f, last);
    e_.line("goto tlv_at$at$;", {{"at", at}});
    return true;
  }
  if (flat && !save_.empty()) e_.block(save_);
  e_.line(end_);
  return false;
}

void TLVFieldRuns::emitCases(const Field& behind) {
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    const Pending p = pending_[i];
    const std::string at = std::to_string(i + 1);
    if (p.from < p.fields->size()) e_.line("case $at$:", {{"at", at}});
    e_.line("tlv_at$at$:", {{"at", at}});
    e_.indent([&] {
      behind(*p.tag, (*p.fields)[p.from - 1]);
      run(*p.tag, *p.fields, p.from);
    });
  }
}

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
