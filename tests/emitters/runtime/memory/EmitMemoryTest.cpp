// The fixed files of the library as the compiler writes them: the memory
// engine's three files in detail, and every fixed file as its real file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Emission.hpp"
#include "emitters/runtime/EmitRuntimeFiles.hpp"

namespace kelvarn {
namespace {

struct Emitted {
  FilePartKey key;
  std::string text;
};

std::vector<Emitted> run(const std::function<void(Emission&)>& action) {
  std::vector<Emitted> out;
  const EmitterEnv env{};
  runEmission(
      [&out](const EmitFilePart& p) {
        out.push_back(Emitted{p.key, renderEmitItems(p)});
        return std::string();
      },
      env, action);
  return out;
}

std::string emitOne(const std::string& file) {
  const auto parts = run([&file](Emission& e) { emitRuntimeFile(e, file); });
  EXPECT_EQ(parts.size(), 1u);
  if (parts.size() != 1) return {};
  EXPECT_EQ(parts[0].key, (FilePartKey{file, 1, ""}));
  return parts[0].text;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string::npos) {
      out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

TEST(MemoryEmitters, GCengineHeader) {
  EXPECT_EQ(emitOne("GCengine.h"),
            "#ifndef GCENGINE_H_INCLUDED\n"
            "#define GCENGINE_H_INCLUDED\n"
            "#include <stddef.h>\n"
            "struct GC_context;\n"
            "#define GC_POOL_SIZE_LOG2     16  /* 64KB */\n"
            "#define GC_POOL_SIZE     (1 << GC_POOL_SIZE_LOG2)\n"
            "/*\n"
            " * API for auto-generated codes\n"
            " */\n"
            "#define GC_GET_POOLADDR(x) \\\n"
            "    ((void *)((size_t)(x) & ~(size_t)(GC_POOL_SIZE - 1)))\n"
            "#define GC_GETTAG(x) (*(int *)GC_GET_POOLADDR(x) ? *(int *)GC_GET_POOLADDR(x) \\\n"
            "                      : ((int *)(void *)(x))[-2])\n"
            "void *GC_alloc_young(struct GC_context *cx, int tag, size_t size);\n"
            "void *GC_alloc_permanent(struct GC_context *cx, int tag, size_t size);\n"
            "void *GC_get_singleton(struct GC_context *cx, int tag, size_t size);\n"
            "void  GC_add_card(struct GC_context *cx, void *card_obj, void *pointed_obj);\n"
            "void  GC_mark(struct GC_context *cx, void *obj);\n"
            "void  GC_copy(struct GC_context *cx, void **field);\n"
            "/*\n"
            " * A walk over a value (show, tlvencode, isequal) keeps what grows with the\n"
            " * nesting on the heap and tells the engine of every object it enters and\n"
            " * leaves. Values are trees, and the objects of a tree's walk are distinct,\n"
            " * so a walk that has entered more objects than the context can hold is over\n"
            " * a value that shares objects or holds itself (the bound is taken once, at\n"
            " * the first look, so that what the walk itself allocates in the context,\n"
            " * such as the text it prints, does not move it): from there on the walk keeps\n"
            " * the objects on its path in a set, and GC_WALK_ENTER is 1 for an object\n"
            " * entered again while it is on the path (the walk would never end; the\n"
            " * caller says so and stops). A tree pays one count and one comparison per\n"
            " * object.\n"
            " */\n"
            "struct GC_walk {\n"
            "        struct GC_context *cx;\n"
            "        size_t visits;          /* the objects entered */\n"
            "        size_t limit;           /* past this many, look closer */\n"
            "        int bounded;            /* limit is the bound of the objects the context held */\n"
            "        const void **path;      /* an open-addressed set of the objects on the path, once needed */\n"
            "        size_t path_cap, path_n;\n"
            "};\n"
            "#define GC_WALK_FIRST_LIMIT ((size_t)1 << 16)\n"
            "void  GC_walk_init(struct GC_walk *w, struct GC_context *cx);\n"
            "int   GC_walk_check(struct GC_walk *w, const void *obj);\n"
            "void  GC_walk_left(struct GC_walk *w, const void *obj);\n"
            "void  GC_walk_end(struct GC_walk *w);\n"
            "/* Before walking into `obj` (not NULL): 1 when the walk is inside it already. */\n"
            "#define GC_WALK_ENTER(w, obj) (++(w)->visits > (w)->limit && GC_walk_check((w), (obj)))\n"
            "/* After leaving `obj`. */\n"
            "#define GC_WALK_LEAVE(w, obj) \\\n"
            "    do { \\\n"
            "        if ((w)->path != NULL) \\\n"
            "            GC_walk_left((w), (obj)); \\\n"
            "    } while (0)\n"
            "/* An upper bound of the objects the context holds: one per byte of its pools. */\n"
            "size_t GC_object_bound(struct GC_context *cx);\n"
            "#endif /* !GCENGINE_H_INCLUDED */\n");
}

TEST(MemoryEmitters, GCapiHeader) {
  EXPECT_EQ(emitOne("GCapi.h"),
            "#ifndef GCAPI_H_INCLUDED\n"
            "#define GCAPI_H_INCLUDED\n"
            "#include <stddef.h>\n"
            "struct GC_context;\n"
            "typedef void (*GCcopyfunc_t)(struct GC_context *, void *);\n"
            "typedef void (*GCmarkfunc_t)(struct GC_context *, void *);\n"
            "/*\n"
            " * API for user\n"
            " */\n"
            "struct GC_context *GC_context_new(int max_tagno,\n"
            "                                  GCcopyfunc_t copyfuncs[ /* max_tagno+1 */ ],\n"
            "                                  GCmarkfunc_t markfuncs[ /* max_tagno+1 */ ]);\n"
            "void   GC_do_minor(struct GC_context *cx);\n"
            "void   GC_do_major(struct GC_context *cx);\n"
            "void   GC_print_status(struct GC_context *cx,\n"
            "                       int (*printfunc)(const char *, ...));\n"
            "#endif /* !GCAPI_H_INCLUDED */\n");
}

// The start of GCengine.c: includes, switches, constants, declarations.
TEST(MemoryEmitters, EngineHead) {
  const auto l = lines(emitOne("GCengine.c"));
  const std::vector<std::string> head = {
      "#include <stddef.h>",
      "#include <limits.h>",
      "#include <string.h>",
      "#include <strings.h> /* ffs() */",
      "#include <stdlib.h> /* malloc() */",
      "#include <assert.h>",
      "#include \"GCengine.h\"",
      "#include \"GCapi.h\"",
      "#if defined GC_ENGINE_TEST || defined GC_BITVECTOR_TEST",
      "#include <stdio.h>",
      "#endif",
      "#define GC_POOLPOOL_SIZE_LOG2 20  /* 1MB */",
      "#define GC_POOLPOOL_SIZE (1 << GC_POOLPOOL_SIZE_LOG2)",
      "#define GC_NPOOL_IN_POOLPOOL (GC_POOLPOOL_SIZE / GC_POOL_SIZE)",
      "#define DIV_ROUNDUP(x, y) (((x) + (y) - 1) / (y))",
      "#define ROUNDUP(x, y) (DIV_ROUNDUP((x), (y)) * (y))",
      "#define UINT_BIT (sizeof(unsigned int) * CHAR_BIT)",
      "struct GC_context;",
      "struct GC_poolpool_control_block;",
      "struct GC_pool_header;",
      "struct GC_data_for_tag {",
  };
  ASSERT_GE(l.size(), head.size());
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(l[i], head[i]) << "line " << i + 1;
}

// Every definition: its result line, then its name line; braces at the left
// margin are exactly those of the definitions; the file ends with the
// closing brace of GC_print_status.
TEST(MemoryEmitters, EngineDefinitionsInOrder) {
  const auto l = lines(emitOne("GCengine.c"));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"static void", "GC_bitvector_clear(unsigned *bitvector, int bits)"},
      {"static int", "GC_bitvector_get(unsigned *bitvector, int bit_ix)"},
      {"static void", "GC_bitvector_set(unsigned *bitvector, int bit_ix)"},
      {"static void", "GC_bitvector_unset(unsigned *bitvector, int bit_ix)"},
      {"static int", "GC_bitvector_search_first0(unsigned *bitvector, int bits)"},
      {"void", "bitvector_test(int size, int pos1, int pos2, int pos3, int pos4, int pos5)"},
      {"", "int main()"},
      {"struct GC_context *", "GC_context_new(int max_tagno,"},
      {"static void", "GC_poolpool_alloc(struct GC_context *cx)"},
      {"static void",
       "GC_pool_alloc_aux(struct GC_context *cx, int tag, size_t size, struct GC_pool_header **pool_header_p)"},
      {"static void", "GC_pool_alloc(struct GC_context *cx, int tag, size_t size)"},
      {"static void", "GC_pool_alloc_for_card_table(struct GC_context *cx)"},
      {"static void", "GC_pool_alloc_for_young(struct GC_context *cx)"},
      {"static void", "GC_pool_alloc_for_permanent(struct GC_context *cx)"},
      {"static void", "GC_pool_free(struct GC_context *cx, struct GC_pool_header *pool)"},
      {"void *", "GC_alloc_young(struct GC_context *cx, int tag, size_t size)"},
      {"static void *", "GC_alloc_tenure(struct GC_context *cx, int tag, size_t size)"},
      {"void *", "GC_alloc_permanent(struct GC_context *cx, int tag, size_t size)"},
      {"void *", "GC_get_singleton(struct GC_context *cx, int tag, size_t size __attribute__((unused)))"},
      {"static int", "GC_object_is_young(void *obj)"},
      {"void", "GC_copy(struct GC_context *cx, void **field)"},
      {"void", "GC_add_card(struct GC_context *cx, void *card_obj, void *pointed_obj)"},
      {"void", "GC_do_minor(struct GC_context *cx)"},
      {"void", "GC_do_major(struct GC_context *cx)"},
      {"void", "GC_mark(struct GC_context *cx, void *obj)"},
      {"static void",
       "GC_print_poolinfo(const char *headstring, struct GC_pool_header *pool, int tag, "
       "int (*printfunc)(const char *, ...))"},
      {"static void",
       "GC_print_chunk(int chunk_id, void *ptr, int tag, int size, int (*printfunc)(const char *, ...))"},
      {"void", "GC_print_status(struct GC_context *cx, int (*printfunc)(const char *, ...))"},
      {"size_t", "GC_object_bound(struct GC_context *cx)"},
      {"void", "GC_walk_init(struct GC_walk *w, struct GC_context *cx)"},
      {"static size_t", "GC_walk_slot(const struct GC_walk *w, const void *obj)"},
      {"static void", "GC_walk_grow(struct GC_walk *w)"},
      {"int", "GC_walk_check(struct GC_walk *w, const void *obj)"},
      {"void", "GC_walk_left(struct GC_walk *w, const void *obj)"},
      {"void", "GC_walk_end(struct GC_walk *w)"},
  };
  std::vector<std::pair<std::string, std::string>> found;
  int depth = 0;
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (l[i] == "{") {
      EXPECT_EQ(depth, 0) << "line " << i + 1;
      ++depth;
      // The name line is the last line before the brace that starts at the
      // left margin (parameter lists may continue on indented lines).
      std::size_t name = i - 1;
      while (name > 0 && l[name][0] == ' ') --name;
      if (l[name] == "int main()")
        found.emplace_back("", l[name]);
      else
        found.emplace_back(l[name - 1], l[name]);
    } else if (l[i] == "}") {
      EXPECT_EQ(depth, 1) << "line " << i + 1;
      --depth;
    }
  }
  EXPECT_EQ(found, expected);
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.back(), "}");
}

// The self-test block and the prototypes that precede GC_context_new.
TEST(MemoryEmitters, EngineSwitchBlockAndPrototypes) {
  const std::string text = emitOne("GCengine.c");
  EXPECT_NE(text.find("#define GC_POOL_HEADER_SIZE  ROUNDUP(sizeof(struct GC_pool_header), 32)\n"
                      "static void\n"
                      "GC_bitvector_clear(unsigned *bitvector, int bits)\n"),
            std::string::npos);
  EXPECT_NE(text.find("}\n#ifdef GC_BITVECTOR_TEST\nvoid\nbitvector_test("), std::string::npos);
  EXPECT_NE(text.find("#endif /* GC_BITVECTOR_TEST */\n"
                      "/* proto type */\n"
                      "static void GC_poolpool_alloc(struct GC_context *cx);\n"
                      "static void GC_pool_alloc(struct GC_context *cx, int tag, size_t size);\n"
                      "static void GC_pool_alloc_for_card_table(struct GC_context *cx);\n"
                      "static void GC_pool_alloc_for_young(struct GC_context *cx);\n"
                      "static void GC_pool_alloc_for_permanent(struct GC_context *cx);\n"
                      "struct GC_context *\n"
                      "GC_context_new(int max_tagno,\n"
                      "               GCcopyfunc_t copyfuncs[ /* max_tagno+1 */ ],\n"
                      "               GCmarkfunc_t markfuncs[ /* max_tagno+1 */ ])\n"
                      "{\n"),
            std::string::npos);
}

std::string readSourceFile(const std::string& path) {
  std::ifstream in(std::string(KELVARN_SOURCE_DIR) + "/" + path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every fixed file is one part, first in its file, whose text is byte for
// byte the file in the source tree that the C tests compile; the files come
// out in output order, headers before their source.
TEST(RuntimeFiles, EachIsItsRealFileInOutputOrder) {
  const auto parts = run([](Emission& e) { emitRuntimeFiles(e); });
  const std::vector<std::string> files = {"GCapi.h", "GCengine.h", "GCengine.c", "QLstring.h", "QLstring.c"};
  ASSERT_EQ(parts.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(parts[i].key, (FilePartKey{files[i], 1, ""}));
    EXPECT_EQ(parts[i].text, readSourceFile("emitters/runtime/" + files[i]));
  }
}

}  // namespace
}  // namespace kelvarn
