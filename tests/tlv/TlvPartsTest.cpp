// Golden checks of the TLV encoder and decoder parts: each row is a small
// definition file and one part with the text that it must hold, or no such
// part at all.
#include <gtest/gtest.h>

#include "core/FileSlots.hpp"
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
    {"Int16Big", "", "00PrimInt.c", slot::kDefinition, "TMtlvencodeint16big"},
    {"Int32LittleIsFourBytes", "", "00PrimInt.c", slot::kDefinition, "TMtlvencodeint32little"},
    {"PlainIntIsFourBytes", "", "00PrimInt.c", slot::kDefinition, "TMtlvencodeuintbig"},
    {"PlainEncoderCallsBig", "", "00PrimInt.c", slot::kDefinition, "TMtlvencodeuint32"},
    // The appending encoder writes the bytes into room at the end of the
    // chain being built, most significant first.
    {"Int16Append", "", "00PrimInt.c", slot::kDefinition, "TMtlvencodeint16append"},
    {"EncoderPrototype", "", "00PrimInt.h", slot::kPrototype, "TMtlvencodeuint32"},
    {"Int64LittlePrototype", "", "00PrimInt.h", slot::kPrototype, "TMtlvencodeint64little"},

    // Integer decoders.
    {"PlainDecoderCallsBig", "", "00PrimInt.c", slot::kDefinition, "TMtlvdecodeint32"},
    {"DecoderPrototype", "", "00PrimInt.h", slot::kPrototype, "TMtlvdecodeuint32little"},

    // The string type has its encoder and decoder in the fixed text.
    {"NoStringEncoder", "", "QLstring.c", slot::kDefinition, "TMtlvencode"},
    {"NoStringDecoder", "", "QLstring.c", slot::kDefinition, "TMtlvdecode"},
    {"NoStringPrototype", "", "QLstring.h", slot::kPrototype, "TMtlvencode"},

    // Includes.
    {"TaggedHeaderInclude", kPair, "Pair.h", slot::kPriorDeclaration, "Pair prior declaration"},
    {"ContainerHeaderInclude", kInts, "Ints.h", slot::kPriorDeclaration, "Ints prior declaration"},
    {"SelfReferenceKeepsForwardDeclaration", kTree, "Tree.h", slot::kPriorDeclaration, "Tree prior declaration"},
    {"TaggedSourceIncludes", kPair, "Pair.c", slot::kIncludes, "include"},
    {"ContainerSourceIncludes", kInts, "Ints.c", slot::kIncludes, "include"},
    {"SelfReferenceSourceIncludes", kTree, "Tree.c", slot::kIncludes, "include"},

    // Every encoder appends its record to a new string with the appending
    // encoder, which writes at the end of the chain that is being built and
    // returns its last chunk.
    {"TaggedEncoder", kPair, "Pair.c", slot::kDefinition, "TMtlvencode"},
    // The type number and the length go into room taken before the fields;
    // a NULL object and an unknown tag give the number 0xFFFFFFFF and no
    // fields; a count past 4 GiB aborts.
    {"TaggedAppendEncoder", kPair, "Pair.c", slot::kDefinition, "TMtlvencodeappend"},
    {"FieldlessTaggedEncoderHasNoCount", "Flag ::= \"on\" | [tlvtype = 7] \"off\" ;", "Flag.c", slot::kDefinition,
     "TMtlvencodeappend"},
    {"TaggedEncoderPrototype", kPair, "Pair.h", slot::kPrototype, "TMtlvencode"},
    {"TaggedAppendEncoderPrototype", kPair, "Pair.h", slot::kPrototype, "TMtlvencodeappend"},

    // Container encoders: a NULL container gives the record of an empty one.
    {"ContainerEncoder", kTrees, "Trees.c", slot::kDefinition, "TMtlvencode"},
    {"ContainerAppendEncoder", kTrees, "Trees.c", slot::kDefinition, "TMtlvencodeappend"},

    // Tagged and container types: the trusting and the bounded entry both
    // decode through the nested decoder from depth 0.
    {"TrustingEntry", kPair, "Pair.c", slot::kDefinition, "TMtlvdecode"},
    {"BoundedEntry", kInts, "Ints.c", slot::kDefinition, "TMtlvdecodebounded"},
    {"TaggedDecoderPrototype", kPair, "Pair.h", slot::kPrototype, "TMtlvdecode"},
    {"BoundedPrototype", kPair, "Pair.h", slot::kPrototype, "TMtlvdecodebounded"},
    {"NestedPrototype", kPair, "Pair.h", slot::kPrototype, "TMtlvdecodenested"},

    // Nested tagged decoders: the header must fit and the length word lie
    // between the header and the room given; every field must fit into the
    // rest, and a refused field refuses the record.
    {"TaggedDecoder", kPair, "Pair.c", slot::kDefinition, "TMtlvdecodenested"},
    {"RecursiveTaggedDecoderGoesOneLevelDeeper", kTree, "Tree.c", slot::kDefinition, "TMtlvdecodenested"},
    {"FieldlessTaggedDecoder", "Flag ::= \"on\" | [tlvtype = 7] \"off\" ;", "Flag.c", slot::kDefinition,
     "TMtlvdecodenested"},

    // Nested container decoders: an element is read only when it fits, and a
    // refused element refuses the container.
    {"IntegerContainerDecoder", kInts, "Ints.c", slot::kDefinition, "TMtlvdecodenested"},
    {"StringContainerDecoder", "Names ::= * string ;", "Names.c", slot::kDefinition, "TMtlvdecodenested"},

    // The string type's bounded decoder is generated beside its fixed text;
    // it checks the header and the length word against `size` and leaves the
    // rest to QLstring_tlvdecode.
    {"StringBoundedDecoder", "", "QLstring.c", slot::kDefinition, "TMtlvdecodebounded"},
    {"StringBoundedPrototype", "", "QLstring.h", slot::kPrototype, "TMtlvdecodebounded"},
    {"NoStringNestedDecoder", "", "QLstring.c", slot::kDefinition, "TMtlvdecodenested"},
    {"NoIntegerBoundedDecoder", "", "00PrimInt.c", slot::kDefinition, "TMtlvdecodeint16bounded"},

    // The new decoders are named like every method: by the naming statement,
    // and under -w as weak symbols.
    {"NamedBoundedDecoder", std::string("% FunctionNaming = {Type}{Method}{AdditionalParts} ;\n") + kInts, "Ints.h",
     slot::kPrototype, "TMtlvdecodebounded"},
    {"NamedNestedCall", std::string("% FunctionNaming = {Type}{Method}{AdditionalParts} ;\n") + kInts, "Ints.c",
     slot::kDefinition, "TMtlvdecode"},
    {"WeakBoundedDecoder", kInts, "Ints.c", slot::kWeakDeclarations, "TMtlvdecodebounded", true},
    {"WeakStringBoundedDecoder", "", "QLstring.c", slot::kWeakDeclarations, "TMtlvdecodebounded", true},

    // The depth limit, which every type's source sees through 00PrimInt.h.
    {"DepthLimit", "", "00PrimInt.h", slot::kDeclarations, "TLV decode depth"},
};

// The expected text of every row.
testing::PartGoldens goldens("tlv/TlvParts.parts");

class TlvPart : public ::testing::TestWithParam<PartCase> {};

TEST_P(TlvPart, HoldsExpectedText) {
  const PartCase& c = GetParam();
  testing::expectPart(goldens, emitCodecs(c.definitions, c.weak), c);
}

INSTANTIATE_TEST_SUITE_P(Codecs, TlvPart, ::testing::ValuesIn(kCases), testing::partCaseName);

// Three encoders (four with the appending one) and three decoders for each
// of the ten integer types, each under its own key, and every byte-order decoder ends in exactly one return
// of its width.
TEST(TlvIntegerParts, ThirtyEncodersAndThirtyDecoders) {
  const auto out = emitCodecs("");
  int encoders = 0, decoders = 0;
  for (const auto& p : out.parts) {
    if (p.key.file != "00PrimInt.c" || p.key.priority != slot::kDefinition) continue;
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
    EXPECT_NE(out.part("00PrimInt.c", slot::kDefinition, key)->find("\treturn 8;\n}\n"), std::string::npos) << key;
  EXPECT_NE(out.part("00PrimInt.c", slot::kDefinition, "TMtlvdecodeint8little")->find("\treturn 1;\n}\n"),
            std::string::npos);
}

}  // namespace
}  // namespace kelvarn
