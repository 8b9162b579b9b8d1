// Golden checks of the TLV encoder and decoder parts: each row is a small
// definition file and one part with the text that it must hold, or no such
// part at all.
#include <gtest/gtest.h>

#include "emitters/tlv/EmitTLVDecode.hpp"
#include "emitters/tlv/EmitTLVEncode.hpp"
#include "support/PartCase.hpp"

namespace kelvarn {
namespace {

using testing::Emitted;

// The declaration emitters and then the two codec emitters, in table order.
void emitWithCodecs(Emission& e, const TypeRef& t) {
  testing::emitDeclarationParts(e, t);
  emitTLVEncode(e, t);
  emitTLVDecode(e, t);
}

Emitted emitCodecs(const std::string& text, bool weak = false) {
  Options options;
  options.optWeakNaming = weak;
  return testing::emitDefinitions(text, emitWithCodecs, options);
}

using testing::PartCase;

const char* kPair = "Pair ::= \"pair\" int8 string | \"none\" ;";
const char* kTree = "Tree ::= \"leaf\" int32 | \"node\" Tree Tree {right} ;";
const char* kInts = "Ints ::= * int16 ;";
const char* kTrees = "Tree ::= \"leaf\" int32 | \"node\" Tree Tree ; Trees ::= * Tree ;";

// The end of every tagged appending encoder: the type number and the length
// written into the room taken at the start, most significant byte first.
const std::string kTaggedEnd =
    "\thead[0] = (unsigned char)((tid >> 24) & 0xFF);\n"
    "\thead[1] = (unsigned char)((tid >> 16) & 0xFF);\n"
    "\thead[2] = (unsigned char)((tid >> 8) & 0xFF);\n"
    "\thead[3] = (unsigned char)((tid >> 0) & 0xFF);\n"
    "\thead[4] = (unsigned char)((total >> 24) & 0xFF);\n"
    "\thead[5] = (unsigned char)((total >> 16) & 0xFF);\n"
    "\thead[6] = (unsigned char)((total >> 8) & 0xFF);\n"
    "\thead[7] = (unsigned char)((total >> 0) & 0xFF);\n"
    "\tif (length != NULL) *length = total;\n"
    "\treturn tail;\n"
    "}\n";

const PartCase kCases[] = {
    // Integer encoders: the record is as wide as the type, whatever the size
    // of its C type.
    {"Int16Big", "", "00PrimInt.c", 5100, "TMtlvencodeint16big",
     "struct QLstring *\n"
     "int16_tlvencode_big(struct GC_context *cx, short x, unsigned int *length)\n"
     "{\n"
     "\tunsigned int l = 2;\n"
     "\tchar buf[2];\n"
     "\tbuf[0] = (unsigned char)((x >> 8) & 0xFF);\n"
     "\tbuf[1] = (unsigned char)((x >> 0) & 0xFF);\n"
     "\tif (length != NULL) *length = l;\n"
     "\treturn QLstring_new_from_chararray(cx, buf, l);\n"
     "}\n"},
    {"Int32LittleIsFourBytes", "", "00PrimInt.c", 5100, "TMtlvencodeint32little",
     "struct QLstring *\n"
     "int32_tlvencode_little(struct GC_context *cx, long x, unsigned int *length)\n"
     "{\n"
     "\tunsigned int l = 4;\n"
     "\tchar buf[4];\n"
     "\tbuf[0] = (unsigned char)((x >> 0) & 0xFF);\n"
     "\tbuf[1] = (unsigned char)((x >> 8) & 0xFF);\n"
     "\tbuf[2] = (unsigned char)((x >> 16) & 0xFF);\n"
     "\tbuf[3] = (unsigned char)((x >> 24) & 0xFF);\n"
     "\tif (length != NULL) *length = l;\n"
     "\treturn QLstring_new_from_chararray(cx, buf, l);\n"
     "}\n"},
    {"PlainIntIsFourBytes", "", "00PrimInt.c", 5100, "TMtlvencodeuintbig",
     "struct QLstring *\n"
     "uint_tlvencode_big(struct GC_context *cx, unsigned int x, unsigned int *length)\n"
     "{\n"
     "\tunsigned int l = 4;\n"
     "\tchar buf[4];\n"
     "\tbuf[0] = (unsigned char)((x >> 24) & 0xFF);\n"
     "\tbuf[1] = (unsigned char)((x >> 16) & 0xFF);\n"
     "\tbuf[2] = (unsigned char)((x >> 8) & 0xFF);\n"
     "\tbuf[3] = (unsigned char)((x >> 0) & 0xFF);\n"
     "\tif (length != NULL) *length = l;\n"
     "\treturn QLstring_new_from_chararray(cx, buf, l);\n"
     "}\n"},
    {"PlainEncoderCallsBig", "", "00PrimInt.c", 5100, "TMtlvencodeuint32",
     "struct QLstring *\n"
     "uint32_tlvencode(struct GC_context *cx, unsigned long x, unsigned int *length)\n"
     "{\n"
     "\treturn uint32_tlvencode_big(cx, x, length);\n"
     "}\n"},
    // The appending encoder writes the bytes into room at the end of the
    // chain being built, most significant first.
    {"Int16Append", "", "00PrimInt.c", 5100, "TMtlvencodeint16append",
     "struct QLstring *\n"
     "int16_tlvencode_append(struct GC_context *cx, struct QLstring *tail, short x, unsigned int *length)\n"
     "{\n"
     "\tunsigned char *buf = QLstring_append_room(cx, &tail, 2);\n"
     "\tbuf[0] = (unsigned char)((x >> 8) & 0xFF);\n"
     "\tbuf[1] = (unsigned char)((x >> 0) & 0xFF);\n"
     "\tif (length != NULL) *length = 2;\n"
     "\treturn tail;\n"
     "}\n"},
    {"EncoderPrototype", "", "00PrimInt.h", 110, "TMtlvencodeuint32",
     "struct QLstring * uint32_tlvencode(struct GC_context *cx, unsigned long x, unsigned int *length);\n"},
    {"Int64LittlePrototype", "", "00PrimInt.h", 110, "TMtlvencodeint64little",
     "struct QLstring * int64_tlvencode_little(struct GC_context *cx, long long x, unsigned int *length);\n"},

    // Integer decoders.
    {"PlainDecoderCallsBig", "", "00PrimInt.c", 5100, "TMtlvdecodeint32",
     "unsigned int\n"
     "int32_tlvdecode(struct GC_context *cx, const char *str, long *x)\n"
     "{\n"
     "\treturn int32_tlvdecode_big(cx, str, x);\n"
     "}\n"},
    {"DecoderPrototype", "", "00PrimInt.h", 110, "TMtlvdecodeuint32little",
     "unsigned int uint32_tlvdecode_little(struct GC_context *cx, const char *str, unsigned long *x);\n"},

    // The string type has its encoder and decoder in the fixed text.
    {"NoStringEncoder", "", "QLstring.c", 5100, "TMtlvencode", std::nullopt},
    {"NoStringDecoder", "", "QLstring.c", 5100, "TMtlvdecode", std::nullopt},
    {"NoStringPrototype", "", "QLstring.h", 110, "TMtlvencode", std::nullopt},

    // Includes.
    {"TaggedHeaderInclude", kPair, "Pair.h", 9, "Pair prior declaration", "#include \"00PrimInt.h\"\n"},
    {"ContainerHeaderInclude", kInts, "Ints.h", 9, "Ints prior declaration", "#include \"00PrimInt.h\"\n"},
    {"SelfReferenceKeepsForwardDeclaration", kTree, "Tree.h", 9, "Tree prior declaration", "union Tree;\n"},
    {"TaggedSourceIncludes", kPair, "Pair.c", 2, "include", "#include <string.h>\n#include \"00PrimInt.h\"\n"},
    {"ContainerSourceIncludes", kInts, "Ints.c", 2, "include", "#include \"00PrimInt.h\"\n"},
    {"SelfReferenceSourceIncludes", kTree, "Tree.c", 2, "include", "#include <string.h>\n#include \"00PrimInt.h\"\n"},

    // Every encoder appends its record to a new string with the appending
    // encoder, which writes at the end of the chain that is being built and
    // returns its last chunk.
    {"TaggedEncoder", kPair, "Pair.c", 5100, "TMtlvencode",
     "struct QLstring *\n"
     "Pair_tlvencode(struct GC_context *cx, union Pair *x, unsigned int *length)\n"
     "{\n"
     "\tstruct QLstring *retval;\n"
     "\tretval = QLstring_new(cx);\n"
     "\t(void)Pair_tlvencode_append(cx, retval, x, length);\n"
     "\treturn retval;\n"
     "}\n"},
    // The type number and the length go into room taken before the fields;
    // a NULL object and an unknown tag give the number 0xFFFFFFFF and no
    // fields; a count past 4 GiB aborts.
    {"TaggedAppendEncoder", kPair, "Pair.c", 5100, "TMtlvencodeappend",
     std::string("struct QLstring *\n") +
         "Pair_tlvencode_append(struct GC_context *cx, struct QLstring *tail, union Pair *x, unsigned int *length)\n"
         "{\n"
         "\tunsigned char *head = QLstring_append_room(cx, &tail, 8);\n"
         "\tunsigned long tid = 0xFFFFFFFFUL;\n"
         "\tunsigned int total = 8; /* no length word tells 4 GiB or more: abort() */\n"
         "\tunsigned int l;\n"
         "\tif (x != NULL) {\n"
         "\t\tswitch (GETTAG(x)) {\n"
         "\t\tcase pair:\n"
         "\t\t\ttid = 1;\n"
         "\t\t\ttail = int8_tlvencode_append(cx, tail, x->m1.m1, &l);\n"
         "\t\t\tif (l > 0xFFFFFFFFU - total) abort();\n"
         "\t\t\ttotal += l;\n"
         "\t\t\ttail = QLstring_tlvencode_append(cx, tail, x->m1.m2, &l);\n"
         "\t\t\tif (l > 0xFFFFFFFFU - total) abort();\n"
         "\t\t\ttotal += l;\n"
         "\t\t\tbreak;\n"
         "\t\tcase none:\n"
         "\t\t\ttid = 2;\n"
         "\t\t\tbreak;\n"
         "\t\tdefault:\n"
         "\t\t\tbreak;\n"
         "\t\t}\n"
         "\t}\n" +
         kTaggedEnd},
    {"FieldlessTaggedEncoderHasNoCount", "Flag ::= \"on\" | [tlvtype = 7] \"off\" ;", "Flag.c", 5100,
     "TMtlvencodeappend",
     std::string("struct QLstring *\n") +
         "Flag_tlvencode_append(struct GC_context *cx, struct QLstring *tail, union Flag *x, unsigned int *length)\n"
         "{\n"
         "\tunsigned char *head = QLstring_append_room(cx, &tail, 8);\n"
         "\tunsigned long tid = 0xFFFFFFFFUL;\n"
         "\tunsigned int total = 8; /* no length word tells 4 GiB or more: abort() */\n"
         "\tif (x != NULL) {\n"
         "\t\tswitch (GETTAG(x)) {\n"
         "\t\tcase on:\n"
         "\t\t\ttid = 1;\n"
         "\t\t\tbreak;\n"
         "\t\tcase off:\n"
         "\t\t\ttid = 7;\n"
         "\t\t\tbreak;\n"
         "\t\tdefault:\n"
         "\t\t\tbreak;\n"
         "\t\t}\n"
         "\t}\n" +
         kTaggedEnd},
    {"TaggedEncoderPrototype", kPair, "Pair.h", 110, "TMtlvencode",
     "struct QLstring * Pair_tlvencode(struct GC_context *cx, union Pair *x, unsigned int *length);\n"},
    {"TaggedAppendEncoderPrototype", kPair, "Pair.h", 110, "TMtlvencodeappend",
     "struct QLstring * Pair_tlvencode_append(struct GC_context *cx, struct QLstring *tail, union Pair *x, unsigned "
     "int *length);\n"},

    // Container encoders: a NULL container gives the record of an empty one.
    {"ContainerEncoder", kTrees, "Trees.c", 5100, "TMtlvencode",
     "struct QLstring *\n"
     "Trees_tlvencode(struct GC_context *cx, struct Trees *base, unsigned int *length)\n"
     "{\n"
     "\tstruct QLstring *retval;\n"
     "\tretval = QLstring_new(cx);\n"
     "\t(void)Trees_tlvencode_append(cx, retval, base, length);\n"
     "\treturn retval;\n"
     "}\n"},
    {"ContainerAppendEncoder", kTrees, "Trees.c", 5100, "TMtlvencodeappend",
     "struct QLstring *\n"
     "Trees_tlvencode_append(struct GC_context *cx, struct QLstring *tail, struct Trees *base, unsigned int *length)\n"
     "{\n"
     "\tunsigned char *head = QLstring_append_room(cx, &tail, 4);\n"
     "\tunsigned int total = 4; /* no length word tells 4 GiB or more: abort() */\n"
     "\tunsigned int l;\n"
     "\tstruct Trees * x = base;\n"
     "\tint i;\n"
     "\tif (base != NULL) {\n"
     "\t\tdo{\n"
     "\t\t\tfor(i = 0; i < x->chunk_num; i++) {\n"
     "\t\t\t\ttail = Tree_tlvencode_append(cx, tail, x->m1[i], &l);\n"
     "\t\t\t\tif (l > 0xFFFFFFFFU - total) abort();\n"
     "\t\t\t\ttotal += l;\n"
     "\t\t\t}\n"
     "\t\t} while((x = x->next) != base);\n"
     "\t}\n"
     "\thead[0] = (unsigned char)((total >> 24) & 0xFF);\n"
     "\thead[1] = (unsigned char)((total >> 16) & 0xFF);\n"
     "\thead[2] = (unsigned char)((total >> 8) & 0xFF);\n"
     "\thead[3] = (unsigned char)((total >> 0) & 0xFF);\n"
     "\tif (length != NULL) *length = total;\n"
     "\treturn tail;\n"
     "}\n"},

    // Tagged and container types: the trusting and the bounded entry both
    // decode through the nested decoder from depth 0.
    {"TrustingEntry", kPair, "Pair.c", 5100, "TMtlvdecode",
     "unsigned int\n"
     "Pair_tlvdecode(struct GC_context *cx, const char *str, union Pair **x)\n"
     "{\n"
     "\treturn Pair_tlvdecode_nested(cx, str, 0xFFFFFFFFUL, x, 0);\n"
     "}\n"},
    {"BoundedEntry", kInts, "Ints.c", 5100, "TMtlvdecodebounded",
     "unsigned int\n"
     "Ints_tlvdecode_bounded(struct GC_context *cx, const char *str, unsigned long size, struct Ints **x)\n"
     "{\n"
     "\treturn Ints_tlvdecode_nested(cx, str, size, x, 0);\n"
     "}\n"},
    {"TaggedDecoderPrototype", kPair, "Pair.h", 110, "TMtlvdecode",
     "unsigned int Pair_tlvdecode(struct GC_context *cx, const char *str, union Pair **x);\n"},
    {"BoundedPrototype", kPair, "Pair.h", 110, "TMtlvdecodebounded",
     "unsigned int Pair_tlvdecode_bounded(struct GC_context *cx, const char *str, unsigned long size, "
     "union Pair **x);\n"},
    {"NestedPrototype", kPair, "Pair.h", 110, "TMtlvdecodenested",
     "unsigned int Pair_tlvdecode_nested(struct GC_context *cx, const char *str, unsigned long size, "
     "union Pair **x, unsigned int depth);\n"},

    // Nested tagged decoders: the header must fit and the length word lie
    // between the header and the room given; every field must fit into the
    // rest, and a refused field refuses the record.
    {"TaggedDecoder", kPair, "Pair.c", 5100, "TMtlvdecodenested",
     "unsigned int\n"
     "Pair_tlvdecode_nested(struct GC_context *cx, const char *str, unsigned long size, union Pair **x, "
     "unsigned int depth)\n"
     "{\n"
     "\tunsigned long t, length, ofs;\n"
     "\tunsigned int n;\n"
     "\t*x = NULL;\n"
     "\tif (depth >= TLV_DECODE_MAX_DEPTH || size < 8)\n"
     "\t\treturn 0;\n"
     "\tuint32_tlvdecode(cx, str, &t);\n"
     "\tuint32_tlvdecode(cx, str + 4, &length);\n"
     "\tif (length < 8 || length > size)\n"
     "\t\treturn 0;\n"
     "\tofs = 8;\n"
     "\tswitch(t){\n"
     "\t\tcase 1:\n"
     "\t\t\t*x = Pair_new_pair(cx);\n"
     "\t\t\tif (length - ofs < 1)\n"
     "\t\t\t\tgoto refused;\n"
     "\t\t\tn = int8_tlvdecode(cx, str + ofs, &(*x)->m1.m1);\n"
     "\t\t\tofs += n;\n"
     "\t\t\tn = QLstring_tlvdecode_bounded(cx, str + ofs, length - ofs, &(*x)->m1.m2);\n"
     "\t\t\tif (n == 0)\n"
     "\t\t\t\tgoto refused;\n"
     "\t\t\tofs += n;\n"
     "\t\t\tbreak;\n"
     "\t\tcase 2:\n"
     "\t\t\t*x = Pair_new_none(cx);\n"
     "\t\t\tbreak;\n"
     "\t\tdefault:\n"
     "\t\t\t*x = NULL;\n"
     "\t}\n"
     "\treturn (unsigned int)length;\n"
     "\trefused:\n"
     "\t*x = NULL;\n"
     "\treturn 0;\n"
     "}\n"},
    {"RecursiveTaggedDecoderGoesOneLevelDeeper", kTree, "Tree.c", 5100, "TMtlvdecodenested",
     "unsigned int\n"
     "Tree_tlvdecode_nested(struct GC_context *cx, const char *str, unsigned long size, union Tree **x, "
     "unsigned int depth)\n"
     "{\n"
     "\tunsigned long t, length, ofs;\n"
     "\tunsigned int n;\n"
     "\t*x = NULL;\n"
     "\tif (depth >= TLV_DECODE_MAX_DEPTH || size < 8)\n"
     "\t\treturn 0;\n"
     "\tuint32_tlvdecode(cx, str, &t);\n"
     "\tuint32_tlvdecode(cx, str + 4, &length);\n"
     "\tif (length < 8 || length > size)\n"
     "\t\treturn 0;\n"
     "\tofs = 8;\n"
     "\tswitch(t){\n"
     "\t\tcase 1:\n"
     "\t\t\t*x = Tree_new_leaf(cx);\n"
     "\t\t\tif (length - ofs < 4)\n"
     "\t\t\t\tgoto refused;\n"
     "\t\t\tn = int32_tlvdecode(cx, str + ofs, &(*x)->m1.m1);\n"
     "\t\t\tofs += n;\n"
     "\t\t\tbreak;\n"
     "\t\tcase 2:\n"
     "\t\t\t*x = Tree_new_node(cx);\n"
     "\t\t\tn = Tree_tlvdecode_nested(cx, str + ofs, length - ofs, &(*x)->m2.m1, depth + 1);\n"
     "\t\t\tif (n == 0)\n"
     "\t\t\t\tgoto refused;\n"
     "\t\t\tofs += n;\n"
     "\t\t\tn = Tree_tlvdecode_nested(cx, str + ofs, length - ofs, &(*x)->m2.right, depth + 1);\n"
     "\t\t\tif (n == 0)\n"
     "\t\t\t\tgoto refused;\n"
     "\t\t\tofs += n;\n"
     "\t\t\tbreak;\n"
     "\t\tdefault:\n"
     "\t\t\t*x = NULL;\n"
     "\t}\n"
     "\treturn (unsigned int)length;\n"
     "\trefused:\n"
     "\t*x = NULL;\n"
     "\treturn 0;\n"
     "}\n"},
    {"FieldlessTaggedDecoder", "Flag ::= \"on\" | [tlvtype = 7] \"off\" ;", "Flag.c", 5100, "TMtlvdecodenested",
     "unsigned int\n"
     "Flag_tlvdecode_nested(struct GC_context *cx, const char *str, unsigned long size, union Flag **x, "
     "unsigned int depth)\n"
     "{\n"
     "\tunsigned long t, length;\n"
     "\t*x = NULL;\n"
     "\tif (depth >= TLV_DECODE_MAX_DEPTH || size < 8)\n"
     "\t\treturn 0;\n"
     "\tuint32_tlvdecode(cx, str, &t);\n"
     "\tuint32_tlvdecode(cx, str + 4, &length);\n"
     "\tif (length < 8 || length > size)\n"
     "\t\treturn 0;\n"
     "\tswitch(t){\n"
     "\t\tcase 1:\n"
     "\t\t\t*x = Flag_new_on(cx);\n"
     "\t\t\tbreak;\n"
     "\t\tcase 7:\n"
     "\t\t\t*x = Flag_new_off(cx);\n"
     "\t\t\tbreak;\n"
     "\t\tdefault:\n"
     "\t\t\t*x = NULL;\n"
     "\t}\n"
     "\treturn (unsigned int)length;\n"
     "}\n"},

    // Nested container decoders: an element is read only when it fits, and a
    // refused element refuses the container.
    {"IntegerContainerDecoder", kInts, "Ints.c", 5100, "TMtlvdecodenested",
     "unsigned int\n"
     "Ints_tlvdecode_nested(struct GC_context *cx, const char *str, unsigned long size, struct Ints **x, "
     "unsigned int depth)\n"
     "{\n"
     "\tunsigned long length, ofs;\n"
     "\tunsigned int n;\n"
     "\tshort  field;\n"
     "\t*x = NULL;\n"
     "\tif (depth >= TLV_DECODE_MAX_DEPTH || size < 4)\n"
     "\t\treturn 0;\n"
     "\tuint32_tlvdecode(cx, str, &length);\n"
     "\tif (length < 4 || length > size)\n"
     "\t\treturn 0;\n"
     "\tofs = 4;\n"
     "\t*x = Ints_new(cx);\n"
     "\twhile (ofs < length){\n"
     "\t\tif (length - ofs < 2)\n"
     "\t\t\tgoto refused;\n"
     "\t\tn = int16_tlvdecode(cx, str + ofs, &field);\n"
     "\t\tofs += n;\n"
     "\t\tInts_add(cx, *x, field);\n"
     "\t}\n"
     "\treturn (unsigned int)length;\n"
     "\trefused:\n"
     "\t*x = NULL;\n"
     "\treturn 0;\n"
     "}\n"},
    {"StringContainerDecoder", "Names ::= * string ;", "Names.c", 5100, "TMtlvdecodenested",
     "unsigned int\n"
     "Names_tlvdecode_nested(struct GC_context *cx, const char *str, unsigned long size, struct Names **x, "
     "unsigned int depth)\n"
     "{\n"
     "\tunsigned long length, ofs;\n"
     "\tunsigned int n;\n"
     "\tstruct QLstring * field;\n"
     "\t*x = NULL;\n"
     "\tif (depth >= TLV_DECODE_MAX_DEPTH || size < 4)\n"
     "\t\treturn 0;\n"
     "\tuint32_tlvdecode(cx, str, &length);\n"
     "\tif (length < 4 || length > size)\n"
     "\t\treturn 0;\n"
     "\tofs = 4;\n"
     "\t*x = Names_new(cx);\n"
     "\twhile (ofs < length){\n"
     "\t\tn = QLstring_tlvdecode_bounded(cx, str + ofs, length - ofs, &field);\n"
     "\t\tif (n == 0)\n"
     "\t\t\tgoto refused;\n"
     "\t\tofs += n;\n"
     "\t\tNames_add(cx, *x, field);\n"
     "\t}\n"
     "\treturn (unsigned int)length;\n"
     "\trefused:\n"
     "\t*x = NULL;\n"
     "\treturn 0;\n"
     "}\n"},

    // The string type's bounded decoder is generated beside its fixed text;
    // it checks the header and the length word against `size` and leaves the
    // rest to QLstring_tlvdecode.
    {"StringBoundedDecoder", "", "QLstring.c", 5100, "TMtlvdecodebounded",
     "unsigned int\n"
     "QLstring_tlvdecode_bounded(struct GC_context *cx, const char *str, unsigned long size, "
     "struct QLstring **x)\n"
     "{\n"
     "\tunsigned long length;\n"
     "\tif (size >= 4) {\n"
     "\t\tuint32_tlvdecode(cx, str, &length);\n"
     "\t\tif (length <= size)\n"
     "\t\t\treturn QLstring_tlvdecode(cx, str, x);\n"
     "\t}\n"
     "\t*x = QLstring_new(cx);\n"
     "\treturn 0;\n"
     "}\n"},
    {"StringBoundedPrototype", "", "QLstring.h", 110, "TMtlvdecodebounded",
     "unsigned int QLstring_tlvdecode_bounded(struct GC_context *cx, const char *str, unsigned long size, "
     "struct QLstring **x);\n"},
    {"NoStringNestedDecoder", "", "QLstring.c", 5100, "TMtlvdecodenested", std::nullopt},
    {"NoIntegerBoundedDecoder", "", "00PrimInt.c", 5100, "TMtlvdecodeint16bounded", std::nullopt},

    // The new decoders are named like every method: by the naming statement,
    // and under -w as weak symbols.
    {"NamedBoundedDecoder", std::string("% FunctionNaming = {Type}{Method}{AdditionalParts} ;\n") + kInts, "Ints.h",
     110, "TMtlvdecodebounded",
     "unsigned int IntsTlvdecodeBounded(struct GC_context *cx, const char *str, unsigned long size, "
     "struct Ints **x);\n"},
    {"NamedNestedCall", std::string("% FunctionNaming = {Type}{Method}{AdditionalParts} ;\n") + kInts, "Ints.c", 5100,
     "TMtlvdecode",
     "unsigned int\n"
     "IntsTlvdecode(struct GC_context *cx, const char *str, struct Ints **x)\n"
     "{\n"
     "\treturn IntsTlvdecodeNested(cx, str, 0xFFFFFFFFUL, x, 0);\n"
     "}\n"},
    {"WeakBoundedDecoder", kInts, "Ints.c", 5000, "TMtlvdecodebounded",
     "unsigned int Ints_tlvdecode_bounded(struct GC_context *cx, const char *str, unsigned long size, "
     "struct Ints **x) __attribute__ ((weak));\n\n"
     "unsigned int origInts_tlvdecode_bounded(struct GC_context *cx, const char *str, unsigned long size, "
     "struct Ints **x) __attribute__ ((weak));\n\n",
     true},
    {"WeakStringBoundedDecoder", "", "QLstring.c", 5000, "TMtlvdecodebounded",
     "unsigned int QLstring_tlvdecode_bounded(struct GC_context *cx, const char *str, unsigned long size, "
     "struct QLstring **x) __attribute__ ((weak));\n\n"
     "unsigned int origQLstring_tlvdecode_bounded(struct GC_context *cx, const char *str, unsigned long size, "
     "struct QLstring **x) __attribute__ ((weak));\n\n",
     true},

    // The depth limit, which every type's source sees through 00PrimInt.h.
    {"DepthLimit", "", "00PrimInt.h", 100, "TLV decode depth",
     "/*\n"
     " * The deepest nesting of records that the TLV decoders accept: a record\n"
     " * nested deeper is refused like a damaged one (the decoder returns 0).\n"
     " * Every level is one stack frame of a decoder, of up to about 600 bytes\n"
     " * (unoptimised, under AddressSanitizer), so the default needs little more\n"
     " * than 1 MB of an 8 MB stack. Build the library with\n"
     " * -DTLV_DECODE_MAX_DEPTH=<n> to change it.\n"
     " */\n"
     "#ifndef TLV_DECODE_MAX_DEPTH\n"
     "#define TLV_DECODE_MAX_DEPTH 2000\n"
     "#endif\n"},
};

class TlvPart : public ::testing::TestWithParam<PartCase> {};

TEST_P(TlvPart, HoldsExpectedText) {
  const PartCase& c = GetParam();
  testing::expectPart(emitCodecs(c.definitions, c.weak), c);
}

INSTANTIATE_TEST_SUITE_P(Codecs, TlvPart, ::testing::ValuesIn(kCases), testing::partCaseName);

// Three encoders (four with the appending one) and three decoders for each
// of the ten integer types, each under its own key, and every byte-order decoder ends in exactly one return
// of its width.
TEST(TlvIntegerParts, ThirtyEncodersAndThirtyDecoders) {
  const auto out = emitCodecs("");
  int encoders = 0, decoders = 0;
  for (const auto& p : out.parts) {
    if (p.key.file != "00PrimInt.c" || p.key.priority != 5100) continue;
    if (p.key.subKey.starts_with("TMtlvencode")) ++encoders;
    if (!p.key.subKey.starts_with("TMtlvdecode")) continue;
    ++decoders;
    std::size_t returns = 0;
    for (std::size_t at = p.text.find("return "); at != std::string::npos; at = p.text.find("return ", at + 1))
      ++returns;
    EXPECT_EQ(returns, 1u) << p.key.subKey << ":\n" << p.text;
  }
  EXPECT_EQ(encoders, 40);
  EXPECT_EQ(decoders, 30);
  for (const char* key : {"TMtlvdecodeint64big", "TMtlvdecodeuint64little"})
    EXPECT_NE(out.part("00PrimInt.c", 5100, key)->find("\treturn 8;\n}\n"), std::string::npos) << key;
  EXPECT_NE(out.part("00PrimInt.c", 5100, "TMtlvdecodeint8little")->find("\treturn 1;\n}\n"), std::string::npos);
}

}  // namespace
}  // namespace kelvarn
