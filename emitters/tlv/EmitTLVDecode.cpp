// TLV decoders. A decoder reads the record at `str` into `*x` and returns the
// number of bytes the record occupies, so its caller steps to the next one.
//
// Every tagged and container type T gets three decoders:
//   T_tlvdecode(cx, str, x)              the record is trusted to be whole;
//   T_tlvdecode_bounded(cx, str, size, x) at most `size` bytes may be read;
//   T_tlvdecode_nested(cx, str, size, x, depth)
// The first two call the third, which does the work and which the decoders
// of enclosing records call for their fields and elements, with the room
// left in the enclosing record as `size` and one more level of `depth`.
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
#include "core/TypeQueries.hpp"
#include "emitters/tlv/EmitTLVEncode.hpp"

namespace kelvarn {

namespace {

constexpr TypePrimInt kUint32{false, 32};
constexpr TMethodName kDecode = TMethodName::TMtlvdecode;
const char* const kBounded = "bounded";
const char* const kNested = "nested";
const Param kStr{"const char *", "str"};
const Param kSize{"unsigned long ", "size"};
const Param kDepth{"unsigned int ", "depth"};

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

// uint32_tlvdecode(cx, <at>, <into>);
void emitWordRead(Emission& e, std::string_view at, std::string_view into) {
  e.line("$read$;", {{"read", e.call(kDecode, TypeRef{kUint32}, {at, into})}});
}

// Decodes the field or element of type `t` at `str + ofs` into `target` and
// leaves its byte count in `n`, or goes to `refused` when it does not fit
// into the rest of the record (`length - ofs` bytes). An integer is checked
// here against its width; a string, tagged or container record is checked by
// its own decoder, which is given the room left and returns 0 for a refusal.
void emitFieldDecode(Emission& e, const TypeRef& t, std::string_view target) {
  if (const auto* p = std::get_if<TypePrimInt>(&t)) {
    e.block(R"(
      if (length - ofs < $bytes$)
        goto refused;
      n = $decode$;
    )",
            {{"bytes", std::to_string(tlvIntegerBytes(*p))}, {"decode", e.call(kDecode, t, {"str + ofs", target})}});
    return;
  }
  const std::string decode = std::holds_alternative<TypePrimString>(t)
                                 ? e.call(kDecode, t, {kBounded}, {"str + ofs", "length - ofs", target})
                                 : e.call(kDecode, t, {kNested}, {"str + ofs", "length - ofs", target, "depth + 1"});
  e.block(R"(
    n = $decode$;
    if (n == 0)
      goto refused;
  )",
          {{"decode", decode}});
}

// The start of a nested decoder of a record with a header of `header` bytes,
// which `reads` reads: `*x` is NULL until a record is made, and a record too
// deep, whose header does not fit or whose length word is below the header or
// above `size` gives 0 at once.
void emitHeaderChecks(Emission& e, int header, FunctionRef<void()> reads) {
  const std::string bytes = std::to_string(header);
  e.block(R"(
    *x = NULL;
    if (depth >= TLV_DECODE_MAX_DEPTH || size < $bytes$)
      return 0;
  )",
          {{"bytes", bytes}});
  reads();
  e.block(R"(
    if (length < $bytes$ || length > size)
      return 0;
  )",
          {{"bytes", bytes}});
}

// "return (unsigned int)length;", and the refusal that a failed field or
// element jumps to.
void emitDecoderEnd(Emission& e, bool refusals) {
  e.line("return (unsigned int)length;");
  if (!refusals) return;
  e.block(R"(
    refused:
    *x = NULL;
    return 0;
  )");
}

// T_tlvdecode, which trusts the record's length word, and
// T_tlvdecode_bounded, which reads no more than `size` bytes; both decode
// through T_tlvdecode_nested from depth 0.
void emitEntries(Emission& e, const TypeRef& t) {
  emitDecoder(e, t, {}, {kStr, targetParam(t)}, [&] {
    emitReturnBody(e, e.call(kDecode, t, {kNested}, {"str", "0xFFFFFFFFUL", "x", "0"}));
  });
  emitDecoder(e, t, {kBounded}, {kStr, kSize, targetParam(t)}, [&] {
    emitReturnBody(e, e.call(kDecode, t, {kNested}, {"str", "size", "x", "0"}));
  });
}

// How deep the decoders of tagged and container records may nest; every
// type's source includes 00PrimInt.h through its decoder's include part.
void emitDepthLimit(Emission& e) {
  e.filepart({"00PrimInt.h", slot::kDeclarations, "TLV decode depth"}, [&] {
    e.line("/*");
    e.line(" * The deepest nesting of records that the TLV decoders accept: a record");
    e.line(" * nested deeper is refused like a damaged one (the decoder returns 0).");
    e.line(" * Every level is one stack frame of a decoder, of up to about 600 bytes");
    e.line(" * (unoptimised, under AddressSanitizer), so the default needs little more");
    e.line(" * than 1 MB of an 8 MB stack. Build the library with");
    e.line(" * -DTLV_DECODE_MAX_DEPTH=<n> to change it.");
    e.line(" */");
    e.block(R"(
      #ifndef TLV_DECODE_MAX_DEPTH
      #define TLV_DECODE_MAX_DEPTH 2000
      #endif
    )");
  });
}

void emitTLVDecodeInt(Emission& e, const TypeRef& t) {
  emitDepthLimit(e);
  emitDecoder(e, t, {}, {kStr, targetParam(t)}, [&] { emitReturnBody(e, e.call(kDecode, t, {"big"}, {"str", "x"})); });
  // The byte-order variants read nothing but `str`.
  for (const bool bigEndian : {true, false}) {
    emitDecoder(e, t, {bigEndian ? "big" : "little"}, {kStr, targetParam(t)}, [&] {
      emitBody(e, [&] {
        e.line("(void)cx;");
        emitDecoding(e, t, bigEndian);
      });
    });
  }
}

// QLstring_tlvdecode_bounded: the string record at `str` when its header and
// its length word fit into `size`, through QLstring_tlvdecode, which refuses
// a length word below the header; otherwise an empty string and 0.
void emitTLVDecodeString(Emission& e, const TypeRef& t) {
  emitDecoder(e, t, {kBounded}, {kStr, kSize, targetParam(t)}, [&] {
    e.block(R"(
      {
        unsigned long length;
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
             {"new", e.call(TMethodName::TMnew, t, {})}});
  });
}

// (<T>.c, includes): <string.h> for the tagged reader's strncmp (tagged
// types only), then the header of the integer codecs.
void emitIncludePart(Emission& e, const TypeRef& t, bool tagged) {
  e.filepart({getFileName(t, ".c"), slot::kIncludes, "include"}, [&] {
    if (tagged) e.line("#include <string.h>");
    e.line("#include \"$file$\"", {{"file", getFileName(TypeRef{kUint32}, ".h")}});
  });
}

// T_tlvdecode_nested, "unsigned int <name>(struct GC_context *cx, const
// char *str, unsigned long size, <T> *x, unsigned int depth)", whose body
// `statements` writes.
void emitNestedDecoder(Emission& e, const TypeRef& t, FunctionRef<void()> statements) {
  emitDecoder(e, t, {kNested}, {kStr, kSize, targetParam(t), kDepth}, [&] { emitBody(e, statements); });
}

// The cases of the switch over the type number: the object of the
// alternative of that number, and its fields one after another.
void emitAlternativeCases(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitTagCases(
      e, alternatives,
      [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
        e.line("*x = $new$;", {{"new", e.call(TMethodName::TMnew, t, {getTagName(tag)}, {})}});
        for (const FieldSpec& f : fields) {
          emitFieldDecode(e, getFieldType(f), "&(*x)->" + getFieldName(tag) + "." + getFieldName(f));
          e.line("ofs += n;");
        }
        e.line("break;");
      },
      CaseLabel::kTLVType);
  // A type number of no alternative (0xFFFFFFFF stands for a NULL object):
  // NULL, and the record is stepped over whole.
  e.block(R"(
    default:
      *x = NULL;
  )");
}

void emitTLVDecodeTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  const bool fields = getFieldNum(alternatives) > 0;
  emitIncludePart(e, t, true);
  emitEntries(e, t);
  emitNestedDecoder(e, t, [&] {
    e.line(fields ? "unsigned long t, length, ofs;" : "unsigned long t, length;");
    if (fields) e.line("unsigned int n;");
    emitHeaderChecks(e, 8, [&] {
      emitWordRead(e, "str", "&t");
      emitWordRead(e, "str + 4", "&length");
    });
    if (fields) e.line("ofs = 8;");
    e.line("switch(t){");
    e.indent([&] { emitAlternativeCases(e, t, alternatives); });
    e.line("}");
    emitDecoderEnd(e, fields);
  });
}

void emitTLVDecodeContainer(Emission& e, const TypeRef& t, const FieldSpec& element) {
  emitIncludePart(e, t, false);
  emitEntries(e, t);
  emitNestedDecoder(e, t, [&] {
    e.block(R"(
      unsigned long length, ofs;
      unsigned int n;
      $element$ field;
    )",
            {{"element", getTypeType(element)}});
    emitHeaderChecks(e, 4, [&] { emitWordRead(e, "str", "&length"); });
    e.block(R"(
      ofs = 4;
      *x = $new$;
      while (ofs < length){
    )",
            {{"new", e.call(TMethodName::TMnew, t, {})}});
    e.indent([&] {
      emitFieldDecode(e, getFieldType(element), "&field");
      e.line("ofs += n;");
      e.line("$add$;", {{"add", e.call(TMethodName::TMadd, t, {"*x", "field"})}});
    });
    e.line("}");
    emitDecoderEnd(e, true);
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
