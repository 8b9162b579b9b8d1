// length of a container: the used slots of all chunks of the ring; 0 for
// NULL, the empty container.
#include "emitters/methods/EmitLength.hpp"

#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

void emitContainerLength(Emission& e, const TypeRef& t, const TagSpec&, const FieldSpec&,
                         const std::vector<TypeDefAttr>&) {
  const std::string type = getTypeType(t);
  e.function("int", TMethodName::TMlength, t, {}, {Param{type, "x"}}, [&] {
    e.block(R"(
      {
        $T$m = x;
        int n = 0;
        (void)cx;
        if (x == NULL) return 0;
        do {
          n += m->chunk_num;
        } while ((m = m->next) != x);
        return n;
      }
    )",
            {{"T", type}});
  });
}

}  // namespace

void emitLength(Emission& e, const TypeRef& t) { emitType(e, t, emitNone, emitNone, emitNone, emitContainerLength); }

}  // namespace kelvarn
