// Golden checks of the TLV encoder and decoder parts: each row is a small
// definition file and one part with the text that it must hold, or no such
// part at all.
#include <gtest/gtest.h>

#include "core/FileSlots.hpp"
#include "support/PartCase.hpp"

namespace kelvarn {
namespace {

using testing::Emitted;

// The declaration emitters and the codec emitters.
Emitted emitCodecs(const std::string& text, bool weak = false) {
  Options options;
  options.optWeakNaming = weak;
  return testing::emitDefinitions(text, {"types", "build", "tlv"}, options);
}

using testing::PartCase;

const char* kPair = "Pair ::= \"pair\" int8 string | \"none\" ;";
const char* kTree = "Tree ::= \"leaf\" int32 | \"node\" Tree Tree {right} ;";
const char* kInts = "Ints ::= * int16 ;";
const char* kTrees = "Tree ::= \"leaf\" int32 | \"node\" Tree Tree ; Trees ::= * Tree ;";
const char* kBox = "Box ::= \"box\" int8 Box string Box uint8 | \"end\" ;";
// A type nested in itself with a field of a type read by plain calls.
const char* kLine = "Pair ::= \"pair\" int8 string | \"none\" ; Line ::= \"line\" Pair Line | \"end\" ;";
// L8 nests records eight deep, as deep as plain calls go; a list of them
// nests nine deep and is walked.
const char* kChain =
    "L1 ::= \"l\" int8 ; L2 ::= \"l\" L1 ; L3 ::= \"l\" L2 ; L4 ::= \"l\" L3 ; L5 ::= \"l\" L4 ;"
    " L6 ::= \"l\" L5 ; L7 ::= \"l\" L6 ; L8 ::= \"l\" L7 ; L8s ::= * L8 ;";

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

    // A type whose values nest a few records deep at most is written by a
    // plain function, to a new string or at the end of the chain that is
    // being built: the type number and the length go into the header when
    // the fields are in; a NULL object and an unknown tag give the number
    // 0xFFFFFFFF and no fields; a count past 4 GiB aborts. A nested record
    // of such a type is a plain call too, down to eight levels.
    {"TaggedEncoder", kPair, "Pair.c", slot::kDefinition, "TMtlvencode"},
    {"TaggedAppendEncoder", kPair, "Pair.c", slot::kDefinition, "TMtlvencodeappend"},
    {"TaggedEncoderPrototype", kPair, "Pair.h", slot::kPrototype, "TMtlvencode"},
    {"TaggedAppendEncoderPrototype", kPair, "Pair.h", slot::kPrototype, "TMtlvencodeappend"},
    {"NoStepOfAPlainType", kPair, "Pair.h", slot::kPrototype, "TMtlvencodestep"},
    {"FieldlessTaggedEncoderHasNoCount", "Flag ::= \"on\" | [tlvtype = 7] \"off\" ;", "Flag.c", slot::kDefinition,
     "TMtlvencodeappend"},
    {"IntegerContainerAppendEncoder", kInts, "Ints.c", slot::kDefinition, "TMtlvencodeappend"},
    {"EightLevelsAreWrittenByCalls", kChain, "L8.c", slot::kDefinition, "TMtlvencodeappend"},

    // A type nested in itself, or deeper, is written with the walk of
    // 00PrimInt.c from its type's step function.
    {"WalkedEncoder", kTree, "Tree.c", slot::kDefinition, "TMtlvencode"},
    {"WalkedAppendEncoder", kTree, "Tree.c", slot::kDefinition, "TMtlvencodeappend"},
    // The step is the library's own: its prototype stands in the library's
    // header, none in the type's.
    {"EncodeStepPrototype", kTree, "00Library.h", slot::kPrototype, "Tree TMtlvencodestep"},
    {"NoEncodeStepPrototypeInTheTypesHeader", kTree, "Tree.h", slot::kPrototype, "TMtlvencodestep"},
    // The step: the type number goes into the header when the object is
    // entered, the length when the fields are in. A field that nests is
    // written next, and the step goes on behind it in a case of its own; a
    // field of a plain type is a call.
    {"TaggedEncodeStep", kTree, "Tree.c", slot::kDefinition, "TMtlvencodestep"},
    {"TaggedEncodeStepGoesOnBehindNestedFields", kBox, "Box.c", slot::kDefinition, "TMtlvencodestep"},
    {"EncodeStepCallsAPlainType", kLine, "Line.c", slot::kDefinition, "TMtlvencodestep"},

    // Container encoders: a NULL container gives the record of an empty one;
    // nested elements are written one by one, elements of a plain type in
    // one step.
    {"ContainerEncoder", kTrees, "Trees.c", slot::kDefinition, "TMtlvencode"},
    {"ContainerAppendEncoder", kTrees, "Trees.c", slot::kDefinition, "TMtlvencodeappend"},
    {"ContainerEncodeStep", kTrees, "Trees.c", slot::kDefinition, "TMtlvencodestep"},
    {"PlainElementsEncodeStep", kChain, "L8s.c", slot::kDefinition, "TMtlvencodestep"},

    // The walks' structures stand in the library's header alone, not in the
    // types' headers. The walks themselves, which keep their frames on the
    // heap past the first 32, are the same in every library: the golden
    // library case (tests/golden/no_types.out) holds their text.
    {"NoWalkDeclarationsInTheTypesHeader", kPair, "Pair.h", slot::kPriorDeclaration, "TLV walks"},

    // Tagged and container types: the trusting and the bounded entry both
    // decode through the nested decoder from depth 0.
    {"TrustingEntry", kPair, "Pair.c", slot::kDefinition, "TMtlvdecode"},
    {"BoundedEntry", kInts, "Ints.c", slot::kDefinition, "TMtlvdecodebounded"},
    {"TaggedDecoderPrototype", kPair, "Pair.h", slot::kPrototype, "TMtlvdecode"},
    {"BoundedPrototype", kPair, "Pair.h", slot::kPrototype, "TMtlvdecodebounded"},
    {"NestedPrototype", kPair, "Pair.h", slot::kPrototype, "TMtlvdecodenested"},

    // The nested decoder of a plain type: the header must fit and the length
    // word lie between the header and the room given; every field must fit
    // into the rest, and a refused field refuses the record. Nested records
    // are decoded one level deeper, refused past TLV_DECODE_MAX_DEPTH.
    {"TaggedDecoder", kPair, "Pair.c", slot::kDefinition, "TMtlvdecodenested"},
    {"FieldlessTaggedDecoder", "Flag ::= \"on\" | [tlvtype = 7] \"off\" ;", "Flag.c", slot::kDefinition,
     "TMtlvdecodenested"},
    {"IntegerContainerDecoder", kInts, "Ints.c", slot::kDefinition, "TMtlvdecodenested"},
    {"StringContainerDecoder", "Names ::= * string ;", "Names.c", slot::kDefinition, "TMtlvdecodenested"},
    {"EightLevelsAreReadByCalls", kChain, "L8.c", slot::kDefinition, "TMtlvdecodenested"},
    {"NoDecodeStepOfAPlainType", kPair, "Pair.h", slot::kPrototype, "TMtlvdecodestep"},

    // A walked type's nested decoder runs the walk from its step, which
    // checks the same. A field that nests is decoded next with the room
    // left, and the step goes on behind it in a case of its own; a field of
    // a plain type is a call at the depth of the frame above.
    {"WalkedDecoder", kTree, "Tree.c", slot::kDefinition, "TMtlvdecodenested"},
    {"TaggedDecodeStep", kTree, "Tree.c", slot::kDefinition, "TMtlvdecodestep"},
    {"TaggedDecodeStepGoesOnBehindNestedFields", kBox, "Box.c", slot::kDefinition, "TMtlvdecodestep"},
    {"DecodeStepCallsAPlainType", kLine, "Line.c", slot::kDefinition, "TMtlvdecodestep"},
    {"DecodeStepPrototype", kTree, "00Library.h", slot::kPrototype, "Tree TMtlvdecodestep"},

    // Container decode steps: nested elements are decoded one by one and
    // added when the step goes on; elements of a plain type are calls.
    {"NestedContainerDecodeStep", kTrees, "Trees.c", slot::kDefinition, "TMtlvdecodestep"},
    {"PlainElementsDecodeStep", kChain, "L8s.c", slot::kDefinition, "TMtlvdecodestep"},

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
testing::PartGoldens goldens("emitters/tlv/TlvParts.parts");

class TlvPart : public ::testing::TestWithParam<PartCase> {};

TEST_P(TlvPart, HoldsExpectedText) {
  const PartCase& c = GetParam();
  testing::expectPart(goldens, emitCodecs(c.definitions, c.weak), c);
}

INSTANTIATE_TEST_SUITE_P(Codecs, TlvPart, goldens.rows(kCases), testing::partCaseName);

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
