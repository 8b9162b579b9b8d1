// Tests of the type model's printed form (the -d listing).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/TypeModel.hpp"

namespace kelvarn {
namespace {

// Every position built here names the file "types", which the listing prints quoted before the
// line and column.
SourcePos at(std::int64_t line, std::int64_t col) { return SourcePos{"types", line, col}; }

TEST(ModelText, ExamplesOfTheListing) {
  // The listing of a TypeName only counts the entries of its definition list, so one null entry is
  // enough to print "has 1 rhs".
  const std::vector<const TypeDefBody*> oneDef{nullptr};
  const TypeRef foo = TypeName{"Foo", &oneDef};

  // Strings print quoted, and attribute lists print bracketed with commas and no spaces; a nested
  // value such as TagBuilder TagNaming takes no parentheses.
  EXPECT_EQ(show(TagSpec{"Foo", {TagSourcePos{at(3, 5)}, TagBuilder{TagNaming{}}}}),
            "TagSpec \"Foo\" [TagSourcePos \"types\" (line 3, column 5),TagBuilder TagNaming]");
  EXPECT_EQ(show(FieldSpec{foo, {FieldName{"m1"}, FieldIx{1}, FieldSourcePos{at(3, 12)}}}),
            "FieldSpec TypeName \"Foo\"(has 1 rhs) [FieldName \"m1\",FieldIx 1,FieldSourcePos \"types\" (line 3, "
            "column 12)]");
  const TypeDefBody container = TypeDefContainer{TagSpec{"Foo", {TagLiteral{"Foo"}}},
                                                 FieldSpec{TypePrimInt{true, 32}, {FieldName{"m1"}, FieldIx{1}}},
                                                 {TypeDefMinSize{1}}};
  // Inside a TypeDefContainer the tag and the element are each wrapped in parentheses, unlike a
  // FieldSpec printed on its own.
  EXPECT_EQ(show(container),
            "TypeDefContainer (TagSpec \"Foo\" [TagLiteral \"Foo\"]) (FieldSpec TypePrimInt True 32 [FieldName "
            "\"m1\",FieldIx 1]) [TypeDefMinSize 1]");
  // The sign flag prints as True or False, and a width of 0 is printed as it stands.
  EXPECT_EQ(show(TagAttr{TagAttrFuncPtr{foo, "visit", {TypePrimInt{false, 0}, TypePrimString{}}}}),
            "TagAttrFuncPtr TypeName \"Foo\"(has 1 rhs) \"visit\" [TypePrimInt False 0,TypePrimString]");
}

// A tag's function pointer is held apart from its other attributes; a copy
// of the tag holds a copy of it, which the type model may resolve on its own.
TEST(ModelText, CopiedTagsHoldTheirOwnFunctionPointers) {
  const std::string shown = "TagSpec \"A\" [TagAttrFuncPtr TypePrimString \"f\" [TypePrimInt True 8]]";
  const TagSpec original{"A", {TagAttrFuncPtr{TypePrimString{}, "f", {TypePrimInt{true, 8}}}}};
  TagSpec copy = original;
  // funcPtrOf gives a writable pointer into the copy's attribute. Renaming it and clearing its
  // arguments must leave the original's listing unchanged, which needs the copy to hold a function
  // pointer of its own.
  funcPtrOf(copy.attrs[0])->name = "g";
  funcPtrOf(copy.attrs[0])->args.clear();
  EXPECT_EQ(show(original), shown);
  // Copy assignment, and then move construction, must each carry the whole function pointer,
  // arguments included.
  copy = original;
  EXPECT_EQ(show(copy), shown);
  TagSpec moved = std::move(copy);
  EXPECT_EQ(show(moved), shown);
  // An attribute of another kind has no function pointer, so funcPtrOf gives nullptr.
  EXPECT_EQ(funcPtrOf(TagAttr{TagLiteral{"A"}}), nullptr);
}

TEST(ModelText, TaggedBodyShowsPairsAndNegativeIntsInParentheses) {
  // The values -2 and -1 exercise the parentheses, and the empty tag name and empty field list
  // exercise the forms "" and [].
  const TypeDefBody normal = TypeDefNormal{
      {{TagSpec{"a", {TagAttrTLVType{-2}}}, {FieldSpec{TypePrimString{}, {FieldIx{-1}}}}}, {TagSpec{"", {}}, {}}},
      {TypeDefSourcePos{SourcePos{"", 1, 1}}, TypeDefMethod{"push", TMethodName::TMadd}}};
  // A position with an empty file name drops the quoted name, and a TypeDefMethod prints as its
  // name, ":->" and its method.
  EXPECT_EQ(show(normal),
            "TypeDefNormal [(TagSpec \"a\" [TagAttrTLVType (-2)],[FieldSpec TypePrimString [FieldIx (-1)]]),"
            "(TagSpec \"\" [],[])] [TypeDefSourcePos (line 1, column 1),\"push\" :-> TMadd]");
}

TEST(ModelText, TypeNamesShowTheirDefinitionCountOnly) {
  const std::vector<const TypeDefBody*> two{nullptr, nullptr};
  EXPECT_EQ(show(TypeRef{TypeName{"Foo", nullptr}}), "TypeName \"Foo\"");
  EXPECT_EQ(show(TypeRef{TypeName{"Foo", &two}}), "TypeName \"Foo\"(has 2 rhs)");
  // Equality of two TypeName values ignores their definition lists. The sign of an integer does
  // count, and the built-in string never equals a TypeName spelled QLstring.
  EXPECT_TRUE((TypeRef{TypeName{"Foo", nullptr}} == TypeRef{TypeName{"Foo", &two}}));
  EXPECT_FALSE((TypeRef{TypePrimInt{true, 8}} == TypeRef{TypePrimInt{false, 8}}));
  EXPECT_FALSE((TypeRef{TypePrimString{}} == TypeRef{TypeName{"QLstring", nullptr}}));
  // FieldSpec equality compares the types only, so a differing FieldIx still gives equal fields.
  EXPECT_TRUE((FieldSpec{TypePrimString{}, {FieldIx{1}}} == FieldSpec{TypePrimString{}, {}}));
}

TEST(ModelText, MethodNamesInOrder) {
  // The methods follow the feature rows: show's row is the first with a
  // method, delete's the last.
  EXPECT_EQ(show(methodFromIndex(0)), "TMshow");
  EXPECT_EQ(show(methodFromIndex(kMethodCount - 1)), "TMdelete");
  EXPECT_EQ(show(TMethodName::TMaddlist), "TMaddlist");
  // Valid indices run from 0 to kMethodCount - 1, and one step past either end throws
  // CompilerError.
  EXPECT_THROW(methodFromIndex(kMethodCount), CompilerError);
  EXPECT_THROW(methodFromIndex(-1), CompilerError);
}

TEST(ModelText, StringEscapes) {
  // The literal is split so that '9' is not read into the \x80 hex escape. In the expected text \&
  // follows \128 so that 9 is not read as a further digit, and follows \SO so that H does not join
  // it.
  EXPECT_EQ(showString(std::string("a\"\\\a\x7f\x80"
                                   "9\x0eH\x1b",
                                   10)),
            "\"a\\\"\\\\\\a\\DEL\\128\\&9\\SO\\&H\\ESC\"");
}

}  // namespace
}  // namespace kelvarn
