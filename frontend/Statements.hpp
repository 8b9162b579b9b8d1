// The parsed statements of the definition files.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "core/Emission.hpp"
#include "core/TypeModel.hpp"

namespace kelvarn {

// One item of a macro's right-hand side: a field, or a string literal.
using MacroItem = std::variant<FieldSpec, std::string>;

// name = items ;   (attrs holds exactly the position of the first item)
struct TypeDefMacroSpec {
  TypeRef name;
  std::vector<MacroItem> rhs;
  std::vector<TypeDefAttr> attrs;
};

// Writes the C name of a generated function (one `c` text).
using FunctionNamingFn = std::function<std::string(const FunctionNameParts&)>;
// (type number, length) -> text; parsed and never applied.
using TLVFormatFn = std::function<std::string(std::int64_t, std::int64_t)>;

struct StmtTypeDefSpec {
  TypeDefSpec def;
};
struct StmtTypeDefMacroSpec {
  TypeDefMacroSpec macro;
};
struct StmtFunctionNaming {
  FunctionNamingFn naming;
};
struct StmtTagNaming {
  TagNamingFn fn;
};
struct StmtFieldNaming {
  FieldNamingFn fn;
};
struct StmtTLVformat {
  TLVFormatFn fn;
};

using Stmt = std::variant<StmtTypeDefSpec, StmtTypeDefMacroSpec, StmtFunctionNaming, StmtTagNaming, StmtFieldNaming,
                          StmtTLVformat>;

}  // namespace kelvarn
