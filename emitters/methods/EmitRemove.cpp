// remove of a container: takes out the first element equal to `x` (by C
// equality), closing the gap in its chunk and unlinking a chunk other than
// the base that becomes empty. Later equal elements, in the same chunk or in
// another, stay: the function returns as soon as one is gone. A NULL
// container stops at its check.
#include "emitters/methods/EmitRemove.hpp"

#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

namespace {

void emitContainerRemove(Emission& e, const TypeRef& t, const TagSpec&, const FieldSpec& element,
                         const std::vector<TypeDefAttr>&) {
  const std::string type = getTypeType(t);
  e.function("void", TMethodName::TMremove, t, {}, {Param{type, "base"}, Param{getTypeType(element), "x"}}, [&] {
    e.line("{");
    e.indent([&] {
      e.block(R"(
        $T$curr = base;
        int i, j;
      )",
              {{"T", type}});
      emitContextCheck(e, e.name(TMethodName::TMremove, t));
      emitNotNullCheck(e, "base", "container", e.name(TMethodName::TMremove, t));
      e.block(R"(
        do {
          for(i = 0; i < curr->chunk_num; i++) {
            if(curr->$elements$[i] == x) {
              for(j = i + 1; j < curr->chunk_num; j++)
                curr->$elements$[j - 1] = curr->$elements$[j];
              curr->chunk_num--;
              if(curr->chunk_num == 0 && curr != base) {
                curr->prev->next = curr->next;
                curr->next->prev = curr->prev;
                GC_add_card(cx, curr->prev, curr->next);
                GC_add_card(cx, curr->next, curr->prev);
              }
              return;
            }
          }
        } while ((curr = curr->next) != base);
        return;
      )",
              {{"elements", getFieldName(element)}});
    });
    e.line("}");
  });
}

}  // namespace

void emitRemove(Emission& e, const TypeRef& t) { emitType(e, t, emitNone, emitNone, emitNone, emitContainerRemove); }

}  // namespace kelvarn
