// Golden checks of the container operations: each row is a small definition
// file and one part with the text it must hold (or no such part at all).
#include <gtest/gtest.h>

#include "methods_cont/ContTestSupport.hpp"

namespace kelvarn {
namespace {

using testing::emitAccess;
using testing::MethodPart;
using testing::PartCase;

// A tagged type of two alternatives and a container of it. The container's elements are pointers
// (union Shape *), so its add writes the element barrier in both branches, GC_add_card(cx, n, x)
// for a new chunk and GC_add_card(cx, m, x) otherwise, besides the four link barriers.
const char* kShapes =
    "Shape ::= \"Circle\" int32 | \"Rect\" int32 int32 ;\n"
    "Shapes ::= * Shape ;\n";
// A container of int32, whose elements are held as long in the callback typedef, the add and the
// remove prototype. Its add keeps the four link barriers in the new-chunk branch but writes no
// element barrier in either branch.
const char* kCounts = "Counts ::= * int32 ;";
// A container of strings under its own tag. The element is a struct QLstring pointer, so add
// carries the element barrier as Shapes does. Every function still takes the type's name, Names,
// and not the tag.
const char* kNames = "Names ::= \"nameList\" * string ;";
// The naming directive comes first and covers the definitions after it. Shapes is defined before
// its element type, which here has one fieldless alternative. Addlist reads right's last chunk and
// its count before adding anything, so appending a list to itself stops at the original end. With
// left == right holding two elements in one chunk, n is fixed at 2, exactly two adds happen, and
// the loop breaks at that chunk without chasing any chunk the adds create.
const char* kNamed = "% FunctionNaming = {Type}{Method} ;\nShapes ::= * Shape ; Shape ::= \"s\" ;";

// Each row gives a name, the definition text, the file, a section number (90 typedefs, 110
// prototypes, 5100 definitions here), the part's key and the expected text. A container is a ring
// of chunks starting at base, each holding chunk_num elements in m1. Foreach and length go round
// the ring once with do-while, so base is visited even when empty. Add appends to base->prev or
// links a new chunk between it and base. Remove shifts later elements down one place and unlinks a
// chunk it empties, but never base.
const PartCase kCases[] = {
    // foreach: the callback typedef keeps the type's name, then the function.
    {"ForeachTypedef", kShapes, "Shapes.h", 90, "typedef Shapes_foreach_func_t",
     "typedef void (*Shapes_foreach_func_t )(struct GC_context *,union Shape *);\n"},
    {"ForeachTypedefOfIntegers", kCounts, "Counts.h", 90, "typedef Counts_foreach_func_t",
     "typedef void (*Counts_foreach_func_t )(struct GC_context *,long );\n"},
    {"ForeachPrototype", kShapes, "Shapes.h", 110, "TMforeach",
     "void Shapes_foreach(struct GC_context *cx, struct Shapes *x, Shapes_foreach_func_t func);\n"},
    {"Foreach", kShapes, "Shapes.c", 5100, "TMforeach",
     "void\nShapes_foreach(struct GC_context *cx, struct Shapes *x, Shapes_foreach_func_t func)\n"
     "{\n"
     "\tstruct Shapes * m = x;\n"
     "\tint i;\n"
     "\tdo {\n"
     "\t\tfor(i = 0; i < m->chunk_num; i++)\n"
     "\t\t\t(*func)(cx, m->m1[i]);\n"
     "\t} while((m = m->next) != x);\n"
     "}\n"},

    // add: four link barriers always, the element barrier for pointers only.
    {"AddPrototype", kShapes, "Shapes.h", 110, "TMadd",
     "void Shapes_add(struct GC_context *cx, struct Shapes *base, union Shape *x);\n"},
    {"AddOfUserType", kShapes, "Shapes.c", 5100, "TMadd",
     "void\nShapes_add(struct GC_context *cx, struct Shapes *base, union Shape *x)\n"
     "{\n"
     "\tstruct Shapes *m;\n"
     "\tstruct Shapes *n;\n"
     "\tm = base->prev;\n"
     "\tif(m->chunk_num >= Shapes_CONTAINER_CHUNK_SIZE){\n"
     "\t\tn = Shapes_new(cx);\n"
     "\t\tm->next = n;\n"
     "\t\tn->prev = m;\n"
     "\t\tbase->prev = n;\n"
     "\t\tn->next = base;\n"
     "\t\tn->m1[0] = x;\n"
     "\t\tn->chunk_num = 1;\n"
     "\t\tGC_add_card(cx, m, n);\n"
     "\t\tGC_add_card(cx, n, base);\n"
     "\t\tGC_add_card(cx, base, n);\n"
     "\t\tGC_add_card(cx, n, m);\n"
     "\t\tGC_add_card(cx, n, x);\n"
     "\t}\n"
     "\telse\n"
     "\t{\n"
     "\t\tm->m1[m->chunk_num] = x;\n"
     "\t\tm->chunk_num++;\n"
     "\t\tGC_add_card(cx, m, x);\n"
     "\t}\n"
     "\treturn;\n"
     "}\n"},
    {"AddOfIntegers", kCounts, "Counts.c", 5100, "TMadd",
     "void\nCounts_add(struct GC_context *cx, struct Counts *base, long x)\n"
     "{\n"
     "\tstruct Counts *m;\n"
     "\tstruct Counts *n;\n"
     "\tm = base->prev;\n"
     "\tif(m->chunk_num >= Counts_CONTAINER_CHUNK_SIZE){\n"
     "\t\tn = Counts_new(cx);\n"
     "\t\tm->next = n;\n"
     "\t\tn->prev = m;\n"
     "\t\tbase->prev = n;\n"
     "\t\tn->next = base;\n"
     "\t\tn->m1[0] = x;\n"
     "\t\tn->chunk_num = 1;\n"
     "\t\tGC_add_card(cx, m, n);\n"
     "\t\tGC_add_card(cx, n, base);\n"
     "\t\tGC_add_card(cx, base, n);\n"
     "\t\tGC_add_card(cx, n, m);\n"
     "\t}\n"
     "\telse\n"
     "\t{\n"
     "\t\tm->m1[m->chunk_num] = x;\n"
     "\t\tm->chunk_num++;\n"
     "\t}\n"
     "\treturn;\n"
     "}\n"},
    {"AddOfStringsNamedContainerTag", kNames, "Names.c", 5100, "TMadd",
     "void\nNames_add(struct GC_context *cx, struct Names *base, struct QLstring *x)\n"
     "{\n"
     "\tstruct Names *m;\n"
     "\tstruct Names *n;\n"
     "\tm = base->prev;\n"
     "\tif(m->chunk_num >= Names_CONTAINER_CHUNK_SIZE){\n"
     "\t\tn = Names_new(cx);\n"
     "\t\tm->next = n;\n"
     "\t\tn->prev = m;\n"
     "\t\tbase->prev = n;\n"
     "\t\tn->next = base;\n"
     "\t\tn->m1[0] = x;\n"
     "\t\tn->chunk_num = 1;\n"
     "\t\tGC_add_card(cx, m, n);\n"
     "\t\tGC_add_card(cx, n, base);\n"
     "\t\tGC_add_card(cx, base, n);\n"
     "\t\tGC_add_card(cx, n, m);\n"
     "\t\tGC_add_card(cx, n, x);\n"
     "\t}\n"
     "\telse\n"
     "\t{\n"
     "\t\tm->m1[m->chunk_num] = x;\n"
     "\t\tm->chunk_num++;\n"
     "\t\tGC_add_card(cx, m, x);\n"
     "\t}\n"
     "\treturn;\n"
     "}\n"},

    {"Addlist", kShapes, "Shapes.c", 5100, "TMaddlist",
     "void\nShapes_addlist(struct GC_context *cx, struct Shapes *left, struct Shapes *right)\n"
     "{\n"
     "\tint i, n;\n"
     "\tstruct Shapes * p = right;\n"
     "\tstruct Shapes * last = right->prev;\n"
     "\tint last_num = last->chunk_num;\n"
     "\tdo {\n"
     "\t\tn = p == last ? last_num : p->chunk_num;\n"
     "\t\tfor(i = 0 ; i < n ; i++) {\n"
     "\t\t\tShapes_add(cx, left, p->m1[i]);\n"
     "\t\t}\n"
     "\t\tif (p == last)\n"
     "\t\t\tbreak;\n"
     "\t\tp = p->next;\n"
     "\t} while (p != right);\n"
     "}\n"},

    // remove: only the first equal element goes; it returns at once.
    {"Remove", kShapes, "Shapes.c", 5100, "TMremove",
     "void\nShapes_remove(struct GC_context *cx, struct Shapes *base, union Shape *x)\n"
     "{\n"
     "\tstruct Shapes *curr = base;\n"
     "\tint i, j;\n"
     "\tdo {\n"
     "\t\tfor(i = 0; i < curr->chunk_num; i++) {\n"
     "\t\t\tif(curr->m1[i] == x) {\n"
     "\t\t\t\tfor(j = i + 1; j < curr->chunk_num; j++)\n"
     "\t\t\t\t\tcurr->m1[j - 1] = curr->m1[j];\n"
     "\t\t\t\tcurr->chunk_num--;\n"
     "\t\t\t\tif(curr->chunk_num == 0 && curr != base) {\n"
     "\t\t\t\t\tcurr->prev->next = curr->next;\n"
     "\t\t\t\t\tcurr->next->prev = curr->prev;\n"
     "\t\t\t\t\tGC_add_card(cx, curr->prev, curr->next);\n"
     "\t\t\t\t\tGC_add_card(cx, curr->next, curr->prev);\n"
     "\t\t\t\t}\n"
     "\t\t\t\treturn;\n"
     "\t\t\t}\n"
     "\t\t}\n"
     "\t} while ((curr = curr->next) != base);\n"
     "\treturn;\n"
     "}\n"},
    {"RemovePrototypeOfIntegers", kCounts, "Counts.h", 110, "TMremove",
     "void Counts_remove(struct GC_context *cx, struct Counts *base, long x);\n"},

    {"Removeall", kShapes, "Shapes.c", 5100, "TMremoveall",
     "void\nShapes_removeall(struct GC_context *cx, struct Shapes *base)\n"
     "{\n"
     "\t(void)cx;\n"
     "\tbase->chunk_num = 0;\n"
     "\tbase->next = base;\n"
     "\tbase->prev = base;\n"
     "}\n"},

    {"LengthPrototype", kShapes, "Shapes.h", 110, "TMlength",
     "int Shapes_length(struct GC_context *cx, struct Shapes *x);\n"},
    {"Length", kShapes, "Shapes.c", 5100, "TMlength",
     "int\nShapes_length(struct GC_context *cx, struct Shapes *x)\n"
     "{\n"
     "\tstruct Shapes *m = x;\n"
     "\tint n = 0;\n"
     "\t(void)cx;\n"
     "\tdo {\n"
     "\t\tn += m->chunk_num;\n"
     "\t} while ((m = m->next) != x);\n"
     "\treturn n;\n"
     "}\n"},

    // A naming pattern renames the functions and the calls between them, not
    // the callback typedef.
    {"NamedForeachTypedef", kNamed, "Shapes.h", 90, "typedef Shapes_foreach_func_t",
     "typedef void (*Shapes_foreach_func_t )(struct GC_context *,union Shape *);\n"},
    {"NamedForeachPrototype", kNamed, "Shapes.h", 110, "TMforeach",
     "void ShapesForeach(struct GC_context *cx, struct Shapes *x, Shapes_foreach_func_t func);\n"},
    {"NamedAddlistCallsNamedAdd", kNamed, "Shapes.c", 5100, "TMaddlist",
     "void\nShapesAddlist(struct GC_context *cx, struct Shapes *left, struct Shapes *right)\n"
     "{\n"
     "\tint i, n;\n"
     "\tstruct Shapes * p = right;\n"
     "\tstruct Shapes * last = right->prev;\n"
     "\tint last_num = last->chunk_num;\n"
     "\tdo {\n"
     "\t\tn = p == last ? last_num : p->chunk_num;\n"
     "\t\tfor(i = 0 ; i < n ; i++) {\n"
     "\t\t\tShapesAdd(cx, left, p->m1[i]);\n"
     "\t\t}\n"
     "\t\tif (p == last)\n"
     "\t\t\tbreak;\n"
     "\t\tp = p->next;\n"
     "\t} while (p != right);\n"
     "}\n"},

    // Only containers get these methods.
    {"TaggedGetsNoAdd", kShapes, "Shape.c", 5100, "TMadd", std::nullopt},
    {"TaggedGetsNoLength", kShapes, "Shape.h", 110, "TMlength", std::nullopt},
    {"TaggedGetsNoForeachTypedef", kShapes, "Shape.h", 90, "typedef Shape_foreach_func_t", std::nullopt},
    {"IntegerGetsNoAdd", kShapes, "00PrimInt.c", 5100, "TMaddint32", std::nullopt},
    {"IntegerGetsNoRemoveall", kShapes, "00PrimInt.c", 5100, "TMremoveallint", std::nullopt},
    {"StringGetsNoAdd", kShapes, "QLstring.c", 5100, "TMadd", std::nullopt},
    {"StringGetsNoForeach", kShapes, "QLstring.c", 5100, "TMforeach", std::nullopt},
};

// Every row is emitted with strong naming, since emitAccess is called without its weak flag. Each
// row builds its own definitions afresh. The weak wrappers are checked by ContainerWeakNaming
// below.
TEST_P(MethodPart, HasItsText) {
  const PartCase& c = GetParam();
  testing::expectPart(emitAccess(c.definitions), c);
}

// partCaseName makes each row's name its test name. Names in kCases must therefore be unique and
// use only letters, digits and underscores, as GoogleTest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(Container, MethodPart, ::testing::ValuesIn(kCases), testing::partCaseName);

// The pattern reaches the body as well as the signature: the full-chunk branch of add must
// allocate through ShapesNew rather than Shapes_new.
TEST(ContainerNaming, AddCallsNewUnderThePattern) {
  const auto add = emitAccess(kNamed).part("Shapes.c", 5100, "TMadd");
  ASSERT_TRUE(add);
  // rfind from position 0 can only match at the start, so this is a prefix test: the part must
  // begin with the renamed signature.
  EXPECT_EQ(add->rfind("void\nShapesAdd(struct GC_context *cx, struct Shapes *base, union Shape *x)\n", 0), 0u) << *add;
  // The newline and two tabs tie the match to the statement inside the full-chunk branch.
  EXPECT_NE(add->find("\n\t\tn = ShapesNew(cx);\n"), std::string::npos) << *add;
}

// With weak naming the definition forwards to "orig" + the name, which holds
// the body.
TEST(ContainerWeakNaming, DefinitionWrapsTheBody) {
  // The second argument sets optWeakNaming in the options that emitAccess passes on.
  const auto out = emitAccess("Counts ::= * int32 ;", true);
  // Under weak naming the 5100 part holds two functions. First comes the public name, whose body
  // only passes cx and x on to the orig-prefixed name. Then, after a blank line, comes that orig
  // function with the body strong naming gives length.
  EXPECT_EQ(out.part("Counts.c", 5100, "TMlength"),
            "int\nCounts_length(struct GC_context *cx, struct Counts *x)\n"
            "{\n"
            "\treturn origCounts_length(cx, x);\n"
            "}\n"
            "\n"
            "int\norigCounts_length(struct GC_context *cx, struct Counts *x)\n"
            "{\n"
            "\tstruct Counts *m = x;\n"
            "\tint n = 0;\n"
            "\t(void)cx;\n"
            "\tdo {\n"
            "\t\tn += m->chunk_num;\n"
            "\t} while ((m = m->next) != x);\n"
            "\treturn n;\n"
            "}\n");
  // Both names are declared with the GCC weak attribute in a separate 5000 part of the same file,
  // each followed by a blank line. A weak symbol gives way to a strong definition of the same name
  // at link time.
  EXPECT_EQ(out.part("Counts.c", 5000, "TMlength"),
            "int Counts_length(struct GC_context *cx, struct Counts *x) __attribute__ ((weak));\n"
            "\n"
            "int origCounts_length(struct GC_context *cx, struct Counts *x) __attribute__ ((weak));\n"
            "\n");
}

}  // namespace
}  // namespace kelvarn
