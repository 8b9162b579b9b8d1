// TLV decoders. A decoder reads the record at `str` into `*x` and returns the
// number of bytes the record occupies, so its caller steps to the next one.
//
// Every tagged and container type T gets three decoders:
//   T_tlvdecode(cx, str, x)              the record is trusted to be whole;
//   T_tlvdecode_bounded(cx, str, size, x) at most `size` bytes may be read;
//   T_tlvdecode_nested(cx, str, size, x, depth)
// The first two call the third from depth 0. For a type whose records are
// not walked (tlvDirect) that is a plain function that calls those of the
// records nested in it one level deeper. For any other, it runs the walk of
// the walk runtime (Walk.h, TLV_decode_run) from the type's step,
// T_tlvdecode_step, which decodes T's record in a frame of the walk: the
// header, then the fields or elements, the records nested in them through
// the walk, each in the frame above with the room left in the enclosing
// record (and one more level of depth). A step answers the record's length
// (4 or more), its value in its frame's `obj`, or 0 when it is refused;
// the walk's result is the length of the nested record done last. A frame
// is a few words, and every level takes at least a header of 4 bytes of
// the input. A step reads the integer fields of a tagged record itself,
// after one check of the room of each run of them.
//
// A record is refused, with the result 0 and NULL in `*x`, when its header
// does not fit into `size`, its length word is below its header or above
// `size`, a field or element does not fit into what is left of it (an
// integer wider than the room, a nested record refused in turn), or it lies
// deeper than TLV_DECODE_MAX_DEPTH. So nothing outside the record is read,
// every element advances the offset (which ends the loop over them), and a
// refusal anywhere inside refuses the whole record. Offsets and lengths are
// unsigned long, at least 32 bits: a length word always fits, the offset
// never passes the length, and the room left is always taken as
// `length - ofs`, which cannot wrap.
//
// The string type gets QLstring_tlvdecode_bounded here; its other decoder is
// fixed text of QLstring.c.
#include "emitters/tlv/EmitTLVDecode.hpp"

#include <string>

#include "core/CSyntax.hpp"
#include "core/FileSlots.hpp"
#include "core/FunctionShapes.hpp"
#include "core/TypeGraph.hpp"
#include "core/TypeQueries.hpp"
#include "core/WalkSteps.hpp"
#include "emitters/tlv/EmitTLVEncode.hpp"

// The integers' shared functions, embedded from emitters/runtime/PrimInt.c.
extern const std::string_view kelvarn_text_PrimInt_c;

namespace kelvarn {

namespace {

constexpr TypePrimInt kUint32{false, 32};
constexpr TMethodName kDecode = TMethodName::TMtlvdecode;
const char* const kBounded = "bounded";
const char* const kNested = "nested";
const std::vector<std::string> kStep{"step"};
const Param kStr{"const char *", "str"};
const Param kSize{"unsigned long ", "size"};
const Param kDepth{"unsigned int ", "depth"};
// The depth of the records nested in the one a step decodes.
const char* const kWalkDepth = "TLV_decode_depth(kv_walk, kv_frame)";

// "<T> *x": the decoder's target.
Param targetParam(const TypeRef& t) { return Param{getTypeType(t) + "*", "x"}; }

// "unsigned int <name>(struct GC_context *cx, <params>)" with `body`.
void emitDecoder(Emission& e, const TypeRef& t, std::vector<std::string> suffix, std::span<const Param> params,
                 FunctionRef<void()> body) {
  e.function("unsigned int", kDecode, t, std::move(suffix), params, body);
}
void emitDecoder(Emission& e, const TypeRef& t, std::vector<std::string> suffix, std::initializer_list<Param> params,
                 FunctionRef<void()> body) {
  emitDecoder(e, t, std::move(suffix), std::span<const Param>(params.begin(), params.size()), body);
}

// "<into> = TLV_get_word(<at>);": a word of the header.
void emitWordRead(Emission& e, std::string_view at, std::string_view into) {
  e.line("$into$ = TLV_get_word($at$);", {{"into", into}, {"at", at}});
}

// Decodes the flat field or element of type `t` (an integer, a string or a
// record read by plain calls, at `depth`) at `str + ofs` into `target` and
// leaves its byte count in `n`, or refuses the record (`refuse`) when it
// does not fit into the rest of it (`length - ofs` bytes). An integer is
// checked here against its width; a string or record by its own decoder,
// which is given the room left and returns 0 for a refusal.
void emitFlatDecode(Emission& e, const TypeRef& t, std::string_view target, std::string_view depth,
                    std::string_view refuse = "return 0;") {
  if (const auto* p = std::get_if<TypePrimInt>(&t)) {
    e.block(R"(
      if (length - ofs < $bytes$)
        $refuse$
      n = $decode$;
    )",
            {{"bytes", std::to_string(tlvIntegerBytes(*p))},
             {"decode", e.call(kDecode, t, {"str + ofs", target})},
             {"refuse", refuse}});
    return;
  }
  const std::string decode = std::holds_alternative<TypePrimString>(t)
                                 ? e.call(kDecode, t, {kBounded}, {"str + ofs", "length - ofs", target})
                                 : e.call(kDecode, t, {kNested}, {"str + ofs", "length - ofs", target, depth});
  e.block(R"(
    n = $decode$;
    if (n == 0)
      $refuse$
  )",
          {{"decode", decode}, {"refuse", refuse}});
}

// The record of a field or element that nests, of type `type`, decoded
// next in the frame above with the room left: when it is left to the loop
// or refused, the step keeps in its frame the length, `keep` and the
// function that goes on, and answers as the nested step did (`resume`);
// otherwise the record's length is in `n` and its value in the frame above.
void emitNext(Emission& e, const TypeRef& type, std::string_view keep, std::string_view resume) {
  e.block(R"(
    kv_frame[1].ptr.in = str + ofs;
    kv_frame[1].size = length - ofs;
    if ((n = GC_walk_call(cx, kv_walk, kv_frame, $step$, NULL, NULL)) <= GC_WALK_LATER) {
  )",
          {{"step", e.name(kDecode, type, kStep)}});
  e.indent([&] {
    e.line("kv_frame->size = length;");
    e.line(keep);
    e.block(resume);
  });
  e.line("}");
}

// The step itself goes on at `at`, from the offset kept.
void emitNextThenStep(Emission& e, const TypeRef& self, const TypeRef& type, std::string_view at) {
  emitNext(e, type, "kv_frame->ofs = ofs;",
           "return GC_walk_keep(kv_frame, " + e.name(kDecode, self, kStep) + ", " + std::string(at) + ", n);");
}

// What a step goes on from when the loop calls it again: its object and
// offset, kept in its frame, and the length of the record nested last.
void emitResume(Emission& e) {
  e.line("x = kv_frame->obj;");
  e.line("ofs = kv_frame->ofs;");
  e.line("n = kv_walk->result;");
}

// The header of a record of `header` bytes, which `reads` reads into
// `length` (and the type number): refused when the header does not fit into
// the room or the length word is below the header or above the room.
void emitHeaderChecks(Emission& e, int header, FunctionRef<void()> reads) {
  const std::string bytes = std::to_string(header);
  e.line("if (length < $bytes$)", {{"bytes", bytes}});
  e.indent([&] { e.line("return 0;"); });
  reads();
  e.block(R"(
    if (length < $bytes$ || length > size)
      return 0;
    ofs = $bytes$;
  )",
          {{"bytes", bytes}});
}

// T_tlvdecode, which trusts the record's length word, and
// T_tlvdecode_bounded, which reads no more than `size` bytes, both through
// T_tlvdecode_nested from depth 0. Each stops, naming itself, on a NULL
// context or target, or NULL bytes that it would read (`bytesUsed`).
void emitEntries(Emission& e, const TypeRef& t) {
  const auto entry = [&](std::vector<std::string> suffix, std::string_view bytesUsed, std::string_view size) {
    const std::string name = e.name(kDecode, t, suffix);
    const std::string nested = e.call(kDecode, t, {kNested}, {"str", std::string(size), "x", "0"});
    e.block(R"(
      {
        GC_REQUIRE(cx != NULL, "$name$", "NULL context");
        GC_REQUIRE($bytes$, "$name$", "NULL record");
        GC_REQUIRE(x != NULL, "$name$", "NULL target");
        return $nested$;
      }
    )",
            {{"name", name}, {"bytes", bytesUsed}, {"nested", nested}});
  };
  emitDecoder(e, t, {}, {kStr, targetParam(t)}, [&] { entry({}, "str != NULL", "0xFFFFFFFFUL"); });
  emitDecoder(e, t, {kBounded}, {kStr, kSize, targetParam(t)},
              [&] { entry({kBounded}, "str != NULL || size == 0", "size"); });
}

// T_tlvdecode_nested of a type whose records are walked: the walk from
// T's step at `depth`.
void emitWalkedDecoder(Emission& e, const TypeRef& t) {
  emitDecoder(e, t, {kNested}, {kStr, kSize, targetParam(t), kDepth}, [&] {
    e.block(R"(
      {
        void *value;
        unsigned int used = TLV_decode_run(cx, $step$, str, size, depth, &value, "$name$");
        *x = value;
        return used;
      }
    )",
            {{"step", e.name(kDecode, t, kStep)}, {"name", e.name(kDecode, t, {kNested})}});
  });
}

// T_tlvdecode_nested of a type whose records are not walked: the header,
// then `fields`; a field refused refuses the record. `header` is the
// header's size, `fields` whether there are any. The fields are read by
// plain calls one level deeper.
void emitDirectDecoder(Emission& e, const TypeRef& t, int header, bool fields, FunctionRef<void()> locals,
                       FunctionRef<void()> reads, FunctionRef<void()> body) {
  emitDecoder(e, t, {kNested}, {kStr, kSize, targetParam(t), kDepth}, [&] {
    emitBody(e, [&] {
      locals();
      if (fields) e.line("unsigned int n;");
      e.line("*x = NULL;");
      e.line("if (depth >= TLV_DECODE_MAX_DEPTH || size < $bytes$)", {{"bytes", std::to_string(header)}});
      e.indent([&] { e.line("return 0;"); });
      reads();
      e.line("if (length < $bytes$ || length > size)", {{"bytes", std::to_string(header)}});
      e.indent([&] { e.line("return 0;"); });
      if (fields) e.line("ofs = $bytes$;", {{"bytes", std::to_string(header)}});
      body();
      e.line("return (unsigned int)length;");
      if (fields) {
        e.line("refused:");
        e.line("*x = NULL;");
        e.line("return 0;");
      }
    });
  });
}

// The step of T: the record at frame->ptr.in, frame->size bytes of room
// (its length once read, when the step goes on), and its locals; then
// `body`. `flat`: the record has fields or elements read by a call
// (strings, records of a plain type, a container's integers; a tagged
// record's integers are read in the step), `plain` some of a plain
// type, which are given the walk's depth; `nests`: it has some that nest.
void emitStep(Emission& e, const TypeRef& t, bool flat, bool plain, bool nests, FunctionRef<void()> body) {
  const auto stepBody = [&] {
    e.line("const char *str = kv_frame->ptr.in;");
    e.line("unsigned long size = kv_frame->size, length = size, ofs;");
    e.line("$type$x;", {{"type", getTypeType(t)}});
    if (flat || nests) e.line("unsigned long n;");
    if (!nests && !plain) e.line("(void)kv_walk;");
    body();
  };
  emitWalkStep(e, kDecode, t, stepBody, {"kv_obj", "kv_other"});
}

// How deep the decoders of tagged and container records may nest, in
// 00PrimInt.h for the user who sets it (every type's source includes it
// through its decoder's include part); the walk in the library's header.
void emitDepthLimit(Emission& e) {
  e.filepart({"00PrimInt.h", slot::kDeclarations, "TLV decode depth"}, [&] {
    e.block(R"(
      /*
       * The deepest nesting of records that the TLV decoders accept: a record
       * nested deeper is refused like a damaged one (the decoder returns 0).
       * The decoders keep what grows with the nesting on the heap, a few words
       * a level, and every level takes at least 4 bytes of the record, so by
       * default there is no limit but the size of the record: whatever the
       * encoders write decodes. For records from outside, build the library
       * with -DTLV_DECODE_MAX_DEPTH=<n> to refuse those nested deeper than n.
       */
      #ifndef TLV_DECODE_MAX_DEPTH
      #define TLV_DECODE_MAX_DEPTH 0xFFFFFFFFU
      #endif
    )");
  });
  emitLibraryHeader(e, "00PrimInt.c");
}

void emitTLVDecodeInt(Emission& e, const TypeRef& t) {
  emitDepthLimit(e);
  e.filepart({"00PrimInt.c", slot::kWalkRuntime, "integers"}, [&] { emitFixedText(e, kelvarn_text_PrimInt_c); });
  emitDecoder(e, t, {}, {kStr, targetParam(t)}, [&] { emitReturnBody(e, e.call(kDecode, t, {"big"}, {"str", "x"})); });
  // The byte-order variants read nothing but `str`.
  for (const bool bigEndian : {true, false}) {
    emitDecoder(e, t, {bigEndian ? "big" : "little"}, {kStr, targetParam(t)}, [&] {
      const std::string bytes = std::to_string(tlvIntegerBytes(std::get<TypePrimInt>(t)));
      const std::string get = "TLV_get_integer(str, " + bytes + ", " + (bigEndian ? "1" : "0") + ")";
      e.block(R"(
        {
        	(void)cx;
        	*x = $value$;
        	return $bytes$;
        }
      )",
              {{"value", std::get<TypePrimInt>(t).isSigned ? "TLV_signed(" + get + ", " + bytes + ")" : get},
               {"bytes", bytes}});
    });
  }
}

// QLstring_tlvdecode_bounded: the string record at `str` when its header and
// its length word fit into `size`, through QLstring_tlvdecode, which refuses
// a length word below the header; otherwise an empty string and 0. It
// stops, naming itself, on a NULL context or target, or NULL bytes it would
// read.
void emitTLVDecodeString(Emission& e, const TypeRef& t) {
  emitDecoder(e, t, {kBounded}, {kStr, kSize, targetParam(t)}, [&] {
    e.block(R"(
      {
        unsigned long length;
        GC_REQUIRE(cx != NULL, "$name$", "NULL context");
        GC_REQUIRE(str != NULL || size == 0, "$name$", "NULL record");
        GC_REQUIRE(x != NULL, "$name$", "NULL target");
        if (size >= 4) {
          $readLength$;
          if (length <= size)
            return $decode$;
        }
        *x = $new$;
        return 0;
      }
    )",
            {{"readLength", e.call(kDecode, TypeRef{kUint32}, {"str", "&length"})},
             {"decode", e.call(kDecode, t, {"str", "x"})},
             {"new", e.call(TMethodName::TMnew, t, {})},
             {"name", e.name(kDecode, t, {kBounded})}});
  });
}

// (<T>.c, includes): <string.h> for the tagged reader's strncmp (tagged
// types only), then the header of the integer codecs; the library's header
// with the walk.
void emitIncludePart(Emission& e, const TypeRef& t, bool tagged) {
  e.filepart({getFileName(t, ".c"), slot::kIncludes, "include"}, [&] {
    if (tagged) e.line("#include <string.h>");
    e.line("#include \"$file$\"", {{"file", getFileName(TypeRef{kUint32}, ".h")}});
  });
  emitLibraryHeader(e, getFileName(t, ".c"));
}

// "x-><tag>.<field> = kv_frame[1].obj; ofs += n;": the nested field decoded
// last, taken into its place.
void emitTakeNested(Emission& e, const TagSpec& tag, const FieldSpec& f) {
  e.line("x->$tag$.$field$ = kv_frame[1].obj;", {{"tag", getFieldName(tag)}, {"field", getFieldName(f)}});
  e.line("ofs += n;");
}

// The tagged record of a type read by plain calls: the object of the
// alternative of the type number, its fields decoded at one level deeper.
void emitDirectTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  const bool fields = getFieldNum(alternatives) > 0;
  emitDirectDecoder(
      e, t, 8, fields, [&] { e.line(fields ? "unsigned long t, length, ofs;" : "unsigned long t, length;"); },
      [&] {
        emitWordRead(e, "str", "t");
        emitWordRead(e, "str + 4", "length");
      },
      [&] {
        e.line("switch (t) {");
        emitTagCases(
            e, alternatives,
            [&](const TagSpec& tag, const std::vector<FieldSpec>& fs) {
              e.line("*x = $new$;", {{"new", e.call(TMethodName::TMnew, t, {getTagName(tag)}, {})}});
              for (const FieldSpec& f : fs) {
                emitFlatDecode(e, getFieldType(f), "&(*x)->" + getFieldName(tag) + "." + getFieldName(f), "depth + 1",
                               "goto refused;");
                e.line("ofs += n;");
              }
              e.line("break;");
            },
            CaseLabel::kTLVType);
        e.block(R"(
          default:
            break;
          }
        )");
      });
}

// The container record of a type read by plain calls.
void emitDirectContainer(Emission& e, const TypeRef& t, const FieldSpec& element) {
  emitDirectDecoder(
      e, t, 4, true,
      [&] {
        e.line("unsigned long length, ofs;");
        e.line("$element$ field;", {{"element", getTypeType(element)}});
      },
      [&] { emitWordRead(e, "str", "length"); },
      [&] {
        e.line("*x = $new$;", {{"new", e.call(TMethodName::TMnew, t, {})}});
        e.line("while (ofs < length) {");
        e.indent([&] {
          emitFlatDecode(e, getFieldType(element), "&field", "depth + 1", "goto refused;");
          e.line("ofs += n;");
          e.line("$add$;", {{"add", e.call(TMethodName::TMadd, t, {"*x", "field"})}});
        });
        e.line("}");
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

// The step reads the header and makes the object of the alternative of the
// type number, then decodes its fields up to the first that nests; a case
// of the step goes on behind one that nested, and behind the last field of
// an alternative TLV_decode_finish does. A type number of no alternative
// (0xFFFFFFFF stands for a NULL object) gives NULL, and the record is
// stepped over whole.
void emitTLVDecodeTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  bool calls = false, plain = false, nests = false;
  for (const Alternative& a : alternatives)
    for (const FieldSpec& f : a.second) {
      const TypeRef& type = getFieldType(f);
      nests = nests || walksValues(type);
      calls = calls || (!walksValues(type) && !std::holds_alternative<TypePrimInt>(type));
      plain = plain || tlvDirect(type);
    }
  emitIncludePart(e, t, true);
  emitEntries(e, t);
  if (tlvDirect(t)) return emitDirectTagged(e, t, alternatives);
  emitWalkedDecoder(e, t);
  const bool goesOn = resumes(alternatives);
  emitStep(e, t, calls, plain, nests, [&] {
    const auto field = [&](const TagSpec& tag, const FieldSpec& f) {
      return "x->" + getFieldName(tag) + "." + getFieldName(f);
    };
    // The field nested last goes to its place when its record was decoded
    // at once and when the step goes on.
    WalkFieldRuns runs(
        e,
        [&](const TagSpec& tag, const FieldSpec& f) {
          const auto* integer = std::get_if<TypePrimInt>(&getFieldType(f));
          if (integer == nullptr) {
            emitFlatDecode(e, getFieldType(f), "&" + field(tag, f), kWalkDepth);
            e.line("ofs += n;");
            return;
          }
          // the room of a run of integers is checked at its first
          const std::vector<FieldSpec>& fields = tlvFieldsOf(alternatives, tag);
          const TLVIntegerRun run = tlvIntegerRun(fields, tlvFieldIndex(fields, f));
          if (run.before == 0) {
            e.line("if (length - ofs < $bytes$)", {{"bytes", std::to_string(run.bytes)}});
            e.indent([&] { e.line("return 0;"); });
          }
          emitDecoding(e, getFieldType(f), "(str + ofs)", field(tag, f));
          e.line("ofs += $bytes$;", {{"bytes", std::to_string(tlvIntegerBytes(*integer))}});
        },
        [&](const TagSpec& tag, const FieldSpec& f, const std::string& at) {
          emitNextThenStep(e, t, getFieldType(f), at);
          emitTakeNested(e, tag, f);
        },
        "return length;");
    runs.lastBy([&](const TagSpec& tag, const FieldSpec& f) {
      emitNext(e, getFieldType(f), "kv_frame->other = &" + field(tag, f) + ";",
               "return GC_walk_keep(kv_frame, TLV_decode_finish, 1, n);");
      e.line("$field$ = kv_frame[1].obj;", {{"field", field(tag, f)}});
    });
    if (!goesOn) e.line("(void)kv_at;");
    if (goesOn) {
      e.line("if (kv_at != 0)");
      e.indent([&] { e.line("goto kv_resume;"); });
    }
    emitHeaderChecks(e, 8, [&] { emitWordRead(e, "str + 4", "length"); });
    e.line("switch (TLV_get_word(str)) {");
    emitTagCases(
        e, alternatives,
        [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
          e.line("kv_frame->obj = x = $new$;", {{"new", e.call(TMethodName::TMnew, t, {getTagName(tag)}, {})}});
          runs.run(tag, fields);
        },
        CaseLabel::kTLVType);
    e.block(R"(
      default:
        kv_frame->obj = NULL;
        return length;
      }
    )");
    if (!goesOn) return;
    e.line("kv_resume:");
    e.line("switch (kv_at) {");
    runs.emitCases([&](const TagSpec& tag, const FieldSpec& f) {
      emitResume(e);
      emitTakeNested(e, tag, f);
    });
    e.line("}");
    e.line("return 0;");
  });
}

// The container step reads the header and makes the container; elements of
// a plain type are all decoded in one step, and an element that nests is
// decoded next and added when it is whole, at once or when the step goes on.
void emitTLVDecodeContainer(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const bool nests = walksValues(getFieldType(element));
  emitIncludePart(e, t, false);
  emitEntries(e, t);
  if (tlvDirect(t)) return emitDirectContainer(e, t, element);
  emitWalkedDecoder(e, t);
  emitStep(e, t, !nests, tlvDirect(getFieldType(element)), nests, [&] {
    const auto start = [&] {
      emitHeaderChecks(e, 4, [&] { emitWordRead(e, "str", "length"); });
      e.line("kv_frame->obj = x = $new$;", {{"new", e.call(TMethodName::TMnew, t, {})}});
    };
    // the element decoded last, added
    const auto add = [&](std::string_view value, std::string_view used) {
      e.line("$add$;", {{"add", e.call(TMethodName::TMadd, t, {"x", value})}});
      e.line("ofs += $used$;", {{"used", used}});
    };
    if (nests) {
      e.line("if (kv_at == 0) {");
      e.indent(start);
      e.line("} else {");
      e.indent([&] {
        emitResume(e);
        add("kv_frame[1].obj", "n");
      });
      e.line("}");
      e.line("while (ofs < length) {");
      e.indent([&] {
        emitNextThenStep(e, t, getFieldType(element), "1");
        add("kv_frame[1].obj", "n");
      });
      e.line("}");
    } else {
      e.line("$element$ field;", {{"element", getTypeType(element)}});
      e.line("(void)kv_at;");
      start();
      e.line("while (ofs < length) {");
      e.indent([&] {
        emitFlatDecode(e, getFieldType(element), "&field", kWalkDepth);
        add("field", "n");
      });
      e.line("}");
    }
    e.line("return length;");
  });
}

}  // namespace

void emitTLVDecode(Emission& e, const TypeRef& t) {
  emitType(
      e, t, [&](const TypeRef& i) { emitTLVDecodeInt(e, i); }, [&](const TypeRef& s) { emitTLVDecodeString(e, s); },
      [&](const TypeRef& u, const std::vector<Alternative>& alternatives, const auto&) {
        emitTLVDecodeTagged(e, u, alternatives);
      },
      [&](const TypeRef& u, const TagSpec&, const FieldSpec& element, const auto&) {
        emitTLVDecodeContainer(e, u, element);
      });
}

}  // namespace kelvarn
