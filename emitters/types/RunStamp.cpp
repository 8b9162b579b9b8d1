// The run's mark (a hash of the definitions as they name things in C, not
// where they were written) and the link rule that every library object
// defines first, so two runs' libraries cannot be linked into one program.
#include "emitters/types/RunStamp.hpp"

#include <cstdint>
#include <variant>
#include <vector>

#include "core/FileSlots.hpp"

namespace kelvarn {

namespace {

bool isPosition(const TagAttr& a) { return std::holds_alternative<TagSourcePos>(a); }
bool isPosition(const FieldAttr& a) { return std::holds_alternative<FieldSourcePos>(a); }
bool isPosition(const TypeDefAttr& a) { return std::holds_alternative<TypeDefSourcePos>(a); }

// Every attribute but the positions, one a line.
template <class Attr>
void appendAttrs(std::string& text, const std::vector<Attr>& attrs) {
  for (const Attr& a : attrs) {
    if (isPosition(a)) continue;
    text += show(a);
    text += '\n';
  }
}

void appendTag(std::string& text, const TagSpec& tag) {
  text += "tag " + showString(tag.name) + "\n";
  appendAttrs(text, tag.attrs);
}

void appendField(std::string& text, const FieldSpec& field) {
  text += "field " + show(field.type) + "\n";
  appendAttrs(text, field.attrs);
}

void appendDefinition(std::string& text, const TypeDefSpec& def) {
  text += "type " + show(def.type) + "\n";
  if (const auto* n = std::get_if<TypeDefNormal>(&def.body.base())) {
    for (const auto& [tag, fields] : n->alternatives) {
      appendTag(text, tag);
      for (const auto& f : fields) appendField(text, f);
    }
    appendAttrs(text, n->attrs);
  } else {
    const auto& c = std::get<TypeDefContainer>(def.body.base());
    text += "container\n";
    appendTag(text, c.tag);
    appendField(text, c.element);
    appendAttrs(text, c.attrs);
  }
  text += "end\n";
}

}  // namespace

std::string runStamp(std::span<const TypeDefSpec> defs) {
  // 64-bit FNV-1a over the text of the definitions.
  std::uint64_t h = 0xcbf29ce484222325ull;
  std::string text;
  for (const TypeDefSpec& def : defs) {
    text.clear();
    appendDefinition(text, def);
    for (const char c : text) {
      h ^= static_cast<unsigned char>(c);
      h *= 0x100000001b3ull;
    }
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string stamp(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) stamp[static_cast<std::size_t>(i)] = kDigits[h & 0xF];
  return stamp;
}

void emitLinkRule(Emission& e, std::string_view base) {
  std::string source(base);
  source += ".c";
  std::string name(kLinkRulePrefix);
  name += base;
  // The prototype keeps -Wmissing-prototypes quiet.
  e.filepart({source, slot::kLinkRule, std::string(kLinkRulePrefix)}, [&] {
    e.block(R"(
      void $name$(void);
      void $name$(void) {}
    )",
            {{"name", name}});
  });
}

}  // namespace kelvarn
