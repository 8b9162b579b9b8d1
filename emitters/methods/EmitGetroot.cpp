// `getroot` looks the tag's singleton up first and returns it untouched when
// it exists; otherwise it allocates the object in the permanent generation
// (which records it as the singleton) and initialises it as `new` does.
#include "emitters/methods/EmitGetroot.hpp"

#include "core/TypeQueries.hpp"
#include "emitters/methods/EmitNew.hpp"

namespace kelvarn {

namespace {

using namespace constructor;

// The singleton of `tag` with `size`; `init` initialises a fresh one.
void emitGetrootFunction(Emission& e, const TypeRef& t, std::vector<std::string> suffix, const TagSpec& tag,
                         std::string_view size, FunctionRef<void()> init) {
  emitConstructor(e, t, TMethodName::TMgetroot, std::move(suffix), {}, [&] {
    emitAllocation(e, t, "GC_get_singleton", true, tag, size);
    e.block(R"(
      if (x != NULL) {
        return x;
      }
    )");
    emitAllocation(e, t, "GC_alloc_permanent", false, tag, size);
    init();
  });
}

void emitTaggedGetroot(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives,
                       const std::vector<TypeDefAttr>&) {
  for (const auto& alternative : alternatives) {
    const TagSpec& tag = alternative.first;
    emitGetrootFunction(e, t, {getTagName(tag)}, tag, alternativeSize(tag),
                        [&] { emitFieldResets(e, tag, alternative.second); });
  }
}

void emitContainerGetroot(Emission& e, const TypeRef& t, const TagSpec& tag, const FieldSpec&,
                          const std::vector<TypeDefAttr>&) {
  emitGetrootFunction(e, t, {}, tag, getTypeTypeForEntity(t), [&] { emitEmptyRing(e); });
}

}  // namespace

void emitGetroot(Emission& e, const TypeRef& t) {
  emitType(e, t, emitNone, emitNone, emitTaggedGetroot, emitContainerGetroot);
}

}  // namespace kelvarn
