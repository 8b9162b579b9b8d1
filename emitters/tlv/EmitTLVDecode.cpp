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
#include "core/TypeQueries.hpp"
#include "emitters/tlv/EmitTLVEncode.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

namespace {

constexpr TypePrimInt kUint32{false, 32};
const char* const kBounded = "bounded";
const char* const kNested = "nested";
const char* const kDepthMacro = "TLV_DECODE_MAX_DEPTH";

// The C type of `t` followed by "*": the type of a decoder's target.
ActionParam targetParam(Emission& e, const TypeRef& t) {
  return ActionParam{[&e, t] {
                 emitCType(e, t);
                 e.c("*");
               },
               textAction(e, "x")};
}

// "unsigned int <name>(struct GC_context *cx, const char *str, <params>,
// <type> *x, <more>)" with `body`.
void emitDecoderDecl(Emission& e, const TypeRef& t, std::vector<std::string> suffix, std::vector<ActionParam> params,
                     const Action& body) {
  e.emitFunDecl(textAction(e, "unsigned int"), TMethodName::TMtlvdecode, t, std::move(suffix), params, body);
}

// The parameters of the bounded decoder, and of the nested one with `depth`.
std::vector<ActionParam> boundedParams(Emission& e, const TypeRef& t, bool depth) {
  std::vector<ActionParam> params{textParam(e, "const char *", "str"), textParam(e, "unsigned long ", "size"),
                            targetParam(e, t)};
  if (depth) params.push_back(textParam(e, "unsigned int ", "depth"));
  return params;
}

// uint32_tlvdecode(cx, <at>, <into>);
void emitWordRead(Emission& e, const std::string& at, const std::string& into) {
  e.l("");
  e.emitFunCall(TMethodName::TMtlvdecode, TypeRef{kUint32}, {}, {textAction(e, at), textAction(e, into)});
  e.c(";");
}

// Decodes the field or element of type `t` at `str + ofs` into `target` and
// leaves its byte count in `n`, or goes to `refused` when it does not fit
// into the rest of the record (`length - ofs` bytes). An integer is checked
// here against its width; a string, tagged or container record is checked by
// its own decoder, which is given the room left and returns 0 for a refusal.
void emitFieldDecode(Emission& e, const TypeRef& t, const Action& target) {
  const Action at = textAction(e, "str + ofs");
  if (const auto* p = std::get_if<TypePrimInt>(&t)) {
    e.l("if (length - ofs < " + std::to_string(tlvIntegerBytes(*p)) + ")");
    e.indent([&] { e.l("goto refused;"); });
    e.l("n = ");
    e.emitFunCall(TMethodName::TMtlvdecode, t, {}, {at, target});
    e.c(";");
    return;
  }
  e.l("n = ");
  if (std::holds_alternative<TypePrimString>(t))
    e.emitFunCall(TMethodName::TMtlvdecode, t, {kBounded}, {at, textAction(e, "length - ofs"), target});
  else
    e.emitFunCall(TMethodName::TMtlvdecode, t, {kNested},
                  {at, textAction(e, "length - ofs"), target, textAction(e, "depth + 1")});
  e.c(";");
  e.l("if (n == 0)");
  e.indent([&] { e.l("goto refused;"); });
}

// The start of a nested decoder of a record with a header of `header` bytes,
// which `reads` reads: `*x` is NULL until a record is made, and a record too
// deep, whose header does not fit or whose length word is below the header or
// above `size` gives 0 at once.
void emitHeaderChecks(Emission& e, int header, const Action& reads) {
  const std::string bytes = std::to_string(header);
  e.l("*x = NULL;");
  e.l(std::string("if (depth >= ") + kDepthMacro + " || size < " + bytes + ")");
  e.indent([&] { e.l("return 0;"); });
  reads();
  e.l("if (length < " + bytes + " || length > size)");
  e.indent([&] { e.l("return 0;"); });
}

// "return (unsigned int)length;", and the refusal that a failed field or
// element jumps to.
void emitDecoderEnd(Emission& e, bool refusals) {
  e.l("return (unsigned int)length;");
  if (!refusals) return;
  e.l("refused:");
  e.l("*x = NULL;");
  e.l("return 0;");
}

// T_tlvdecode, which trusts the record's length word, and
// T_tlvdecode_bounded, which reads no more than `size` bytes; both decode
// through T_tlvdecode_nested from depth 0.
void emitEntries(Emission& e, const TypeRef& t) {
  auto callNested = [&](const std::string& size) {
    emitTLVBody(e, [&] {
      e.l("return ");
      e.emitFunCall(TMethodName::TMtlvdecode, t, {kNested},
                    {textAction(e, "str"), textAction(e, size), textAction(e, "x"), textAction(e, "0")});
      e.c(";");
    });
  };
  emitDecoderDecl(e, t, {}, {textParam(e, "const char *", "str"), targetParam(e, t)},
                  [&] { callNested("0xFFFFFFFFUL"); });
  emitDecoderDecl(e, t, {kBounded}, boundedParams(e, t, false), [&] { callNested("size"); });
}

void emitTLVDecodeInt(Emission& e, const TypeRef& t) {
  // How deep the decoders of tagged and container records may nest; every
  // type's source includes 00PrimInt.h through its decoder's include part.
  e.filepart({"00PrimInt.h", 100, "TLV decode depth"}, [&] {
    e.l("/*");
    e.l(" * The deepest nesting of records that the TLV decoders accept: a record");
    e.l(" * nested deeper is refused like a damaged one (the decoder returns 0).");
    e.l(" * Every level is one stack frame of a decoder, of up to about 600 bytes");
    e.l(" * (unoptimised, under AddressSanitizer), so the default needs little more");
    e.l(" * than 1 MB of an 8 MB stack. Build the library with");
    e.l(" * -DTLV_DECODE_MAX_DEPTH=<n> to change it.");
    e.l(" */");
    e.l(std::string("#ifndef ") + kDepthMacro);
    e.l(std::string("#define ") + kDepthMacro + " 2000");
    e.l("#endif");
  });
  emitDecoderDecl(e, t, {}, {textParam(e, "const char *", "str"), targetParam(e, t)}, [&] {
    emitTLVBody(e, [&] {
      e.l("return ");
      e.emitFunCall(TMethodName::TMtlvdecode, t, {"big"}, {textAction(e, "str"), textAction(e, "x")});
      e.c(";");
    });
  });
  // The byte-order variants read nothing but `str`.
  for (const bool bigEndian : {true, false}) {
    emitDecoderDecl(e, t, {bigEndian ? "big" : "little"}, {textParam(e, "const char *", "str"), targetParam(e, t)},
                    [&] {
                      emitTLVBody(e, [&] {
                        e.l("(void)cx;");
                        emitDecoding(e, t, bigEndian);
                      });
                    });
  }
}

// QLstring_tlvdecode_bounded: the string record at `str` when its header and
// its length word fit into `size`, through QLstring_tlvdecode, which refuses
// a length word below the header; otherwise an empty string and 0.
void emitTLVDecodeString(Emission& e, const TypeRef& t) {
  emitDecoderDecl(e, t, {kBounded}, boundedParams(e, t, false), [&] {
    emitTLVBody(e, [&] {
      e.l("unsigned long length;");
      e.l("if (size >= 4) {");
      e.indent([&] {
        emitWordRead(e, "str", "&length");
        e.l("if (length <= size)");
        e.indent([&] {
          e.l("return ");
          e.emitFunCall(TMethodName::TMtlvdecode, t, {}, {textAction(e, "str"), textAction(e, "x")});
          e.c(";");
        });
      });
      e.l("}");
      e.l("*x = ");
      e.emitFunCall(TMethodName::TMnew, t, {}, {});
      e.c(";");
      e.l("return 0;");
    });
  });
}

// (<T>.c, 2, "include"): <string.h> for the tagged reader's strncmp (tagged
// types only), then the header of the integer codecs.
void emitIncludePart(Emission& e, const TypeRef& t, bool tagged) {
  e.filepart({getFileName(t, ".c"), 2, "include"}, [&] {
    if (tagged) e.l("#include <string.h>");
    e.l("#include \"");
    emitFileName(e, TypeRef{kUint32});
    e.c(".h\"");
  });
}

void emitTLVDecodeTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  const bool fields = getFieldNum(alternatives) > 0;
  emitIncludePart(e, t, true);
  emitEntries(e, t);
  emitDecoderDecl(e, t, {kNested}, boundedParams(e, t, true), [&] {
    emitTLVBody(e, [&] {
      e.l(fields ? "unsigned long t, length, ofs;" : "unsigned long t, length;");
      if (fields) e.l("unsigned int n;");
      emitHeaderChecks(e, 8, [&] {
        emitWordRead(e, "str", "&t");
        emitWordRead(e, "str + 4", "&length");
      });
      if (fields) e.l("ofs = 8;");
      e.l("switch(t){");
      e.indent([&] {
        for (const Alternative& alternative : alternatives) {
          const TagSpec& tag = alternative.first;
          const std::vector<FieldSpec>& tagFields = alternative.second;
          e.l("case ");
          emitTagTLVType(e, tag);
          e.c(":");
          e.indent([&] {
            e.l("*x = ");
            e.emitFunCall(TMethodName::TMnew, t, {getTagName(tag)}, {});
            e.c(";");
            for (const FieldSpec& f : tagFields) {
              emitFieldDecode(e, getFieldType(f), [&] {
                e.c("&(*x)->");
                emitFieldName(e, tag);
                e.c(".");
                emitFieldName(e, f);
              });
              e.l("ofs += n;");
            }
            e.l("break;");
          });
        }
        // A type number of no alternative (0xFFFFFFFF stands for a NULL
        // object): NULL, and the record is stepped over whole.
        e.l("default:");
        e.indent([&] { e.l("*x = NULL;"); });
      });
      e.l("}");
      emitDecoderEnd(e, fields);
    });
  });
}

void emitTLVDecodeContainer(Emission& e, const TypeRef& t, const FieldSpec& element) {
  emitIncludePart(e, t, false);
  emitEntries(e, t);
  emitDecoderDecl(e, t, {kNested}, boundedParams(e, t, true), [&] {
    emitTLVBody(e, [&] {
      e.l("unsigned long length, ofs;");
      e.l("unsigned int n;");
      e.l("");
      emitCType(e, element);
      e.c(" field;");
      emitHeaderChecks(e, 4, [&] { emitWordRead(e, "str", "&length"); });
      e.l("ofs = 4;");
      e.l("*x = ");
      e.emitFunCall(TMethodName::TMnew, t, {}, {});
      e.c(";");
      e.l("while (ofs < length){");
      e.indent([&] {
        emitFieldDecode(e, getFieldType(element), textAction(e, "&field"));
        e.l("ofs += n;");
        e.l("");
        e.emitFunCall(TMethodName::TMadd, t, {}, {textAction(e, "*x"), textAction(e, "field")});
        e.c(";");
      });
      e.l("}");
      emitDecoderEnd(e, true);
    });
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
