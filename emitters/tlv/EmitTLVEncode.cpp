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
#include "core/FileSlots.hpp"
#include "core/FunctionShapes.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

int tlvIntegerBytes(const TypePrimInt& t) { return t.bits == 0 ? 4 : t.bits / 8; }

namespace {

constexpr TypePrimInt kUint32{false, 32};
constexpr TMethodName kEncode = TMethodName::TMtlvencode;
const Param kLength{"unsigned int *", "length"};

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
  emitIntegerEncoder(e, t, {}, [&] { emitReturnBody(e, e.call(kEncode, t, {"big"}, {"x", "length"})); });
  emitIntegerVariant(e, t, false);
  emitIntegerVariant(e, t, true);
  emitIntegerAppend(e, t);
}

// `#include "00PrimInt.h"` under the key of the type's forward declaration of
// itself, so a self-referring type keeps its declaration instead.
void emitIncludePart(Emission& e, const TypeRef& t) {
  e.filepart({getFileName(t, ".h"), slot::kPriorDeclaration, getTypeName(t) + " prior declaration"}, [&] {
    e.line("#include \"$file$\"", {{"file", getFileName(TypeRef{kUint32}, ".h")}});
  });
}

// "tail = <encoder>_append(cx, tail, <value>, &l);" and the addition of l
// to the running count, which ends the process rather than wrap past what a
// length word can tell.
void emitAppendPiece(Emission& e, const TypeRef& type, std::string_view value) {
  e.block(R"(
    tail = $append$;
    if (l > 0xFFFFFFFFU - total) abort();
    total += l;
  )",
          {{"append", e.call(kEncode, type, kAppendSuffix, {"tail", value, "&l"})}});
}

// head[offset..offset+3] = the header word `value`, most significant byte
// first.
void emitHeaderWord(Emission& e, int offset, std::string_view value) {
  for (int i = 0; i < 4; ++i)
    e.line("head[$at$] = (unsigned char)(($value$ >> $shift$) & 0xFF);",
           {{"at", std::to_string(offset + i)}, {"value", value}, {"shift", std::to_string(24 - 8 * i)}});
}

// The end of an appending encoder of a record: the count handed out and the
// chain's last chunk returned.
void emitRecordEnd(Emission& e) {
  e.block(R"(
    if (length != NULL) *length = total;
    return tail;
  )");
}

// The tagged record: the type number and the length word go into room taken
// at the start and are written last, when the fields are in. A NULL object
// and a tag of none of the alternatives give the number 0xFFFFFFFF and no
// fields.
void emitTLVEncodeTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitIncludePart(e, t);
  emitAppendingFunctions(e, kEncode, t, {Param{getTypeType(t), "x"}, kLength}, [&] {
    e.block(R"(
      unsigned char *head = QLstring_append_room(cx, &tail, 8);
      unsigned long tid = 0xFFFFFFFFUL;
      unsigned int total = 8; /* no length word tells 4 GiB or more: abort() */
    )");
    if (getFieldNum(alternatives) > 0) e.line("unsigned int l;");
    e.line("if (x != NULL) {");
    e.indent([&] {
      emitTagSwitchBreaking(e, alternatives, [&](const TagSpec& tag, const std::vector<FieldSpec>& fields) {
        e.line("tid = $number$;", {{"number", std::to_string(getTagTLVType(tag))}});
        for (const FieldSpec& f : fields)
          emitAppendPiece(e, getFieldType(f), "x->" + getFieldName(tag) + "." + getFieldName(f));
      });
    });
    e.line("}");
    emitHeaderWord(e, 0, "tid");
    emitHeaderWord(e, 4, "total");
    emitRecordEnd(e);
  });
}

// The container record: the length word goes into room taken at the start
// and is written when the elements are in. A NULL container gives the
// record of an empty one.
void emitTLVEncodeContainer(Emission& e, const TypeRef& t, const FieldSpec& element) {
  emitIncludePart(e, t);
  emitAppendingFunctions(e, kEncode, t, {Param{getTypeType(t), "base"}, kLength}, [&] {
    e.block(R"(
      unsigned char *head = QLstring_append_room(cx, &tail, 4);
      unsigned int total = 4; /* no length word tells 4 GiB or more: abort() */
      unsigned int l;
      $type$ x = base;
      int i;
    )",
            {{"type", getTypeType(t)}});
    emitElementWalk(e, "base", "x",
                    [&] { emitAppendPiece(e, getFieldType(element), "x->" + getFieldName(element) + "[i]"); });
    emitHeaderWord(e, 0, "total");
    emitRecordEnd(e);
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
