// `newset` takes one argument "arg_<field>" per field, in field order
// (function-pointer members get none), allocates like `new` and stores each
// argument into its field; function-pointer members are set to NULL as by
// `new`. Containers get no `newset`.
#include "emitters/methods/EmitNewset.hpp"

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/methods/EmitNew.hpp"

namespace kelvarn {

void emitNewset(Emission& e, const TypeRef& t) {
  using namespace constructor;
  emitType(
      e, t, emitNone, emitNone,
      [&](const TypeRef& ty, const std::vector<Alternative>& alternatives, const std::vector<TypeDefAttr>&) {
        for (const auto& alternative : alternatives) {
          const TagSpec& tag = alternative.first;
          const std::vector<FieldSpec>& fields = alternative.second;
          std::vector<ActionParam> params;
          params.reserve(fields.size());
          for (const auto& f : fields)
            params.push_back({[&e, &f] { emitCType(e, f); },
                              [&e, &f] {
                                e.c("arg_");
                                emitFieldName(e, f);
                              }});
          emitConstructor(e, ty, TMethodName::TMnewset, {getTagName(tag)}, params, [&] {
            emitAllocation(e, ty, "GC_alloc_young", true, tag, alternativeSize(e, tag));
            for (const auto& f : fields) {
              emitMemberStore(e, tag, f);
              e.c(" = arg_");
              emitFieldName(e, f);
              e.c(";");
            }
            emitFuncPtrResets(e, tag);
          });
        }
      },
      emitNone);
}

}  // namespace kelvarn
