// add of a container: appends one element behind the last one, opening a new
// chunk when the last chunk is full. A NULL container has no chunk to append
// to: its check names the function.
#include "emitters/methods/EmitAdd.hpp"

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

namespace {

void emitContainerAdd(Emission& e, const TypeRef& t, const TagSpec&, const FieldSpec& element,
                      const std::vector<TypeDefAttr>&) {
  const std::string type = getTypeType(t);
  const std::string chunkSize = getFileName(t, "_CONTAINER_CHUNK_SIZE");
  const std::string newChunk = e.call(TMethodName::TMnew, t, {}, {});
  const std::string elements = getFieldName(element);
  e.function("void", TMethodName::TMadd, t, {}, {Param{type, "base"}, Param{getTypeType(element), "x"}}, [&] {
    e.line("{");
    e.indent([&] {
      e.block(R"(
        $T$m;
        $T$n;
      )",
              {{"T", type}});
      emitContextCheck(e, e.name(TMethodName::TMadd, t));
      emitNotNullCheck(e, "base", "container", e.name(TMethodName::TMadd, t));
      e.block(R"(
        m = base->prev;
        if(m->chunk_num >= $size$){
      )",
              {{"size", chunkSize}});
      e.indent([&] {
        // The chunk links are recorded whatever the elements are; the
        // element only when it is a collected object.
        e.block(R"(
          n = $new$;
          m->next = n;
          n->prev = m;
          base->prev = n;
          n->next = base;
          n->$elements$[0] = x;
          n->chunk_num = 1;
          GC_add_card(cx, m, n);
          GC_add_card(cx, n, base);
          GC_add_card(cx, base, n);
          GC_add_card(cx, n, m);
        )",
                {{"new", newChunk}, {"elements", elements}});
        emitElementBarrier(e, element, "n", "x");
      });
      e.block(R"(
        }
        else
        {
      )");
      e.indent([&] {
        e.line("m->$elements$[m->chunk_num] = x;", {{"elements", elements}});
        e.line("m->chunk_num++;");
        emitElementBarrier(e, element, "m", "x");
      });
      e.line("}");
      e.line("return;");
    });
    e.line("}");
  });
}

}  // namespace

void emitAdd(Emission& e, const TypeRef& t) { emitType(e, t, emitNone, emitNone, emitNone, emitContainerAdd); }

}  // namespace kelvarn
