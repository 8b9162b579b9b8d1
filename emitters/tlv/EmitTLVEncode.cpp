// TLV encoders. Every encoder returns a new string whose bytes are the
// record of its value and stores the record's byte count through `length`
// (when `length` is not NULL). Each type also gets an appending encoder,
// <Type>_tlvencode_append, that writes the record at the end of a chain
// being built and returns the chain's new last chunk: records nest by
// appending at that chunk, so encoding takes time linear in the size of the
// value however deep it nests, and integers and header words are written
// straight into the chunk. Header words whose value is known only at the end
// (the length) are written into room taken before the fields.
//
// An integer record is exactly as wide as its type (4 bytes for int32 and
// uint32 although their C type "long" may be 8 bytes), so the buffer and the
// count are the width itself rather than sizeof(x): a 64-bit and a 32-bit
// build write the same bytes.
#include "emitters/tlv/EmitTLVEncode.hpp"

#include <string>

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

int tlvIntegerBytes(const TypePrimInt& t) { return t.bits == 0 ? 4 : t.bits / 8; }

void emitTLVBody(Emission& e, const Action& statements) {
  e.l("{");
  e.indent(statements);
  e.l("}");
}

namespace {

constexpr TypePrimInt kUint32{false, 32};
const std::vector<std::string> kAppend{"append"};

// The value parameter: "<value type><value>".
ActionParam valueParam(Emission& e, const TypeRef& t, const char* value) {
  return ActionParam{[&e, &t] { emitCType(e, t); }, textAction(e, value)};
}

// "struct QLstring *<name>(struct GC_context *cx, <value type><value>,
// unsigned int *length)" with `body`.
void emitEncoderDecl(Emission& e, const TypeRef& t, std::vector<std::string> suffix, const char* value,
                     const Action& body) {
  e.emitFunDecl(textAction(e, "struct QLstring *"), TMethodName::TMtlvencode, t, std::move(suffix),
                {valueParam(e, t, value), textParam(e, "unsigned int *", "length")}, body);
}

// The appending encoder: "struct QLstring *<name>(struct GC_context *cx,
// struct QLstring *tail, <value type><value>, unsigned int *length)". It
// writes the record after the last chunk reached from `tail` and returns the
// last chunk afterwards, so that the encoder of an enclosing record goes on
// appending there without walking what was written.
void emitAppendDecl(Emission& e, const TypeRef& t, const char* value, const Action& body) {
  e.emitFunDecl(textAction(e, "struct QLstring *"), TMethodName::TMtlvencode, t, kAppend,
                {textParam(e, "struct QLstring *", "tail"), valueParam(e, t, value),
                 textParam(e, "unsigned int *", "length")},
                body);
}

// The encoder that returns a new string: the record appended to an empty one.
void emitEncoderViaAppend(Emission& e, const TypeRef& t, const char* value) {
  emitEncoderDecl(e, t, {}, value, [&] {
    emitTLVBody(e, [&] {
      e.l("struct QLstring *retval;");
      e.l("retval = QLstring_new(cx);");
      e.l("(void)");
      e.emitFunCall(TMethodName::TMtlvencode, t, kAppend,
                    {textAction(e, "retval"), textAction(e, value), textAction(e, "length")});
      e.c(";");
      e.l("return retval;");
    });
  });
}

// The "big" (most significant byte first) or "little" variant.
void emitIntegerVariant(Emission& e, const TypeRef& t, bool bigEndian) {
  const std::string bytes = std::to_string(tlvIntegerBytes(std::get<TypePrimInt>(t)));
  emitEncoderDecl(e, t, {bigEndian ? "big" : "little"}, "x", [&] {
    emitTLVBody(e, [&] {
      e.l("unsigned int l = " + bytes + ";");
      e.l("char buf[" + bytes + "];");
      emitEncoding(e, t, bigEndian);
      e.l("if (length != NULL) *length = l;");
      e.l("return QLstring_new_from_chararray(cx, buf, l);");
    });
  });
}

// The bytes most significant first, written into the room at the end of
// the chain that is being built.
void emitIntegerAppend(Emission& e, const TypeRef& t) {
  const std::string bytes = std::to_string(tlvIntegerBytes(std::get<TypePrimInt>(t)));
  emitAppendDecl(e, t, "x", [&] {
    emitTLVBody(e, [&] {
      e.l("unsigned char *buf = QLstring_append_room(cx, &tail, " + bytes + ");");
      emitEncoding(e, t, true);
      e.l("if (length != NULL) *length = " + bytes + ";");
      e.l("return tail;");
    });
  });
}

void emitTLVEncodeInt(Emission& e, const TypeRef& t) {
  emitEncoderDecl(e, t, {}, "x", [&] {
    emitTLVBody(e, [&] {
      e.l("return ");
      e.emitFunCall(TMethodName::TMtlvencode, t, {"big"}, {textAction(e, "x"), textAction(e, "length")});
      e.c(";");
    });
  });
  emitIntegerVariant(e, t, false);
  emitIntegerVariant(e, t, true);
  emitIntegerAppend(e, t);
}

// `#include "00PrimInt.h"` under the key of the type's forward declaration of
// itself, so a self-referring type keeps its declaration instead.
void emitIncludePart(Emission& e, const TypeRef& t) {
  e.filepart({getFileName(t, ".h"), 9, getTypeName(t) + " prior declaration"}, [&] {
    e.l("#include \"");
    emitFileName(e, TypeRef{kUint32});
    e.c(".h\"");
  });
}

// "tail = <encoder>_append(cx, tail, <value>, &l);" and the addition of l
// to the running count, which ends the process rather than wrap past what a
// length word can tell.
void emitAppendPiece(Emission& e, const TypeRef& type, const Action& value) {
  e.l("tail = ");
  e.emitFunCall(TMethodName::TMtlvencode, type, kAppend,
                {textAction(e, "tail"), value, textAction(e, "&l")});
  e.c(";");
  e.l("if (l > 0xFFFFFFFFU - total) abort();");
  e.l("total += l;");
}

// head[offset..offset+3] = the header word `value`, most significant byte
// first.
void emitHeaderWord(Emission& e, int offset, const std::string& value) {
  for (int i = 0; i < 4; ++i)
    e.l("head[" + std::to_string(offset + i) + "] = (unsigned char)((" + value + " >> " + std::to_string(24 - 8 * i) +
        ") & 0xFF);");
}

// The tagged record: the type number and the length word go into room taken
// at the start and are written last, when the fields are in. A NULL object
// and a tag of none of the alternatives give the number 0xFFFFFFFF and no
// fields.
void emitTLVEncodeTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitIncludePart(e, t);
  emitEncoderViaAppend(e, t, "x");
  emitAppendDecl(e, t, "x", [&] {
    emitTLVBody(e, [&] {
      e.l("unsigned char *head = QLstring_append_room(cx, &tail, 8);");
      e.l("unsigned long tid = 0xFFFFFFFFUL;");
      e.l("unsigned int total = 8; /* no length word tells 4 GiB or more: abort() */");
      if (getFieldNum(alternatives) > 0) e.l("unsigned int l;");
      e.l("if (x != NULL) {");
      e.indent([&] {
        e.l("switch (GETTAG(x)) {");
        for (const auto& alternative : alternatives) {
          const TagSpec& tag = alternative.first;
          const std::vector<FieldSpec>& fields = alternative.second;
          e.l("case ");
          emitTagName(e, tag);
          e.c(":");
          e.indent([&] {
            e.l("tid = ");
            emitTagTLVType(e, tag);
            e.c(";");
            for (const FieldSpec& f : fields)
              emitAppendPiece(e, getFieldType(f), [&] {
                e.c("x->");
                emitFieldName(e, tag);
                e.c(".");
                emitFieldName(e, f);
              });
            e.l("break;");
          });
        }
        e.l("default:");
        e.indent([&] { e.l("break;"); });
        e.l("}");
      });
      e.l("}");
      emitHeaderWord(e, 0, "tid");
      emitHeaderWord(e, 4, "total");
      e.l("if (length != NULL) *length = total;");
      e.l("return tail;");
    });
  });
}

// The container record: the length word goes into room taken at the start
// and is written when the elements are in. A NULL container gives the
// record of an empty one.
void emitTLVEncodeContainer(Emission& e, const TypeRef& t, const FieldSpec& element) {
  emitIncludePart(e, t);
  emitEncoderViaAppend(e, t, "base");
  emitAppendDecl(e, t, "base", [&] {
    emitTLVBody(e, [&] {
      e.l("unsigned char *head = QLstring_append_room(cx, &tail, 4);");
      e.l("unsigned int total = 4; /* no length word tells 4 GiB or more: abort() */");
      e.l("unsigned int l;");
      e.l("");
      emitCType(e, t);
      e.c(" x = base;");
      e.l("int i;");
      e.l("if (base != NULL) {");
      e.indent([&] {
        e.l("do{");
        e.indent([&] {
          e.l("for(i = 0; i < x->chunk_num; i++) {");
          e.indent([&] {
            emitAppendPiece(e, getFieldType(element), [&] {
              e.c("x->");
              emitFieldName(e, element);
              e.c("[i]");
            });
          });
          e.l("}");
        });
        e.l("} while((x = x->next) != base);");
      });
      e.l("}");
      emitHeaderWord(e, 0, "total");
      e.l("if (length != NULL) *length = total;");
      e.l("return tail;");
    });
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
