// `newset` takes one argument "arg_<field>" per field, in field order
// (function-pointer members get none), allocates like `new` and stores each
// argument into its field; function-pointer members are set to NULL as by
// `new`. Containers get no `newset`.
#include "emitters/methods/EmitNewset.hpp"

#include "core/TypeQueries.hpp"
#include "emitters/methods/EmitNew.hpp"

namespace kelvarn {

namespace {

using namespace constructor;

void emitTaggedNewset(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives,
                      const std::vector<TypeDefAttr>&) {
  for (const auto& alternative : alternatives) {
    const TagSpec& tag = alternative.first;
    const std::vector<FieldSpec>& fields = alternative.second;
    std::vector<Param> params;
    params.reserve(fields.size());
    for (const auto& f : fields) params.push_back(Param{getTypeType(f), "arg_" + getFieldName(f)});
    emitYoungAlternative(e, t, TMethodName::TMnewset, tag, params, [&] {
      for (const auto& f : fields)
        e.line("x->$member$.$field$ = arg_$field$;", {{"member", getFieldName(tag)}, {"field", getFieldName(f)}});
      emitFuncPtrResets(e, tag);
    });
  }
}

}  // namespace

void emitNewset(Emission& e, const TypeRef& t) { emitType(e, t, emitNone, emitNone, emitTaggedNewset, emitNone); }

}  // namespace kelvarn
