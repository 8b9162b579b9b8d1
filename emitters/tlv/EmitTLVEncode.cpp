// TLV encoders. Every encoder returns a new string whose bytes are the
// record of its value and stores the record's byte count through `length`
// (when `length` is not NULL). Each type also gets an appending encoder,
// <Type>_tlvencode_append, that writes the record at the end of a chain
// being built and returns the chain's new last chunk, so encoding takes time
// linear in the size of the value, and integers and header words are written
// straight into the chunk. Header words whose value is known only at the end
// (the length) are written into room taken before the fields.
//
// A tagged or container type whose values are not walked (tlvDirect) is
// written by plain functions that call those of the records nested in it.
// Any other such record is written by its type's step,
// <Type>_tlvencode_step, in a frame of the walk runtime's walk (Walk.h),
// which the encoders start (GC_walk_append): the step writes the header,
// the fields or elements, and the records nested in them through the walk,
// and answers the record's byte count; the walk's result is the byte count
// of the nested record done last. The walk tells the walk guard of every
// object it enters, and a value that holds itself ends the process with a
// message. A step writes the integer fields of a tagged record itself, a
// run of them into room taken once (the first run with the header).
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
#include "core/WalkSteps.hpp"

// The integers' shared functions, embedded from emitters/runtime/PrimInt.c.
extern const std::string_view kelvarn_text_PrimInt_c;

namespace kelvarn {

int tlvIntegerBytes(const TypePrimInt& t) { return t.bits == 0 ? 4 : t.bits / 8; }

bool tlvDirect(const TypeRef& t) { return std::holds_alternative<TypeName>(t) && !walksValues(t); }

TLVIntegerRun tlvIntegerRun(const std::vector<FieldSpec>& fields, std::size_t i) {
  const auto bytes = [&](std::size_t k) {
    const auto* p = std::get_if<TypePrimInt>(&getFieldType(fields[k]));
    return p == nullptr ? 0 : tlvIntegerBytes(*p);
  };
  TLVIntegerRun run{i, 0, 0};
  while (run.first > 0 && bytes(run.first - 1) > 0) run.before += bytes(--run.first);
  run.bytes = run.before;
  for (std::size_t k = i; k < fields.size() && bytes(k) > 0; ++k) run.bytes += bytes(k);
  return run;
}

const std::vector<FieldSpec>& tlvFieldsOf(const std::vector<Alternative>& alternatives, const TagSpec& tag) {
  for (const Alternative& a : alternatives)
    if (&a.first == &tag) return a.second;
  throw CompilerError("TLV: no alternative of the tag");
}

std::size_t tlvFieldIndex(const std::vector<FieldSpec>& fields, const FieldSpec& f) {
  return static_cast<std::size_t>(&f - fields.data());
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
// int *length)", the encoder of an integer or its byte-order variant: a stop
// naming it on a NULL context, then `statement`.
void emitIntegerEncoder(Emission& e, const TypeRef& t, std::vector<std::string> suffix, const std::string& statement) {
  const std::string name = e.name(kEncode, t, suffix);
  e.function("struct QLstring *", kEncode, t, std::move(suffix), {Param{getTypeType(t), "x"}, kLength}, [&] {
    emitBody(e, [&] {
      e.line("GC_REQUIRE(cx != NULL, \"$name$\", \"NULL context\");", {{"name", name}});
      e.line(statement);
    });
  });
}

// The "big" (most significant byte first) or "little" variant.
void emitIntegerVariant(Emission& e, const TypeRef& t, bool bigEndian) {
  const std::string bytes = std::to_string(tlvIntegerBytes(std::get<TypePrimInt>(t)));
  emitIntegerEncoder(
      e, t, {bigEndian ? "big" : "little"},
      "return TLV_encode_integer(cx, (unsigned long long)x, " + bytes + ", " + (bigEndian ? "1" : "0") + ", length);");
}

// The bytes most significant first, written into the room at the end of
// the chain that is being built.
void emitIntegerAppend(Emission& e, const TypeRef& t) {
  const std::string bytes = std::to_string(tlvIntegerBytes(std::get<TypePrimInt>(t)));
  emitAppendFunction(e, kEncode, t, {Param{getTypeType(t), "x"}, kLength}, [&] {
    e.line("return TLV_append_integer(cx, tail, (unsigned long long)x, $bytes$, length);", {{"bytes", bytes}});
  });
}

void emitTLVEncodeInt(Emission& e, const TypeRef& t) {
  emitWalk(e);
  e.filepart({"00PrimInt.c", slot::kWalkRuntime, "integers"}, [&] { emitFixedText(e, kelvarn_text_PrimInt_c); });
  emitIntegerEncoder(e, t, {}, "return " + e.call(kEncode, t, {"big"}, {"x", "length"}) + ";");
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

// The record of a field or element that nests, `value` of type `type`,
// written next in the frame above: when it is left to the loop, the step
// keeps in its frame the length word, the bytes so far, its objects and the
// function that goes on (`resume`: the step itself at `at`, or
// TLV_encode_finish) and answers GC_WALK_LATER; otherwise its bytes add to
// `total`. Called directly, the nested step gets `value` as its argument.
void emitNext(Emission& e, const TypeRef& type, std::string_view value, std::string_view resume) {
  e.line("if ((kv_r = GC_walk_call(cx, kv_walk, kv_frame, $step$, $value$, NULL)) == GC_WALK_LATER) {",
         {{"step", e.name(kEncode, type, kStep)}, {"value", value}});
  e.indent([&] {
    e.line("kv_frame->ptr.out = head;");
    e.line("kv_frame->size = total;");
    e.block(resume);
  });
  e.line("}");
  e.line("total = TLV_encode_add(total, kv_r);");
}

// "return GC_walk_keep_objects(kv_frame, <step>, <at>, GC_WALK_LATER,
// <objects>);": a step called directly keeps its objects in its frame too.
std::string keepStep(std::string_view step, std::string_view at, std::string_view objects) {
  return "return GC_walk_keep_objects(kv_frame, " + std::string(step) + ", " + std::string(at) + ", GC_WALK_LATER, " +
         std::string(objects) + ");";
}

// <into>[offset..offset+3] = the header word `value`, most significant byte
// first.
void emitHeaderWord(Emission& e, int offset, std::string_view value, std::string_view into = "head") {
  for (int i = 0; i < 4; ++i)
    e.line(
        "$into$[$at$] = (unsigned char)(($value$ >> $shift$) & 0xFF);",
        {{"into", into}, {"at", std::to_string(offset + i)}, {"value", value}, {"shift", std::to_string(24 - 8 * i)}});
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
        (void)GC_walk_append(cx, retval, $step$, x, length, "$name$");
        return retval;
      }
    )",
            {{"step", step}, {"name", e.name(kEncode, t)}});
  });
  emitAppendFunction(e, kEncode, t, {Param{getTypeType(t), "x"}, kLength}, [&] {
    e.line("return GC_walk_append(cx, tail, $step$, x, length, \"$name$\");",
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

// Whether a step of `alternatives` goes on behind a field that nests: one
// that is not the last of its alternative.
bool resumes(const std::vector<Alternative>& alternatives) {
  for (const Alternative& a : alternatives)
    for (std::size_t i = 0; i + 1 < a.second.size(); ++i)
      if (walksValues(getFieldType(a.second[i]))) return true;
  return false;
}

// The tagged record: the header is taken and the type number written when
// the object is entered, the length word when the fields are in. A NULL
// object and a tag of none of the alternatives give the number 0xFFFFFFFF
// and no fields. The step begins the record and writes fields up to the
// first that is left to the loop; a case of the step goes on behind one,
// from the length word and the bytes kept in the frame. Behind the last
// field of an alternative, TLV_encode_finish does.
void emitTLVEncodeTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitIncludePart(e, t);
  if (tlvDirect(t)) return emitDirectTagged(e, t, alternatives);
  emitEntries(e, t);
  bool flat = false, pieces = false, nests = false;
  for (const Alternative& a : alternatives)
    for (const FieldSpec& f : a.second) {
      (walksValues(getFieldType(f)) ? nests : flat) = true;
      pieces = pieces || (!walksValues(getFieldType(f)) && !std::holds_alternative<TypePrimInt>(getFieldType(f)));
    }
  const bool goesOn = resumes(alternatives);
  const std::string step = e.name(kEncode, t, kStep);
  const auto stepBody = [&] {
    e.line("$type$x = kv_obj;", {{"type", getTypeType(t)}});
    e.line("unsigned char *room, *head;");
    if (flat) e.line("struct QLstring *tail;");
    if (pieces) e.line("unsigned int l;");
    e.line(nests ? "unsigned long total, kv_r;" : "unsigned long total;");
    e.line("(void)kv_other;");
    if (!goesOn) e.line("(void)kv_at;");
    if (goesOn) {
      e.line("if (kv_at != 0)");
      e.indent([&] { e.line("goto kv_resume;"); });
    }
    const auto field = [&](const TagSpec& tag, const FieldSpec& f) {
      return "x->" + getFieldName(tag) + "." + getFieldName(f);
    };
    WalkFieldRuns runs(
        e,
        [&](const TagSpec& tag, const FieldSpec& f) {
          if (!std::holds_alternative<TypePrimInt>(getFieldType(f)))
            return emitAppendPiece(e, getFieldType(f), field(tag, f), "tail", "total");
          // integers go into room taken for their run, the first run into
          // the header's
          const std::vector<FieldSpec>& fields = tlvFieldsOf(alternatives, tag);
          const TLVIntegerRun run = tlvIntegerRun(fields, tlvFieldIndex(fields, f));
          if (run.first > 0 && run.before == 0)
            e.block(R"(
              room = QLstring_append_room(cx, &tail, $bytes$);
              total = TLV_encode_add(total, $bytes$);
            )",
                    {{"bytes", std::to_string(run.bytes)}});
          emitEncoding(e, getFieldType(f), field(tag, f), "room", run.before + (run.first == 0 ? 8 : 0));
        },
        [&](const TagSpec& tag, const FieldSpec& f, const std::string& at) {
          emitNext(e, getFieldType(f), field(tag, f), keepStep(step, at, "x, NULL"));
        },
        "return TLV_encode_end(kv_walk, x, head, total);", "tail = kv_walk->tail;", "kv_walk->tail = tail;");
    runs.lastBy([&](const TagSpec& tag, const FieldSpec& f) {
      emitNext(e, getFieldType(f), field(tag, f), keepStep("TLV_encode_finish", "1", "x, NULL"));
    });
    e.line("if (x != NULL) {");
    e.indent([&] {
      e.line("switch (GETTAG(x)) {");
      emitTagCases(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
        const bool leads = !fields.empty() && std::holds_alternative<TypePrimInt>(getFieldType(fields[0]));
        const std::string header = std::to_string(8 + (leads ? tlvIntegerRun(fields, 0).bytes : 0));
        e.line("room = QLstring_append_room(cx, &kv_walk->tail, $bytes$);", {{"bytes", header}});
        e.line("TLV_put_word(room, $number$UL);", {{"number", std::to_string(getTagTLVType(tag))}});
        e.line("head = room + 4;");
        e.line("total = $bytes$;", {{"bytes", header}});
        runs.run(tag, fields);
      });
      e.block(R"(
        default:
          break;
        }
      )");
    });
    e.block(R"(
      }
      room = QLstring_append_room(cx, &kv_walk->tail, 8);
      TLV_put_word(room, 0xFFFFFFFFUL);
      TLV_put_word(room + 4, 8);
      return 8;
    )");
    if (!goesOn) return;
    e.block(R"(
      kv_resume:
      head = kv_frame->ptr.out;
      total = TLV_encode_add(kv_frame->size, kv_walk->result);
      switch (kv_at) {
    )");
    runs.emitCases([](const TagSpec&, const FieldSpec&) {});
    e.line("}");
    e.line("abort();");
  };
  emitWalkStep(e, kEncode, t, stepBody, {});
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
  const bool nests = walksValues(getFieldType(element));
  const std::string value = "x->" + getFieldName(element) + "[i]";
  const auto stepBody = [&] {
    e.block(R"(
      $type$base = kv_obj;
      $type$x;
      unsigned char *head;
      unsigned long total;
      int i;
    )",
            {{"type", getTypeType(t)}});
    e.line(nests ? "unsigned long kv_r;" : "unsigned int l;");
    if (!nests) {
      e.line("struct QLstring *tail;");
      e.line("(void)kv_other;");
      e.line("(void)kv_at;");
    }
    // the record begun and entered, from its first element
    const auto start = [&] {
      e.line("head = QLstring_append_room(cx, &kv_walk->tail, 4);");
      e.line("if (base == NULL) {");
      e.indent([&] {
        emitHeaderWord(e, 0, "4U");
        e.line("return 4;");
      });
      e.block(R"(
        }
        total = 4;
        x = base;
        i = 0;
      )");
    };
    if (nests) {
      e.line("if (kv_at == 0) {");
      e.indent(start);
      e.block(R"(
        } else {
          head = kv_frame->ptr.out;
          total = TLV_encode_add(kv_frame->size, kv_walk->result);
          x = kv_other;
          i = kv_at;
        }
        do {
          for (; i < x->chunk_num; i++) {
      )");
      e.indent([&] {
        e.indent([&] {
          emitNext(e, getFieldType(element), value, keepStep(e.name(kEncode, t, kStep), "i + 1", "base, x"));
        });
      });
      e.block(R"(
          }
          i = 0;
        } while ((x = x->next) != base);
      )");
    } else {
      start();
      e.block(R"(
        tail = kv_walk->tail;
        do {
          for (; i < x->chunk_num; i++) {
      )");
      e.indent([&] { e.indent([&] { emitAppendPiece(e, getFieldType(element), value, "tail", "total"); }); });
      e.block(R"(
          }
          i = 0;
        } while ((x = x->next) != base);
        kv_walk->tail = tail;
      )");
    }
    e.line("return TLV_encode_end(kv_walk, base, head, total);");
  };
  emitWalkStep(e, kEncode, t, stepBody, {});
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
