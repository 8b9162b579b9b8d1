// The check of the names the definitions give the generated C: every tag,
// alternative's member, field, function pointer and container element name
// is one that C and the library leave free and is unique where C needs it,
// and each type's TLV numbers fit the decoders; one message per name refused.
#include "driver/DefinitionNames.hpp"

#include <string>

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"
#include "driver/NameTables.hpp"
#include "emitters/tlv/TLVNumbers.hpp"

namespace kelvarn {

namespace {

const char* const kMemberHint =
    "name the members with a field naming statement whose pattern holds {index}, such as % FieldNaming = m{index} ;, "
    "or give the tag a field naming rule of its own: [FieldNaming = ...]";

// Where a field was written (a field that a macro gave: where the macro
// was used), else where its definition was.
std::string fieldPosition(const TypeDefSpec& d, const FieldSpec& f) { return getPos(f) ? showPos(f) : showPos(d); }

// Whether the field naming rule named the field (it then has that name in
// front of its attributes; a name written in braces follows its index).
bool namedByRule(const FieldSpec& f) { return !f.attrs.empty() && std::holds_alternative<FieldName>(f.attrs.front()); }

// Rename a field written with a name; a field named by the field naming
// statement needs another pattern.
std::string fieldHint(const FieldSpec& f) {
  if (!namedByRule(f)) return "rename the field";
  return "give the field a name ({name}), or use a field naming statement whose pattern holds {index}, such as "
         "% FieldNaming = f{index} ;";
}

}  // namespace

DefinitionNames::DefinitionNames(const TypeEnv& env, std::ostream& out) : out_(out) {
  typeNames_.reserve(env.defs.size());
  tagOwners_.reserve(2 * env.defs.size());
  for (const auto& d : env.defs)
    if (const auto* n = std::get_if<TypeName>(&d.type)) typeNames_.insert(n->name);
  for (const auto& d : env.defs) {
    const std::string type = getTypeName(d);
    if (const std::string why = badTypeName(type); !why.empty())
      say(showPos(d) + ": " + why + type + "; rename the type");
    if (const auto* n = std::get_if<TypeDefNormal>(&d.body.base())) {
      TLVNumbers numbers;
      std::unordered_map<std::string_view, const TagSpec*> members;
      for (const auto& alt : n->alternatives) {
        tag(d, type, alt.first, true);
        if (const std::string why = numbers.add(type, alt.first); !why.empty()) say(showPos(d) + ": " + why);
        alternativeMember(d, type, alt.first, members);
        fields(d, type, alt);
      }
    } else {
      const auto& c = std::get<TypeDefContainer>(d.body.base());
      tag(d, type, c.tag, false);
      element(d, type, c.element);
    }
  }
}

void DefinitionNames::say(const std::string& message) {
  out_ << message << '\n';
  failed_ = true;
}

void DefinitionNames::tag(const TypeDefSpec& d, const std::string& type, const TagSpec& t, bool hasStruct) {
  const std::string& name = getTagName(t);
  const auto at = [&d] { return showPos(d) + ": "; };
  if (const std::string why = badTagName(name); !why.empty()) {
    say(at() + why + name + " in " + type + "; " + kTagHint);
    return;
  }
  if (hasStruct && typeNames_.count(name))
    say(at() + "Tag name is also a type name: " + name + " in " + type + " (struct " + name +
        " beside the type's own); " + kTagHint);
  const auto [it, added] = tagOwners_.emplace(name, &d);
  if (added) return;
  if (it->second == &d)
    say(at() + "Tag name is used twice in one type: " + name + " in " + type + "; " + kTagHint);
  else
    say(at() + "Tag name is used by two types: " + name + " in " + getTypeName(*it->second) + " and " + type + "; " +
        kTagHint);
}

// The member of an alternative in its type's union, named by a field
// naming statement or the tag's own rule.
void DefinitionNames::alternativeMember(const TypeDefSpec& d, const std::string& type, const TagSpec& t,
                                        std::unordered_map<std::string_view, const TagSpec*>& members) {
  const std::string& name = getFieldName(t);
  const auto where = [&] { return " (member of the alternative " + getTagName(t) + " in " + type + "); "; };
  if (const std::string why = badMemberName(name); !why.empty()) {
    say(showPos(d) + ": Alternative's member name " + why + ": " + name + where() + kMemberHint);
    return;
  }
  if (!members.emplace(name, &t).second)
    say(showPos(d) + ": Alternative's member name is used twice in one type: " + name + where() + kMemberHint);
}

// The fields and function pointers of one alternative: members of one
// structure, each with a name of its own.
void DefinitionNames::fields(const TypeDefSpec& d, const std::string& type, const Alternative& alt) {
  // The texts of a message are made only for a message: most names pass.
  const auto where = [&] { return " in " + type + " (alternative " + getTagName(alt.first) + "); "; };
  std::unordered_map<std::string_view, bool> seen;  // name -> of a function pointer
  for (const auto& f : alt.second) {
    const std::string& name = getFieldName(f);
    const auto at = [&] { return fieldPosition(d, f) + ": "; };
    if (const std::string why = badMemberName(name); !why.empty()) {
      say(at() + "Field name " + why + ": " + name + where() + fieldHint(f));
      continue;
    }
    if (!seen.emplace(name, false).second)
      say(at() + "Field name is used twice in one alternative: " + name + where() + fieldHint(f) +
          (namedByRule(f) ? "" : "; a macro used twice is told apart by naming its uses: P {from} P {to}"));
  }
  emitFuncPtr(alt.first, [&](const TypeRef&, const std::string& name, const std::vector<TypeRef>&) {
    const auto at = [&] { return showPos(d) + ": "; };
    if (const std::string why = badMemberName(name); !why.empty()) {
      say(at() + "Function pointer name " + why + ": " + name + where() + "rename the function pointer");
      return;
    }
    const auto [it, added] = seen.emplace(name, true);
    if (!added)
      say(at() + "Function pointer name is also the name of " + (it->second ? "another function pointer" : "a field") +
          " of its alternative: " + name + where() + "rename one of them");
  });
}

// A container's element: a member of the chunk structure beside its links.
void DefinitionNames::element(const TypeDefSpec& d, const std::string& type, const FieldSpec& f) {
  const std::string& name = getFieldName(f);
  const auto at = [&] { return fieldPosition(d, f) + ": "; };
  if (const std::string why = badMemberName(name); !why.empty())
    say(at() + "Element name " + why + ": " + name + " in " + type + "; " + fieldHint(f));
  else if (isChunkMember(name))
    say(at() + "Element name is a member that the container's chunk structure has already: " + name + " in " + type +
        "; " + fieldHint(f));
}

}  // namespace kelvarn
