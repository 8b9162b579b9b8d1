// Shared C-emission helpers: function declaration and call formatting.
#pragma once

#include <vector>

#include "core/TulvaneEngine.hpp"

namespace kelvarn {

// Declaration formatter: prototype (<file>.h, 110, key), definition
// (<file>.c, 5100, key).
void emitFunDeclGCcontext(Emission& e, const Action& ret, const FunctionNameParts& name,
                          const std::vector<Param>& params, const Action& body);
// Declaration formatter for -w: as above, with weak declarations in
// (<file>.c, 5000, key) and the body under "orig" + name.
void emitFunDeclGCcontextWeakNaming(Emission& e, const Action& ret, const FunctionNameParts& name,
                                    const std::vector<Param>& params, const Action& body);
// Call formatter: name(cx, args...).
void emitFunCallGCcontext(Emission& e, const FunctionNameParts& name, const std::vector<Action>& args);

}  // namespace kelvarn
