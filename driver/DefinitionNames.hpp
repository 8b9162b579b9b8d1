// The check of the names that the definitions give the generated C: types,
// tags, the members of alternatives, fields, function pointers and
// container elements, and the TLV numbers of the alternatives. It needs the
// type model alone; the names of the generated functions are checked once
// they are known (GeneratedFunctions.hpp).
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "frontend/BuildTypeModel.hpp"

namespace kelvarn {

// The advice given with every refused tag name.
inline constexpr const char* kTagHint =
    "rename the tag, or name the tags with a tag naming statement such as % TagNaming = {Type}_{Tag} ; "
    "(see the README)";

class DefinitionNames {
 public:
  // Checks the definitions of `env`, printing one line on `out` for each
  // name or number refused, with the position of its definition (or of its
  // field); `env` must outlive this.
  DefinitionNames(const TypeEnv& env, std::ostream& out);

  bool failed() const { return failed_; }
  // The first definition that has each tag's C name.
  const std::unordered_map<std::string_view, const TypeDefSpec*>& tagOwners() const { return tagOwners_; }

 private:
  void say(const std::string& message);
  void tag(const TypeDefSpec& d, const std::string& type, const TagSpec& t, bool hasStruct);
  void alternativeMember(const TypeDefSpec& d, const std::string& type, const TagSpec& t,
                         std::unordered_map<std::string_view, const TagSpec*>& members);
  void fields(const TypeDefSpec& d, const std::string& type, const Alternative& alt);
  void element(const TypeDefSpec& d, const std::string& type, const FieldSpec& f);

  std::ostream& out_;
  bool failed_ = false;
  // Views into the environment.
  std::unordered_set<std::string_view> typeNames_;
  std::unordered_map<std::string_view, const TypeDefSpec*> tagOwners_;
};

}  // namespace kelvarn
