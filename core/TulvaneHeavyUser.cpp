/*
 * Defines the declaration and call formatters that an EmitterEnv can hold; as defined here, each
 * takes its emission and arguments and writes nothing to it.
 */
#include "core/TulvaneHeavyUser.hpp"

namespace kelvarn {

void emitFunDeclGCcontext(Emission&, const Action&, const FunctionNameParts&, const std::vector<Param>&,
                          const Action&) {}
void emitFunDeclGCcontextWeakNaming(Emission&, const Action&, const FunctionNameParts&, const std::vector<Param>&,
                                    const Action&) {}
void emitFunCallGCcontext(Emission&, const FunctionNameParts&, const std::vector<Action>&) {}

}  // namespace kelvarn
