// TLV decoders. A decoder reads the record at `str` into `*x` and returns the
// number of bytes the record occupies, so its caller steps to the next one.
//
// The decoders are told nothing about where the input ends. The caller of a
// tagged or container decoder hands over a record whose bytes are all there
// as far as its own length word (or its header, when the word is smaller)
// says; from there on the decoder stays inside its record: a length word
// smaller than the header counts as the header alone, and before each field
// or element it checks that the nested record fits into the rest of its own
// record (its header, and a length word no smaller than that header and no
// larger than the room left). A nested record that does not fit ends the
// decoding of the fields or elements; what was decoded so far is kept and
// the record's length is still the result. So damaged input never leads a
// decoder outside the caller's record, and every element of a container
// advances the offset, which ends the loop.
#include "emitters/codec/EmitTLVDecode.hpp"

#include <string>

#include "core/TulvaneHeavyUser.hpp"
#include "core/TulvaneTypeQueries.hpp"
#include "emitters/codec/EmitTLVEncode.hpp"
#include "emitters/declarations/ContainerAccess.hpp"

namespace kelvarn {

namespace {

constexpr TypePrimInt kUint32{false, 32};

// "unsigned int <name>(struct GC_context *cx, const char *str, <type> *x)"
// with `body`.
void emitDecoderDecl(Emission& e, const TypeRef& t, std::vector<std::string> suffix, const Action& body) {
  e.emitFunDecl(textAction(e, "unsigned int"), TMethodName::TMtlvdecode, t, std::move(suffix),
                {textParam(e, "const char *", "str"), Param{[&] {
                                                              emitTypeType(e, t);
                                                              e.c("*");
                                                            },
                                                            textAction(e, "x")}},
                body);
}

// uint32_tlvdecode(cx, <at>, <into>);
void emitWordRead(Emission& e, const std::string& at, const std::string& into) {
  e.l("");
  e.emitFunCall(TMethodName::TMtlvdecode, TypeRef{kUint32}, {}, {textAction(e, at), textAction(e, into)});
  e.c(";");
}

// The header of a string, container or tagged record: its byte count and the
// offset of its length word.
struct Header {
  int bytes;
  int lengthAt;
};

Header headerOf(const TypeRef& t) {
  const TypeDefBody* body = firstDefinition(t);
  if (body && std::holds_alternative<TypeDefNormal>(body->base())) return {8, 4};
  return {4, 0};
}

// Whether a record of this type starts with a length word, which the guard
// reads into `n`.
bool hasLengthWord(const TypeRef& t) { return !std::holds_alternative<TypePrimInt>(t); }

// "if (<the record of type t at str + ofs does not fit before length>)" and
// "break;" one level deeper. An integer needs its width; a string,
// container or tagged record needs its header and a length word from the
// header's size up to the room left.
void emitFitGuard(Emission& e, const TypeRef& t) {
  if (const auto* p = std::get_if<TypePrimInt>(&t)) {
    e.l("if (length - ofs < " + std::to_string(tlvIntegerBytes(*p)) + ")");
  } else {
    const Header h = headerOf(t);
    const std::string bytes = std::to_string(h.bytes);
    e.l("if (length - ofs < " + bytes + " || (");
    e.emitFunCall(TMethodName::TMtlvdecode, TypeRef{kUint32}, {},
                  {textAction(e, h.lengthAt == 0 ? "str + ofs" : "str + ofs + " + std::to_string(h.lengthAt)),
                   textAction(e, "&n")});
    e.c(", n < " + bytes + " || n > length - ofs))");
  }
  e.indent([&] { e.l("break;"); });
}

void emitTLVDecodeInt(Emission& e, const TypeRef& t) {
  emitDecoderDecl(e, t, {}, [&] {
    emitTLVBody(e, [&] {
      e.l("return ");
      e.emitFunCall(TMethodName::TMtlvdecode, t, {"big"}, {textAction(e, "str"), textAction(e, "x")});
      e.c(";");
    });
  });
  // The byte-order variants read nothing but `str`.
  for (const bool bigEndian : {true, false}) {
    emitDecoderDecl(e, t, {bigEndian ? "big" : "little"}, [&] {
      emitTLVBody(e, [&] {
        e.l("(void)cx;");
        emitDecoding(e, t, bigEndian);
      });
    });
  }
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
  bool lengthWords = false;
  for (const auto& alternative : alternatives)
    for (const FieldSpec& f : alternative.second) lengthWords = lengthWords || hasLengthWord(getFieldType(f));

  emitIncludePart(e, t, true);
  emitDecoderDecl(e, t, {}, [&] {
    emitTLVBody(e, [&] {
      e.l("unsigned int ofs = 0;");
      e.l("unsigned long t, length;");
      if (lengthWords) e.l("unsigned long n;");
      emitWordRead(e, "str", "&t");
      emitWordRead(e, "str + 4", "&length");
      e.l("ofs = 8;");
      if (getFieldNum(alternatives) == 0) e.l("(void)ofs;");
      e.l("if (length < 8)");
      e.indent([&] { e.l("length = 8;"); });
      e.l("switch(t){");
      e.indent([&] {
        for (const auto& [tag, fields] : alternatives) {
          e.l("case ");
          emitTagTLVType(e, tag);
          e.c(":");
          e.indent([&] {
            e.l("*x = ");
            e.emitFunCall(TMethodName::TMnew, t, {getTagName(tag)}, {});
            e.c(";");
            for (const FieldSpec& f : fields) {
              emitFitGuard(e, getFieldType(f));
              e.l("ofs += ");
              e.emitFunCall(TMethodName::TMtlvdecode, getFieldType(f), {}, {textAction(e, "str + ofs"), [&] {
                                                                              e.c("&(*x)->");
                                                                              emitFieldName(e, tag);
                                                                              e.c(".");
                                                                              emitFieldName(e, f);
                                                                            }});
              e.c(";");
            }
            e.l("break;");
          });
        }
        e.l("default:");
        e.indent([&] { e.l("*x = NULL;"); });
      });
      e.l("}");
      e.l("return length;");
    });
  });
}

void emitTLVDecodeContainer(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const TypeRef& elementType = getFieldType(element);
  emitIncludePart(e, t, false);
  emitDecoderDecl(e, t, {}, [&] {
    emitTLVBody(e, [&] {
      e.l("unsigned int ofs;");
      e.l("");
      emitTypeType(e, element);
      e.c(" field;");
      e.l("unsigned long length;");
      if (hasLengthWord(elementType)) e.l("unsigned long n;");
      emitWordRead(e, "str", "&length");
      e.l("ofs = 4;");
      e.l("if (length < 4)");
      e.indent([&] { e.l("length = 4;"); });
      e.l("*x = ");
      e.emitFunCall(TMethodName::TMnew, t, {}, {});
      e.c(";");
      e.l("while (ofs < length){");
      e.indent([&] {
        emitFitGuard(e, elementType);
        e.l("ofs += ");
        e.emitFunCall(TMethodName::TMtlvdecode, elementType, {}, {textAction(e, "str + ofs"), textAction(e, "&field")});
        e.c(";");
        e.l("");
        e.emitFunCall(TMethodName::TMadd, t, {}, {textAction(e, "*x"), textAction(e, "field")});
        e.c(";");
      });
      e.l("}");
      e.l("return length;");
    });
  });
}

}  // namespace

void emitTLVDecode(Emission& e, const TypeRef& t) {
  emitType(
      e, t, [&](const TypeRef& i) { emitTLVDecodeInt(e, i); }, emitNone,
      [&](const TypeRef& u, const std::vector<Alternative>& alternatives, const auto&) {
        emitTLVDecodeTagged(e, u, alternatives);
      },
      [&](const TypeRef& u, const TagSpec&, const FieldSpec& element, const auto&) {
        emitTLVDecodeContainer(e, u, element);
      });
}

}  // namespace kelvarn
