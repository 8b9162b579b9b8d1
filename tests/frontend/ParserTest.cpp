// The grammar of definition files: the statements and positions it builds,
// the choice between the right-hand side forms, and its error reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "frontend/Parser.hpp"

namespace kelvarn {
namespace {

// Joins show() of each element with commas inside brackets.
template <class T>
std::string showAll(const std::vector<T>& xs) {
  std::string out = "[";
  for (std::size_t i = 0; i < xs.size(); ++i) out += (i ? "," : "") + show(xs[i]);
  return out + "]";
}

// A statement in the text form of the model; the naming statements by kind.
std::string render(const Stmt& s) {
  // Type definitions print through show(). A macro prints its name, then its items (a field
  // through show(), a string item through showString), then its attributes. Naming statements
  // print only their kind, so these tests check which statement was built but not its pattern.
  if (const auto* d = std::get_if<StmtTypeDefSpec>(&s)) return show(d->def);
  if (const auto* m = std::get_if<StmtTypeDefMacroSpec>(&s)) {
    std::string items = "[";
    for (std::size_t i = 0; i < m->macro.rhs.size(); ++i) {
      const auto& it = m->macro.rhs[i];
      if (i) items += ",";
      items +=
          std::holds_alternative<FieldSpec>(it) ? show(std::get<FieldSpec>(it)) : showString(std::get<std::string>(it));
    }
    return "Macro " + show(m->macro.name) + " " + items + "] " + showAll(m->macro.attrs);
  }
  if (std::holds_alternative<StmtFunctionNaming>(s)) return "FunctionNaming";
  if (std::holds_alternative<StmtTagNaming>(s)) return "TagNaming";
  if (std::holds_alternative<StmtFieldNaming>(s)) return "FieldNaming";
  // Any statement that matched none of the checks above is printed as TLVformat.
  return "TLVformat";
}

// Parses under file name "types", which every expected position carries.
std::vector<std::string> parse(const std::string& text) {
  std::vector<std::string> out;
  for (const auto& s : parseDefinitions(text, "types")) out.push_back(render(s));
  return out;
}

struct StmtCase {
  std::string text;
  std::vector<std::string> stmts;
};

// The worked examples of the definition language, one line each.
TEST(Grammar, WorkedExamples) {
  // In the first example, the literal "r" after int32 becomes that field's postfix, and "{w}"
  // becomes a FieldName. "add ()" maps the name "add" to TMadd, and "get as shapeAt ()" maps
  // "shapeAt" to TMget. "1 * 0x10" before an element gives sizes 1 and 16, while "2 *" gives only
  // a minimum. Without a tag literal, the container's tag takes the element's position. A macro's
  // position is the start of its right-hand side (column 9), whereas a type definition is placed
  // at column 1.
  const std::vector<StmtCase> cases{
      {R"(Shape ::= [tlvtype = 7] "circle" int32 "r" | "rect" int32 {w} int32 {h} [add (), get as shapeAt ()] ;)",
       {R"(TypeDefSpec TypeName "Shape" (TypeDefNormal [(TagSpec "circle" [TagSourcePos "types" (line 1, column 11),)"
        R"(TagAttrTLVType 7],[FieldSpec TypePrimInt True 32 [FieldAttrPostfix "r",FieldSourcePos "types" (line 1, column 34)]]),)"
        R"((TagSpec "rect" [TagSourcePos "types" (line 1, column 46)],[FieldSpec TypePrimInt True 32 [FieldSourcePos "types" )"
        R"((line 1, column 53),FieldName "w"],FieldSpec TypePrimInt True 32 [FieldSourcePos "types" (line 1, column 63),)"
        R"(FieldName "h"]])] [TypeDefSourcePos "types" (line 1, column 1),"add" :-> TMadd,"shapeAt" :-> TMget]))"}},
      {"Shapes ::= * Shape ;",
       {R"(TypeDefSpec TypeName "Shapes" (TypeDefContainer (TagSpec "" [TagSourcePos "types" (line 1, column 12)]) )"
        R"((FieldSpec TypeName "Shape" [FieldSourcePos "types" (line 1, column 14)]) )"
        R"([TypeDefSourcePos "types" (line 1, column 1)]))"}},
      {"Ints ::= int32 1 * 0x10 [add ()] ;",
       {R"(TypeDefSpec TypeName "Ints" (TypeDefContainer (TagSpec "" [TagSourcePos "types" (line 1, column 10)]) )"
        R"((FieldSpec TypePrimInt True 32 [FieldSourcePos "types" (line 1, column 10)]) )"
        R"([TypeDefSourcePos "types" (line 1, column 1),"add" :-> TMadd,TypeDefMinSize 1,TypeDefMaxSize 16]))"}},
      {R"(Names ::= "names" 2 * string ;)",
       {R"(TypeDefSpec TypeName "Names" (TypeDefContainer (TagSpec "names" [TagSourcePos "types" (line 1, column 11)]) )"
        R"((FieldSpec TypePrimString [FieldSourcePos "types" (line 1, column 23)]) )"
        R"([TypeDefSourcePos "types" (line 1, column 1),TypeDefMinSize 2]))"}},
      {R"(Point = int32 {x} int32 {y} "pt" ;)",
       {R"(Macro TypeName "Point" [FieldSpec TypePrimInt True 32 [FieldSourcePos "types" (line 1, column 9),)"
        R"(FieldName "x"],FieldSpec TypePrimInt True 32 [FieldSourcePos "types" (line 1, column 19),FieldName "y"],"pt"] )"
        R"([TypeDefSourcePos "types" (line 1, column 9)])"}},
      {"% FunctionNaming = {Type}{Method} ;", {"FunctionNaming"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.stmts) << c.text;
}

TEST(Grammar, FormsAttributesAndPositions) {
  const std::vector<StmtCase> cases{
      {"", {}},
      {"  -- only a comment\n{- and {- a nested -} one -}\n", {}},
      {"Foo ::= int32",
       {R"(TypeDefSpec TypeName "Foo" (TypeDefNormal [(TagSpec "" [TagSourcePos "types" (line 1, column 9)],)"
        R"([FieldSpec TypePrimInt True 32 [FieldSourcePos "types" (line 1, column 9)]])] )"
        R"([TypeDefSourcePos "types" (line 1, column 1)]))"}},
      {"Foo ::= int32 *",
       {R"(TypeDefSpec TypeName "Foo" (TypeDefContainer (TagSpec "" [TagSourcePos "types" (line 1, column 9)]) )"
        R"((FieldSpec TypePrimInt True 32 [FieldSourcePos "types" (line 1, column 9)]) )"
        R"([TypeDefSourcePos "types" (line 1, column 1)]))"}},
      {R"(L ::= "l" * 0b11 uint8 [length ()])",
       {R"(TypeDefSpec TypeName "L" (TypeDefContainer (TagSpec "l" [TagSourcePos "types" (line 1, column 7)]) )"
        R"((FieldSpec TypePrimInt False 8 [FieldSourcePos "types" (line 1, column 18)]) )"
        R"([TypeDefSourcePos "types" (line 1, column 1),"length" :-> TMlength,TypeDefMaxSize 3]))"}},
      {"Q ::= [tlvtype = 0x10] int64 {v} *",
       {R"(TypeDefSpec TypeName "Q" (TypeDefContainer (TagSpec "" [TagSourcePos "types" (line 1, column 7),)"
        R"(TagAttrTLVType 16]) (FieldSpec TypePrimInt True 64 [FieldSourcePos "types" (line 1, column 24),FieldName "v"]) )"
        R"([TypeDefSourcePos "types" (line 1, column 1)]))"}},
      {R"(Foo ::= [tlvtype = 2] "a" | "b" ;)",
       {R"(TypeDefSpec TypeName "Foo" (TypeDefNormal [(TagSpec "a" [TagSourcePos "types" (line 1, column 9),)"
        R"(TagAttrTLVType 2],[]),(TagSpec "b" [TagSourcePos "types" (line 1, column 29)],[])] )"
        R"([TypeDefSourcePos "types" (line 1, column 1)]))"}},
      {R"(Foo ::= [] "a")",
       {R"(TypeDefSpec TypeName "Foo" (TypeDefNormal [(TagSpec "a" [TagSourcePos "types" (line 1, column 9)],[])] )"
        R"([TypeDefSourcePos "types" (line 1, column 1)]))"}},
      {R"(Foo ::= "a" "b" int32 "c" int32 "d" "e")",
       {R"(TypeDefSpec TypeName "Foo" (TypeDefNormal [(TagSpec "ab" [TagSourcePos "types" (line 1, column 9)],)"
        R"([FieldSpec TypePrimInt True 32 [FieldAttrPostfix "c",FieldSourcePos "types" (line 1, column 17)],)"
        R"(FieldSpec TypePrimInt True 32 [FieldAttrPostfix "de",FieldSourcePos "types" (line 1, column 27)]])] )"
        R"([TypeDefSourcePos "types" (line 1, column 1)]))"}},
      {R"(Foo ::= "e" | int "" uint)",
       {R"(TypeDefSpec TypeName "Foo" (TypeDefNormal [(TagSpec "e" [TagSourcePos "types" (line 1, column 9)],[]),)"
        R"((TagSpec "" [TagSourcePos "types" (line 1, column 15)],[FieldSpec TypePrimInt True 0 [FieldSourcePos )"
        R"("types" (line 1, column 15)],FieldSpec TypePrimInt False 0 [FieldSourcePos "types" (line 1, column 22)]])] )"
        R"([TypeDefSourcePos "types" (line 1, column 1)]))"}},
      {R"(Foo ::= [FuncPtr = int32 visit (Foo, string), FuncPtr = uint f()] "a")",
       {R"(TypeDefSpec TypeName "Foo" (TypeDefNormal [(TagSpec "a" [TagSourcePos "types" (line 1, column 9),)"
        R"(TagAttrFuncPtr TypePrimInt True 32 "visit" [TypeName "Foo",TypePrimString],)"
        R"(TagAttrFuncPtr TypePrimInt False 0 "f" []],[])] [TypeDefSourcePos "types" (line 1, column 1)]))"}},
      {R"(Foo ::= [TagNaming = {TYPE}_{TAG}, FieldNaming = f{index}] "a")",
       {R"(TypeDefSpec TypeName "Foo" (TypeDefNormal [(TagSpec "a" [TagSourcePos "types" (line 1, column 9),)"
        R"(TagBuilder TagNaming,TagBuilder FieldNaming],[])] [TypeDefSourcePos "types" (line 1, column 1)]))"}},
      {R"(int32 ::= "a" ; string = "b")",
       {R"(TypeDefSpec TypePrimInt True 32 (TypeDefNormal [(TagSpec "a" [TagSourcePos "types" (line 1, column 11)],[])] )"
        R"([TypeDefSourcePos "types" (line 1, column 1)]))",
        R"(Macro TypePrimString ["b"] [TypeDefSourcePos "types" (line 1, column 26)])"}},
      // TAB stops every 8 columns, and a second line.
      {"\tFoo\t::=\tint32\n\t| string {s}",
       {R"(TypeDefSpec TypeName "Foo" (TypeDefNormal [(TagSpec "" [TagSourcePos "types" (line 1, column 25)],)"
        R"([FieldSpec TypePrimInt True 32 [FieldSourcePos "types" (line 1, column 25)]]),(TagSpec "" [TagSourcePos )"
        R"("types" (line 2, column 11)],[FieldSpec TypePrimString [FieldSourcePos "types" (line 2, column 11),)"
        R"(FieldName "s"]])] [TypeDefSourcePos "types" (line 1, column 9)]))"}},
      {"Foo'#1 ::= int32--note\n{- x {- y -} -} ;",
       {R"(TypeDefSpec TypeName "Foo'#1" (TypeDefNormal [(TagSpec "" [TagSourcePos "types" (line 1, column 12)],)"
        R"([FieldSpec TypePrimInt True 32 [FieldSourcePos "types" (line 1, column 12)]])] )"
        R"([TypeDefSourcePos "types" (line 1, column 1)]))"}},
      {"A = int ; % TLVformat = {type}{length}; % TagNaming = ; % FieldNaming = f{index} ;",
       {R"(Macro TypeName "A" [FieldSpec TypePrimInt True 0 [FieldSourcePos "types" (line 1, column 5)]] )"
        R"([TypeDefSourcePos "types" (line 1, column 5)])",
        "TLVformat", "TagNaming", "FieldNaming"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.stmts) << c.text;
}

// Uses the same layout as the lexer test's error cases: input, 1-based line and column, and
// explanation.
struct ErrorCase {
  std::string text;
  std::int64_t line, column;
  std::string explanation;
};

// Each case fixes the reported position and the full expected list. "Add" is rejected only after
// it is read, at the "(" in column 18. In "1_000" the decimal numeral stops at "_", so "*" is
// expected there. Bytes above 127 appear in messages as a backslash and their decimal value, such
// as "\195". Naming placeholders are matched as reserved words, so "{Tagname}" fails on "n" after
// "Tag".
TEST(Grammar, ErrorsNamePositionAndExpectedItems) {
  const std::string naming = R"(expecting "FunctionNaming", "FieldNaming", "TagNaming" or "TLVformat")";
  const std::vector<ErrorCase> cases{
      {"Foo ::= int32 ;;", 1, 16, "\nunexpected \";\"\nexpecting \"%\", type name or end of input"},
      {";", 1, 1, "\nunexpected \";\"\nexpecting \"%\", type name or end of input"},
      {"Foo ::= int32 * | int8 ;", 1, 17, "\nunexpected \"|\"\nexpecting Natural Number, \"[\", \";\" or end of input"},
      {R"(Foo ::= "a" [tlvtype = 2] ;)", 1, 22, "\nunexpected \"=\"\ninvalid method name"},
      {R"(Foo ::= "a" [Add ()])", 1, 18, "\nunexpected \"(\"\ninvalid method name"},
      {R"(Foo ::= "a" [])", 1, 14, "\nunexpected \"]\"\nexpecting method name"},
      {R"(Foo ::= "a" [add (), ])", 1, 22, "\nunexpected \"]\"\nexpecting method name"},
      {R"(Foo ::= "a" [add ( )])", 1, 18, "\nunexpected \"(\"\nexpecting \"as\" or \"()\""},
      {R"(Foo ::= "a" [get as ()])", 1, 21, "\nunexpected \"(\"\nexpecting identifier"},
      {"Foo ::= {- never closed", 1, 24, "\nunexpected end of input\nexpecting end of comment"},
      {"Foo ::= int32 1_000 *", 1, 16, "\nunexpected \"_\"\nexpecting \"*\""},
      {"Foo ::= int32 {x} 5", 1, 20, "\nunexpected end of input\nexpecting \"*\""},
      {"Ints ::= 0x_ * int32", 1, 13,
       "\nunexpected \" \"\nexpecting hexadecimal digit\na numeral needs at least one digit besides '_'"},
      {"Ints ::= 0 * int32", 1, 11,
       "\nunexpected \" \"\nexpecting \"x\", \"X\", \"h\", \"H\", \"o\", \"O\", \"b\", \"B\", \"n\", \"N\", \"d\", "
       "\"D\", "
       "\"t\" or \"T\""},
      // A container form that fails far in beats the tagged form's earlier
      // failure.
      {R"(Foo ::= "l" 3 * int32 [bogus ()])", 1, 30, "\nunexpected \"(\"\ninvalid method name"},
      {"Foo ::= [add ()] \"a\"", 1, 10,
       "\nunexpected \"a\"\nexpecting \"tlvtype\", \"TagNaming\", \"FieldNaming\", \"FuncPtr\" or \"]\""},
      {R"(Foo ::= [tlvtype = x] "a")", 1, 20, "\nunexpected \"x\"\nexpecting Natural Number"},
      {R"(Foo ::= [FuncPtr = int f(int,-x)] "a")", 1, 30, "\nunexpected '-'\nexpecting end of \",\""},
      {R"(Foo ::= [TagNaming = {TYPE}-{TAG}] "a")", 1, 28, "\nunexpected \"-\"\nexpecting \"{\", \",\" or \"]\""},
      {"Foo ::= int32 {x", 1, 17, "\nunexpected end of input\nexpecting \"}\""},
      {"Foo = ;", 1, 7, "\nunexpected \";\"\nexpecting type name or literal string"},
      {"Foo ::=-- x\n int32", 1, 8, "\nunexpected '-'\nexpecting end of \"::=\""},
      {"Foo", 1, 4, "\nunexpected end of input\nexpecting \"=\" or \"::=\""},
      {"F\xc3\xa9 ::= int32", 1, 2, "\nunexpected \"\\195\"\nexpecting \"=\" or \"::=\""},
      {"\xa0"
       "Foo ::= int32",
       1, 1, "\nunexpected \"\\160\"\nexpecting \"%\", type name or end of input"},
      {"Foo ::= \"a\\300\"", 1, 11, "\nunexpected \"\\\\\"\ncharacter code above 255 in escape sequence"},
      {"Foo ::= int32\n\t\"a\" \"b", 2, 15, "\nunexpected end of input\nexpecting string character or end of string"},
      {"% Foo = x", 1, 3, "\nunexpected \"F\"\n" + naming},
      {"% tagNaming = {TAG}", 1, 3, "\nunexpected \"t\"\n" + naming},
      {"% TagNaming {TAG}", 1, 13, "\nunexpected \"{\"\nexpecting \"=\""},
      {"% TagNaming = {TAG ;", 1, 20, "\nunexpected \";\"\nexpecting \"}\""},
      {"% TagNaming = {TYPE}-{TAG} ;", 1, 21, "\nunexpected \"-\"\nexpecting \"{\", \";\" or end of input"},
      {"% FieldNaming = {type} ;", 1, 18, "\nunexpected \"t\"\nexpecting \"index\""},
      {"% FunctionNaming = {tag} ;", 1, 21,
       "\nunexpected \"t\"\nexpecting \"method\", \"Method\", \"METHOD\", \"type\", \"Type\", \"TYPE\", "
       "\"additionalparts\", \"AdditionalParts\", \"ADDITIONALPARTS\", \"_additional_parts\", \"_Additional_Parts\" "
       "or \"_ADDITIONAL_PARTS\""},
      {"% TagNaming = {Tagname} ;", 1, 19, "\nunexpected 'n'\nexpecting end of \"Tag\""},
  };
  // Each input must throw ParseError, and a normal return is recorded as a failure. what() must be
  // showSourcePos of the position, a colon, then the explanation, so the explanation's leading
  // newline starts the message's second line.
  for (const auto& c : cases) {
    try {
      parseDefinitions(c.text, "types");
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.pos, (SourcePos{"types", c.line, c.column})) << c.text;
      EXPECT_EQ(e.explanation, c.explanation) << c.text;
      EXPECT_EQ(std::string(e.what()), showSourcePos(e.pos) + ":" + e.explanation);
    }
  }
}

// A definition file is read whole, over many fills of the stream's buffer,
// with every byte as it stands (NUL and CR included).
TEST(DefinitionText, ReadsAFileOfManyBuffersWhole) {
  // Each line starts with the byte i % 251, which ranges from 0 to 250, so NUL and control bytes
  // all appear. Forty thousand CR LF lines make the file span many buffer fills. Binary mode on
  // both streams keeps CR LF from being translated.
  std::string text;
  for (int i = 0; i < 40'000; ++i) text += static_cast<char>(i % 251) + std::to_string(i) + "\r\n";
  const std::string path = ::testing::TempDir() + "definition_text.kv";
  std::ofstream(path, std::ios::binary) << text;
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(readDefinitionText(in), text);
  // Reading to the end may set eofbit or failbit, but must not set badbit.
  EXPECT_FALSE(in.bad());
  // Deletes the temporary file. A failure to delete is ignored.
  std::remove(path.c_str());
}

// The input has 100,000 alternatives and 100,000 macro statements, so a parser that recursed per
// alternative or per statement could overflow the stack. The result is one type definition plus n
// macros, and n+1 alternatives: one for each repeated line plus the final string.
TEST(Grammar, LongInputsUseNoRecursion) {
  std::string text = "Big ::= ";
  const int n = 100'000;
  for (int i = 0; i < n; ++i) text += "\"t\" int32 {f} \"p\" |\n";
  text += "string ;\n";
  for (int i = 0; i < n; ++i) text += "M = uint8 ;";
  const auto stmts = parseDefinitions(text, "big");
  ASSERT_EQ(stmts.size(), static_cast<std::size_t>(n) + 1);
  // std::get throws if the body was not parsed as the tagged form.
  const auto& big = std::get<TypeDefNormal>(std::get<StmtTypeDefSpec>(stmts[0]).def.body.base());
  EXPECT_EQ(big.alternatives.size(), static_cast<std::size_t>(n) + 1);
}

// Random token soup: every input either parses or gives a ParseError.
TEST(Grammar, NoInputCrashesTheParser) {
  // The pieces include half tokens (a lone quote, a backslash, unmatched comment marks) and bytes
  // above 127, so texts can end inside a literal or comment.
  const std::vector<std::string> pieces{
      "Foo",       " ",      "\n",      "\t",     "::=",     "=",         "*",           "|",       ";",
      "%",         "[",      "]",       "{",      "}",       "(",         ")",           "()",      ",",
      "\"s\"",     "\"",     "\\",      "0x1",    "0",       "7",         "_",           "-",       "--",
      "{-",        "-}",     "int32",   "string", "tlvtype", "TagNaming", "FieldNaming", "FuncPtr", "FunctionNaming",
      "TLVformat", "{TYPE}", "{index}", "add",    "as",      "\xff",      "\x01"};
  // The fixed seed repeats the engine's sequence. std::uniform_int_distribution is
  // implementation-defined, though, so different standard libraries can draw different texts.
  std::mt19937 rng(12345);
  // Lengths run from 0 to 40 inclusive, so the empty text is among the inputs.
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1), len(0, 40);
  int parsed = 0, failed = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (std::size_t k = len(rng); k > 0; --k) text += pieces[pick(rng)];
    try {
      parseDefinitions(text, "fuzz");
      ++parsed;
    } catch (const ParseError& e) {
      ++failed;
      EXPECT_GE(e.pos.line, 1);
      EXPECT_GE(e.pos.column, 1);
    }
  }
  // Both outcomes must occur, so the soup exercises successful parses as well as errors.
  EXPECT_GT(parsed, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace kelvarn
