// TLV encoders. Every encoder returns a new string whose bytes are the
// record of its value and stores the record's byte count through `length`.
// Pieces are joined by linking string chains, never by copying bytes.
//
// An integer record is exactly as wide as its type (4 bytes for int32 and
// uint32 although their C type "long" may be 8 bytes), so the buffer and the
// count are the width itself rather than sizeof(x): a 64-bit and a 32-bit
// build write the same bytes.
#include "emitters/codec/EmitTLVEncode.hpp"

#include <string>

#include "core/TulvaneHeavyUser.hpp"
#include "core/TulvaneTypeQueries.hpp"
#include "emitters/declarations/ContainerAccess.hpp"

namespace kelvarn {

int tlvIntegerBytes(const TypePrimInt& t) { return t.bits == 0 ? 4 : t.bits / 8; }

void emitTLVBody(Emission& e, const Action& statements) {
  e.l("{");
  e.indent(statements);
  e.l("}");
}

namespace {

constexpr TypePrimInt kUint32{false, 32};

// "struct QLstring *<name>(struct GC_context *cx, <value type><value>,
// unsigned int *length)" with `body`.
void emitEncoderDecl(Emission& e, const TypeRef& t, std::vector<std::string> suffix, const char* value,
                     const Action& body) {
  e.emitFunDecl(textAction(e, "struct QLstring *"), TMethodName::TMtlvencode, t, std::move(suffix),
                {Param{[&] { emitTypeType(e, t); }, textAction(e, value)}, textParam(e, "unsigned int *", "length")},
                body);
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

// "QLstring_add_QLstring(cx, retval, uint32_tlvencode(cx, <value>, NULL));"
void emitHeaderWord(Emission& e, const std::string& value) {
  e.l("QLstring_add_QLstring(cx, retval, ");
  e.emitFunCall(TMethodName::TMtlvencode, TypeRef{kUint32}, {}, {textAction(e, value), textAction(e, "NULL")});
  e.c(");");
}

void emitTLVEncodeTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitIncludePart(e, t);
  emitEncoderDecl(e, t, {}, "x", [&] {
    emitTLVBody(e, [&] {
      e.l("struct QLstring *field, *retval;");
      e.l("*length = 8;");
      if (getFieldNum(alternatives) > 0) e.l("unsigned int l;");
      e.c(" ");
      e.l("int tid;");
      e.l("field = QLstring_new(cx);");
      e.l("switch (GETTAG(x)) {");
      for (const auto& [tag, fields] : alternatives) {
        e.l("case ");
        emitTagName(e, tag);
        e.c(":");
        e.indent([&] {
          e.l("tid = ");
          emitTagTLVType(e, tag);
          e.c(";");
          for (const FieldSpec& f : fields) {
            e.l("(void)QLstring_add_QLstring(cx, field, ");
            e.emitFunCall(TMethodName::TMtlvencode, getFieldType(f), {}, {[&] {
                            e.c("x->");
                            emitFieldName(e, tag);
                            e.c(".");
                            emitFieldName(e, f);
                            e.c(", &l");
                          }});
            e.c(");");
            e.l("*length += l;");
          }
          e.l("break;");
        });
      }
      e.l("default:");
      e.indent([&] {
        e.l("tid = -1;");
        e.l("break;");
      });
      e.l("}");
      e.l("retval = QLstring_new(cx);");
      emitHeaderWord(e, "(unsigned int)tid");
      emitHeaderWord(e, "*length");
      e.l("QLstring_add_QLstring(cx, retval, field);");
      e.l("return retval;");
    });
  });
}

void emitTLVEncodeContainer(Emission& e, const TypeRef& t, const FieldSpec& element) {
  emitIncludePart(e, t);
  emitEncoderDecl(e, t, {}, "base", [&] {
    emitTLVBody(e, [&] {
      e.l("struct QLstring *field, *retval;");
      e.l("*length = 4;");
      e.l("");
      emitTypeType(e, t);
      e.c(" x = base;");
      e.l("unsigned int l;");
      e.l("int i;");
      e.l("field = QLstring_new(cx);");
      e.l("do{");
      e.indent([&] {
        e.l("for(i = 0; i < x->chunk_num; i++) {");
        e.indent([&] {
          e.l("(void)QLstring_add_QLstring(cx, field, ");
          e.emitFunCall(TMethodName::TMtlvencode, getFieldType(element), {}, {[&] {
                          e.c("x->");
                          emitFieldName(e, element);
                          e.c("[i] , &l");
                        }});
          e.l(");");
          e.l("*length += l;");
        });
        e.l("}");
      });
      e.l("} while((x = x->next) != base);");
      e.l("retval = QLstring_new(cx);");
      emitHeaderWord(e, "*length");
      e.l("QLstring_add_QLstring(cx, retval, field);");
      e.l("return retval;");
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
