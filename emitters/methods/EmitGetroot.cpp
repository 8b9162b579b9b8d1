// `getroot` looks the tag's singleton up first and returns it untouched when
// it exists; otherwise it allocates the object in the permanent generation
// (which records it as the singleton) and initialises it as `new` does.
#include "emitters/methods/EmitGetroot.hpp"

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/methods/EmitNew.hpp"

namespace kelvarn {

namespace {

using namespace constructor;

void emitGetrootFunction(Emission& e, const TypeRef& t, std::vector<std::string> suffix, const TagSpec& tag,
                         const Action& size, const Action& init) {
  emitConstructor(e, t, TMethodName::TMgetroot, std::move(suffix), {}, [&] {
    emitAllocation(e, t, "GC_get_singleton", true, tag, size);
    e.l("if (x != NULL) {");
    e.indent([&] { e.l("return x;"); });
    e.l("}");
    emitAllocation(e, t, "GC_alloc_permanent", false, tag, size);
    init();
  });
}

}  // namespace

void emitGetroot(Emission& e, const TypeRef& t) {
  emitType(
      e, t, emitNone, emitNone,
      [&](const TypeRef& ty, const std::vector<Alternative>& alternatives, const std::vector<TypeDefAttr>&) {
        for (const auto& alternative : alternatives) {
          const TagSpec& tag = alternative.first;
          const std::vector<FieldSpec>& fields = alternative.second;
          emitGetrootFunction(e, ty, {getTagName(tag)}, tag, alternativeSize(e, tag),
                              [&] { emitFieldResets(e, tag, fields); });
        }
      },
      [&](const TypeRef& ty, const TagSpec& tag, const FieldSpec&, const std::vector<TypeDefAttr>&) {
        emitGetrootFunction(e, ty, {}, tag, containerSize(e, ty), [&] { emitEmptyRing(e); });
      });
}

}  // namespace kelvarn
