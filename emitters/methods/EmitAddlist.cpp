// addlist of a container: appends every element of `right` to `left`
// through add, as many as `right` holds when the call begins. A NULL `right`
// is the empty container; a NULL `left` stops at its check.
#include "emitters/methods/EmitAddlist.hpp"

#include "core/TypeQueries.hpp"
#include "emitters/methods/ContainerAccess.hpp"

namespace kelvarn {

namespace {

// The elements are counted before any is added, so that adding a container
// to itself appends one copy instead of chasing its own growing end.
void emitContainerAddlist(Emission& e, const TypeRef& t, const TagSpec&, const FieldSpec& element,
                          const std::vector<TypeDefAttr>&) {
  const std::string type = getTypeType(t);
  const std::string add = e.call(TMethodName::TMadd, t, {"left", "p->" + getFieldName(element) + "[i]"});
  e.function("void", TMethodName::TMaddlist, t, {}, {Param{type, "left"}, Param{type, "right"}}, [&] {
    e.line("{");
    e.indent([&] {
      e.block(R"(
        int i, n;
        $T$ p = right;
        $T$ last;
        int last_num;
      )",
              {{"T", type}});
      emitContextCheck(e, e.name(TMethodName::TMaddlist, t));
      emitNotNullCheck(e, "left", "container", e.name(TMethodName::TMaddlist, t));
      e.block(R"(
        if (right == NULL) return;
        last = right->prev;
        last_num = last->chunk_num;
        do {
          n = p == last ? last_num : p->chunk_num;
          for(i = 0 ; i < n ; i++) {
            $add$;
          }
          if (p == last)
            break;
          p = p->next;
        } while (p != right);
      )",
              {{"add", add}});
    });
    e.line("}");
  });
}

}  // namespace

void emitAddlist(Emission& e, const TypeRef& t) { emitType(e, t, emitNone, emitNone, emitNone, emitContainerAddlist); }

}  // namespace kelvarn
