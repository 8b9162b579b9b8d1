// TLV encoders. Every encoder returns a new string whose bytes are the
// record of its value and stores the record's byte count through `length`
// (when `length` is not NULL). Each type also gets an appending encoder,
// <Type>_tlvencode_append, that writes the record at the end of a chain
// being built and returns the chain's new last chunk, so encoding takes time
// linear in the size of the value, and integers and header words are written
// straight into the chunk. Header words whose value is known only at the end
// (the length) are written into room taken before the fields.
//
// A tagged or container type whose values nest at most a few records deep,
// as its definitions alone decide (tlvDirect), is written by plain
// functions that call those of the records nested in it. Any other such
// record is written by its type's step function, <Type>_tlvencode_step,
// which the walk runtime's TLV_encode_run calls. Each record it is inside of has a
// frame on the walk's own stack; a record nested in it is written by a call
// of the nested step down to TLV_DIRECT_DEPTH steps running, and below them
// by the walk's loop, which goes on from the frames that the steps left, so
// the C stack of an encoder is bounded however deep its value nests. The
// walk tells the walk guard of every object it enters, and a value
// that holds itself ends the process with a message.
//
// An integer record is exactly as wide as its type (4 bytes for int32 and
// uint32 although their C type "long" may be 8 bytes), so the buffer and the
// count are the width itself rather than sizeof(x): a 64-bit and a 32-bit
// build write the same bytes.
#include "emitters/tlv/EmitTLVEncode.hpp"

#include <string>
#include <utility>

#include "core/CSyntax.hpp"
#include "core/FileSlots.hpp"
#include "core/FunctionShapes.hpp"
#include "core/TypeGraph.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

int tlvIntegerBytes(const TypePrimInt& t) { return t.bits == 0 ? 4 : t.bits / 8; }

// Records of a type whose values hold records nested at most a few deep
// (kShallowLevels, their own counted) are written and read by plain calls, a
// call of the nested type's function for each nested record: the C stack
// that takes is bounded by the definitions, and a call costs less than a
// frame of the walk.
bool tlvDirect(const TypeRef& t) { return std::holds_alternative<TypeName>(t) && nestsShallow(t); }

bool tlvNests(const TypeRef& t) {
  return !std::holds_alternative<TypePrimInt>(t) && !std::holds_alternative<TypePrimString>(t) && !tlvDirect(t);
}

namespace {

constexpr TypePrimInt kUint32{false, 32};
constexpr TMethodName kEncode = TMethodName::TMtlvencode;
const Param kLength{"unsigned int *", "length"};
const std::vector<std::string> kStep{"step"};

// The walk (of the walk runtime) in the library's header and 00PrimInt.c,
// which the integers' encoders write.
void emitWalk(Emission& e) {
  emitLibraryHeader(e, "00PrimInt.c");
  e.filepart({"00PrimInt.c", slot::kIncludes, "include stdio.h"}, [&] { e.line("#include <stdio.h>"); });
  e.filepart({"00PrimInt.c", slot::kIncludes, "include stdlib.h"}, [&] { e.line("#include <stdlib.h>"); });
  e.filepart({"00PrimInt.c", slot::kIncludes, "include string.h"}, [&] { e.line("#include <string.h>"); });
}

// "struct QLstring *<name>(struct GC_context *cx, <value type>x, unsigned
// int *length)", the encoder of an integer or its byte-order variant: its
// `locals`, then a stop naming it on a NULL context, then `statements`.
void emitIntegerEncoder(Emission& e, const TypeRef& t, std::vector<std::string> suffix, FunctionRef<void()> locals,
                        FunctionRef<void()> statements) {
  const std::string name = e.name(kEncode, t, suffix);
  e.function("struct QLstring *", kEncode, t, std::move(suffix), {Param{getTypeType(t), "x"}, kLength}, [&] {
    emitBody(e, [&] {
      locals();
      e.line("GC_REQUIRE(cx != NULL, \"$name$\", \"NULL context\");", {{"name", name}});
      statements();
    });
  });
}

// The "big" (most significant byte first) or "little" variant.
void emitIntegerVariant(Emission& e, const TypeRef& t, bool bigEndian) {
  const std::string bytes = std::to_string(tlvIntegerBytes(std::get<TypePrimInt>(t)));
  emitIntegerEncoder(
      e, t, {bigEndian ? "big" : "little"},
      [&] {
        e.line("unsigned int l = $bytes$;", {{"bytes", bytes}});
        e.line("char buf[$bytes$];", {{"bytes", bytes}});
      },
      [&] {
        emitEncoding(e, t, bigEndian);
        e.block(R"(
      if (length != NULL) *length = l;
      return QLstring_new_from_chararray(cx, buf, l);
    )");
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
  emitIntegerEncoder(
      e, t, {}, [] {},
      [&] {
        e.line("return $big$;", {{"big", e.call(kEncode, t, {"big"}, {"x", "length"})}});
      });
  emitIntegerVariant(e, t, false);
  emitIntegerVariant(e, t, true);
  emitIntegerAppend(e, t);
}

// `#include "00PrimInt.h"` under the key of the type's forward declaration of
// itself, so a self-referring type keeps its declaration instead; the
// library's header, with the walk, in the type's source.
void emitIncludePart(Emission& e, const TypeRef& t) {
  e.filepart({getFileName(t, ".h"), slot::kPriorDeclaration, getTypeName(t) + " prior declaration"}, [&] {
    e.line("#include \"$file$\"", {{"file", getFileName(TypeRef{kUint32}, ".h")}});
  });
  emitLibraryHeader(e, getFileName(t, ".c"));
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

// The record of a field or element that nests, written next: when it is
// left to the loop, the step of `self` keeps in its frame what it goes on
// from (`at`, its object `obj`) and returns 0; otherwise its bytes add to
// `total`. `keep` is what else the frame keeps before.
void emitNext(Emission& e, const TypeRef& self, std::string_view obj, const TypeRef& type, std::string_view value,
              std::string_view at, std::string_view keep = "") {
  e.line("if ((l = TLV_encode_next(cx, tlv_walk, tlv_frame, $step$, $value$)) == 0) {",
         {{"step", e.name(kEncode, type, kStep)}, {"value", value}});
  e.indent([&] {
    if (!keep.empty()) e.line(keep);
    e.line("return TLV_encode_leave(tlv_frame, $step$, $obj$, head, total, $at$);",
           {{"step", e.name(kEncode, self, kStep)}, {"obj", obj}, {"at", at}});
  });
  e.line("}");
  e.line("total = TLV_encode_add(total, l);");
}

// <into>[offset..offset+3] = the header word `value`, most significant byte
// first.
void emitHeaderWord(Emission& e, int offset, std::string_view value, std::string_view into = "head") {
  for (int i = 0; i < 4; ++i)
    e.line(
        "$into$[$at$] = (unsigned char)(($value$ >> $shift$) & 0xFF);",
        {{"into", into}, {"at", std::to_string(offset + i)}, {"value", value}, {"shift", std::to_string(24 - 8 * i)}});
}

// "unsigned int <T>_tlvencode_step(struct GC_context *cx, struct
// TLV_encoder *tlv_walk, struct TLV_encode_frame *tlv_frame, void *tlv_obj,
// int tlv_at)" with `body`.
void emitStep(Emission& e, const TypeRef& t, FunctionRef<void()> body) {
  e.libraryFunction("unsigned int", kEncode, t, kStep,
                    {Param{"struct TLV_encoder *", "tlv_walk"}, Param{"struct TLV_encode_frame *", "tlv_frame"},
                     Param{"void *", "tlv_obj"}, Param{"int ", "tlv_at"}},
                    [&] { emitBody(e, body); });
}

// T_tlvencode and T_tlvencode_append: the walk from T's step. T_tlvencode
// stops, naming itself, on a NULL context.
void emitEntries(Emission& e, const TypeRef& t) {
  const std::string step = e.name(kEncode, t, kStep);
  e.function("struct QLstring *", kEncode, t, {}, {Param{getTypeType(t), "x"}, kLength}, [&] {
    e.block(R"(
      {
        struct QLstring *retval;
        GC_REQUIRE(cx != NULL, "$name$", "NULL context");
        retval = QLstring_new(cx);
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
// that is left to the loop; every further case goes on behind one, from
// the length word and the bytes kept in the frame.
void emitTLVEncodeTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitIncludePart(e, t);
  if (tlvDirect(t)) return emitDirectTagged(e, t, alternatives);
  emitEntries(e, t);
  bool flat = false;
  for (const Alternative& a : alternatives)
    for (const FieldSpec& f : a.second) flat = flat || !tlvNests(getFieldType(f));
  emitStep(e, t, [&] {
    e.line("$type$x = tlv_obj;", {{"type", getTypeType(t)}});
    e.line("unsigned char *room, *head;");
    if (flat) e.line("struct QLstring *tail;");
    e.line("unsigned int total, l;");
    e.block(R"(
      switch (tlv_at) {
      case 0:
        room = QLstring_append_room(cx, &tlv_walk->tail, 8);
        if (x == NULL) {
    )");
    e.indent([&] {
      e.indent([&] {
        emitHeaderWord(e, 0, "0xFFFFFFFFUL", "room");
        emitHeaderWord(e, 4, "8U", "room");
        e.line("return 8;");
      });
      e.block(R"(
        }
        TLV_ENCODE_ENTER(tlv_walk, x);
        head = room + 4;
        total = 8;
        switch (GETTAG(x)) {
      )");
    });
    TLVFieldRuns runs(
        e,
        [&](const TagSpec& tag, const FieldSpec& f) {
          emitAppendPiece(e, getFieldType(f), "x->" + getFieldName(tag) + "." + getFieldName(f), "tail", "total");
        },
        [&](const TagSpec& tag, const FieldSpec& f, const std::string& at) {
          emitNext(e, t, "x", getFieldType(f), "x->" + getFieldName(tag) + "." + getFieldName(f), at);
        },
        "break;", "tail = tlv_walk->tail;", "tlv_walk->tail = tail;");
    e.indent([&] {
      emitTagCases(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
        emitHeaderWord(e, 0, std::to_string(getTagTLVType(tag)) + "UL", "room");
        runs.run(tag, fields);
      });
      e.line("default:");
      e.indent([&] {
        emitHeaderWord(e, 0, "0xFFFFFFFFUL", "room");
        e.line("break;");
      });
      e.line("}");
      e.line("break;");
    });
    runs.emitCases([&](const TagSpec&, const FieldSpec&) {
      e.line("head = tlv_frame->head;");
      e.line("total = tlv_frame->total;");
    });
    e.line("default:");
    e.indent([&] { e.line("abort();"); });
    e.line("}");
    e.line("return TLV_encode_end(tlv_walk, x, head, total);");
  });
}

// The container record: the length word goes into room taken at the start
// and is written when the elements are in. A NULL container gives the
// record of an empty one. Elements of a plain type are all written in one
// step; when an element that nests is left to the loop, the step keeps its
// chunk and index + 2 in the frame and goes on behind it.
void emitTLVEncodeContainer(Emission& e, const TypeRef& t, const FieldSpec& element) {
  emitIncludePart(e, t);
  if (tlvDirect(t)) return emitDirectContainer(e, t, element);
  emitEntries(e, t);
  const bool nests = tlvNests(getFieldType(element));
  const std::string value = "x->" + getFieldName(element) + "[i]";
  emitStep(e, t, [&] {
    e.block(R"(
      $type$tlv_base = tlv_obj;
      $type$x;
      unsigned char *head;
      unsigned int total, l;
      int i;
    )",
            {{"type", getTypeType(t)}});
    if (!nests) e.line("struct QLstring *tail;");
    // the record begun and entered, from its first element
    const auto start = [&] {
      e.line("head = QLstring_append_room(cx, &tlv_walk->tail, 4);");
      e.line("if (tlv_base == NULL) {");
      e.indent([&] {
        emitHeaderWord(e, 0, "4U");
        e.line("return 4;");
      });
      e.block(R"(
        }
        TLV_ENCODE_ENTER(tlv_walk, tlv_base);
        total = 4;
        x = tlv_base;
        i = 0;
      )");
    };
    if (nests) {
      e.line("if (tlv_at == 0) {");
      e.indent(start);
      e.block(R"(
        } else {
          head = tlv_frame->head;
          total = tlv_frame->total;
          x = tlv_frame->chunk;
          i = tlv_at - 1;
        }
        do {
          for (; i < x->chunk_num; i++) {
      )");
      e.indent([&] {
        e.indent([&] { emitNext(e, t, "tlv_base", getFieldType(element), value, "i + 2", "tlv_frame->chunk = x;"); });
      });
      e.block(R"(
          }
          i = 0;
        } while ((x = x->next) != tlv_base);
      )");
    } else {
      e.line("(void)tlv_at;");
      start();
      e.block(R"(
        tail = tlv_walk->tail;
        do {
          for (; i < x->chunk_num; i++) {
      )");
      e.indent([&] { e.indent([&] { emitAppendPiece(e, getFieldType(element), value, "tail", "total"); }); });
      e.block(R"(
          }
          i = 0;
        } while ((x = x->next) != tlv_base);
        tlv_walk->tail = tail;
      )");
    }
    e.line("return TLV_encode_end(tlv_walk, tlv_base, head, total);");
  });
}

}  // namespace

TLVFieldRuns::TLVFieldRuns(Emission& e, Field flat, Nested nested, std::string end, std::string load, std::string save)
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
    nested_(tag, f, from + 1 == fields.size() ? "-1" : at);
    e_.line("goto tlv_at$at$;", {{"at", at}});
    return true;
  }
  if (flat && !save_.empty()) e_.block(save_);
  e_.line(end_);
  return false;
}

void TLVFieldRuns::emitCases(const Field& resume) {
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    const Pending p = pending_[i];
    const std::string at = std::to_string(i + 1);
    if (p.from < p.fields->size()) {
      e_.line("case $at$:", {{"at", at}});
      e_.indent([&] { resume(*p.tag, (*p.fields)[p.from - 1]); });
    }
    e_.line("tlv_at$at$:", {{"at", at}});
    e_.indent([&] { run(*p.tag, *p.fields, p.from); });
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
