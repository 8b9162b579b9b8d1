// foreach of a container: calls a callback for every element in ring order
// (none for NULL, the empty container; a NULL callback stops the program),
// and the callback's typedef in the type's header.
#include "emitters/methods/EmitForeach.hpp"

#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

void emitContainerForeach(Emission& e, const TypeRef& t, const TagSpec&, const FieldSpec& element,
                          const std::vector<TypeDefAttr>&) {
  // The callback type is named after the type itself, not through the
  // function name pattern.
  const std::string funcType = getTypeName(t) + "_foreach_func_t ";
  e.filepart({getFileName(t, ".h"), slot::kCallbackTypedef, "typedef " + getTypeName(t) + "_foreach_func_t"}, [&] {
    e.line("typedef void (*$func$)(struct GC_context *,$element$);",
           {{"func", funcType}, {"element", getTypeType(element)}});
  });
  const std::string type = getTypeType(t);
  e.function("void", TMethodName::TMforeach, t, {}, {Param{type, "x"}, Param{funcType, "func"}}, [&] {
    e.block(R"(
      {
        $T$ m = x;
        int i;
        GC_REQUIRE(func != NULL, "$foreach$", "NULL function");
        if (x == NULL) return;
        do {
          for(i = 0; i < m->chunk_num; i++)
            (*func)(cx, m->$elements$[i]);
        } while((m = m->next) != x);
      }
    )",
            {{"T", type}, {"elements", getFieldName(element)}, {"foreach", e.name(TMethodName::TMforeach, t)}});
  });
}

}  // namespace

void emitForeach(Emission& e, const TypeRef& t) { emitType(e, t, emitNone, emitNone, emitNone, emitContainerForeach); }

}  // namespace kelvarn
