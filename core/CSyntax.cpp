// The C function formatters (prototype, definition, -w wrappers) and the shared spellings of generated C.
#include "core/CSyntax.hpp"

#include <unordered_map>

#include "core/FileSlots.hpp"

// The walk runtime's fixed text, embedded from emitters/runtime/Walk.[ch].
extern const std::string_view kelvarn_text_Walk_c;
extern const std::string_view kelvarn_text_Walk_h;

namespace kelvarn {

// ---- Function declaration and call formatting -----------------------------

std::string methodKey(const FunctionNameParts& name) {
  std::string key = methodName(name.method);
  if (std::holds_alternative<TypePrimInt>(name.type)) key += getTypeName(name.type);
  for (const auto& part : name.suffix) key += part;
  return key;
}

std::string paramList(std::span<const Param> params) {
  constexpr std::string_view kContext = "(struct GC_context *cx";
  std::size_t size = kContext.size() + 1;
  for (const Param& p : params) size += 2 + p.type.size() + p.name.size();
  std::string text;
  text.reserve(size);
  text += kContext;
  for (const Param& p : params) {
    text += ", ";
    text += p.type;
    text += p.name;
  }
  text += ')';
  return text;
}

namespace {

// The declaration's end that starts a function's code on a 64-byte line.
constexpr std::string_view kAligned = " __attribute__ ((aligned (64)));";

// The texts joined, as one line.
template <class... T>
std::string joined(const T&... texts) {
  std::string line;
  line.reserve((std::string_view(texts).size() + ...));
  (line.append(texts), ...);
  return line;
}

// The prototype in the type's header, or for one of the library's own
// functions in the library's header (after the prototypes of the types
// before it), shared by both declaration formatters.
void emitPrototypePart(Emission& e, std::string_view ret, const std::string& name, const std::string& params,
                       const FunctionNameParts& function, const std::string& key) {
  const FilePartKey where =
      e.declaringLibraryFunction()
          ? FilePartKey{std::string(kLibraryHeader), slot::kPrototype, getFileName(function.type, " ") + key}
          : FilePartKey{getFileName(function.type, ".h"), slot::kPrototype, key};
  e.filepart(where, [&] { e.line(joined(ret, std::string_view(" "), name, params, std::string_view(";"))); });
}

}  // namespace

void emitLibraryHeader(Emission& e, std::string_view source) {
  const std::string file(kLibraryHeader);
  // The header's own parts, the same whatever the source: once an emission.
  if (e.claimFixedPart({file, slot::kFileHead, ""})) {
    e.filepart({file, slot::kFileHead, ""}, [&] {
      for (const std::string_view line :
           {"#ifndef KELVARN_LIBRARY_H_INCLUDED", "#define KELVARN_LIBRARY_H_INCLUDED",
            "/* What the files of the library need of each other: the walks of the methods,",
            " * the text reader's machine and the functions they call across files. A",
            " * program that uses the library includes the types' headers, never this one. */"})
        e.line(line);
    });
    for (const std::string_view header :
         {"<stdlib.h>", "<string.h>", "\"GCengine.h\"", "\"QLstring.h\"", "\"00PrimInt.h\""})
      e.filepart({file, slot::kIncludes, "include " + std::string(header)}, [&] {
        e.line("#include $header$", {{"header", header}});
      });
    e.filepart({file, slot::kWalkRuntime, "walk runtime"}, [&] { emitFixedText(e, kelvarn_text_Walk_h); });
    e.filepart({"00PrimInt.c", slot::kWalkRuntime, "walk runtime"}, [&] { emitFixedText(e, kelvarn_text_Walk_c); });
    e.filepart({file, slot::kFileEnd, ""}, [&] { e.line("#endif /* !KELVARN_LIBRARY_H_INCLUDED */"); });
  }
  e.fixedPart({std::string(source), slot::kIncludes, "include " + file}, [&] {
    e.line("#include \"$file$\"", {{"file", file}});
  });
}

void declareFunction(Emission& e, std::string_view ret, const FunctionNameParts& function,
                     std::span<const Param> params, FunctionRef<void()> body) {
  const std::string key = methodKey(function);
  const std::string name = e.name(function);
  const std::string list = paramList(params);
  emitPrototypePart(e, ret, name, list, function, key);
  e.filepart(FilePartKey{getFileName(function.type, ".c"), slot::kDefinition, key}, [&] {
    // GNU C takes a function's alignment on a declaration, not beside its
    // definition's parameter list.
    if (e.declaringAlignedFunction()) e.line(joined(ret, std::string_view(" "), name, list, kAligned));
    e.line(ret);
    e.line(joined(name, list));
    body();
  });
}

void declareWeakFunction(Emission& e, std::string_view ret, const FunctionNameParts& function,
                         std::span<const Param> params, FunctionRef<void()> body) {
  const std::string key = methodKey(function);
  const std::string name = e.name(function);
  const std::string list = paramList(params);
  const std::initializer_list<Hole> holes{{"ret", ret}, {"name", name}, {"params", list}};
  emitPrototypePart(e, ret, name, list, function, key);
  // The body's prototype beside it, for the library's calls from other files.
  emitPrototypePart(e, ret, "orig" + name, list, function, key + " orig");
  // Weak declarations of the function and of its body under "orig" + name,
  // so that a definition elsewhere replaces either.
  e.filepart(FilePartKey{getFileName(function.type, ".c"), slot::kWeakDeclarations, key}, [&] {
    e.line("$ret$ $name$$params$ __attribute__ ((weak));", holes);
    e.line("");
    // The body is the one to align: the function itself only calls it.
    e.line(e.declaringAlignedFunction() ? "$ret$ orig$name$$params$ __attribute__ ((weak, aligned (64)));"
                                        : "$ret$ orig$name$$params$ __attribute__ ((weak));",
           holes);
    e.line("");
  });
  std::string args = "(cx";
  for (const Param& p : params) {
    args += ", ";
    args += p.name;
  }
  args += ')';
  e.filepart(FilePartKey{getFileName(function.type, ".c"), slot::kDefinition, key}, [&] {
    e.line(ret);
    e.line("$name$$params$", holes);
    e.line("{");
    // ISO C allows no "return <expression>;" in a function returning void.
    e.indent([&] {
      e.line(ret == "void" ? "orig$name$$args$;" : "return orig$name$$args$;", {{"name", name}, {"args", args}});
    });
    e.line("}");
    e.line("");
    e.line(ret);
    e.line("orig$name$$params$", holes);
    body();
  });
}

// ---- Spellings ------------------------------------------------------------

std::string cStringText(std::string_view s) {
  static constexpr std::string_view kTrigraphEnds = "=/'()!<>-";
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(s[i]);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 32 || ch >= 127) {
      // Three octal digits always end the escape, whatever follows.
      out += '\\';
      out += static_cast<char>('0' + (ch >> 6));
      out += static_cast<char>('0' + ((ch >> 3) & 7));
      out += static_cast<char>('0' + (ch & 7));
    } else if (ch == '?' && i > 0 && s[i - 1] == '?' && i + 1 < s.size() &&
               kTrigraphEnds.find(s[i + 1]) != std::string_view::npos) {
      out += "\\?";
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

// ---- Names and lists ------------------------------------------------------

std::vector<std::string> getTaggedFieldName(const TagSpec& tag, const FieldSpec& field) {
  return {getTagName(tag), getFieldName(field)};
}

std::vector<std::string> getTaggedFieldNameForFuncPtr(const TagSpec& tag, const std::string& name) {
  return {getTagName(tag), name};
}

std::string getFuncPtrType(const TypeRef& type, const TagSpec& tag, const std::string& name) {
  return getTypeName(type) + "_" + getTagName(tag) + "_" + name + "_funcptr ";
}

std::string getCommonFuncPtrType(const TypeRef& type, const std::string& name) {
  return getTypeName(type) + "_" + name + "_funcptr ";
}

std::size_t getFieldNum(const std::vector<Alternative>& alternatives) {
  std::size_t n = 0;
  for (const auto& alt : alternatives) n += alt.second.size();
  return n;
}

const std::string& getLastPostfix(const std::vector<FieldSpec>& fields) {
  static const std::string empty;
  return fields.empty() ? empty : getFieldPostfix(fields.back());
}

namespace {

// A text that identifies a type under TypeRef equality (names for user
// types, signedness and width for integers).
void appendTypeIdentity(std::string& out, const TypeRef& t) {
  if (const auto* n = std::get_if<TypeName>(&t)) {
    out += 'N';
    out += std::to_string(n->name.size());
    out += ':';
    out += n->name;
  } else if (const auto* p = std::get_if<TypePrimInt>(&t)) {
    out += p->isSigned ? 'I' : 'U';
    out += std::to_string(p->bits);
    out += ':';
  } else {
    out += 'S';
  }
}

std::string fieldIdentity(const FieldSpec& f) {
  std::string id;
  appendTypeIdentity(id, f.type);
  id += getFieldName(f);
  return id;
}

std::string funcPtrIdentity(const TagAttrFuncPtr& fp) {
  std::string id;
  appendTypeIdentity(id, fp.result);
  id += std::to_string(fp.name.size());
  id += ':';
  id += fp.name;
  id += std::to_string(fp.args.size());
  id += ':';
  for (const auto& a : fp.args) appendTypeIdentity(id, a);
  return id;
}

// Keeps, in order, every element of `current` once for each element of
// `next` with the same identity; hashing keeps this linear in the sizes.
template <class T, class Next, class Id>
std::vector<T> keepMatching(const std::vector<T>& current, const Next& next, Id&& identity) {
  std::unordered_map<std::string, std::size_t> counts;
  for (const auto& g : next)
    if (auto id = identity(g)) ++counts[*id];
  std::vector<T> kept;
  for (const auto& f : current) {
    auto id = identity(f);
    if (!id) continue;
    const auto it = counts.find(*id);
    if (it == counts.end()) continue;
    for (std::size_t k = 0; k < it->second; ++k) kept.push_back(f);
  }
  return kept;
}

}  // namespace

std::vector<FieldSpec> getCommonFields(const std::vector<Alternative>& alternatives) {
  if (alternatives.empty()) return {};
  std::vector<FieldSpec> common = alternatives.front().second;
  auto identity = [](const FieldSpec& f) { return std::optional<std::string>(fieldIdentity(f)); };
  for (std::size_t i = 1; i < alternatives.size() && !common.empty(); ++i)
    common = keepMatching(common, alternatives[i].second, identity);
  return common;
}

std::vector<const TagAttrFuncPtr*> getCommonFuncPtrs(const std::vector<Alternative>& alternatives) {
  std::vector<const TagAttrFuncPtr*> common;
  if (alternatives.empty()) return common;
  for (const auto& a : alternatives.front().first.attrs)
    if (const auto* fp = funcPtrOf(a)) common.push_back(fp);
  auto identity = [](const auto& x) -> std::optional<std::string> {
    using X = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<X, const TagAttrFuncPtr*>) {
      return funcPtrIdentity(*x);
    } else {
      if (const auto* fp = funcPtrOf(x)) return funcPtrIdentity(*fp);
      return std::nullopt;
    }
  };
  for (std::size_t i = 1; i < alternatives.size() && !common.empty(); ++i)
    common = keepMatching(common, alternatives[i].first.attrs, identity);
  return common;
}

void emitTagCases(Emission& e, const std::vector<Alternative>& alternatives,
                  FunctionRef<void(const TagSpec&, const std::vector<FieldSpec>&)> body, CaseLabel label) {
  for (const auto& alternative : alternatives) {
    const TagSpec& tag = alternative.first;
    const std::string value = label == CaseLabel::kTagName ? getTagName(tag) : std::to_string(getTagTLVType(tag));
    e.line("case $label$:", {{"label", value}});
    e.indent([&] { body(tag, alternative.second); });
  }
}

void emitElementBarrier(Emission& e, const FieldSpec& stored, std::string_view into, std::string_view value) {
  if (std::holds_alternative<TypePrimInt>(stored.type)) return;
  e.line("GC_add_card(cx, $into$, $value$);", {{"into", into}, {"value", value}});
}

void emitPriorDecl(Emission& e, const TypeRef& owner, const TypeRef& referenced) {
  if (isPrimitiveType(referenced)) return;
  e.filepart(
      FilePartKey{getFileName(owner, ".h"), slot::kPriorDeclaration, getTypeName(referenced) + " prior declaration"},
      [&] {
        e.line("$type$;", {{"type", getTypeTypeForEntity(referenced)}});
      });
}

// ---- Integer codec and literal texts --------------------------------------

namespace {

const TypePrimInt& requireInt(const TypeRef& t) {
  const auto* p = std::get_if<TypePrimInt>(&t);
  if (!p) throw CompilerError("Type Error (invalid value)");
  return *p;
}

// Bytes of an integer type; plain int / uint count as 32 bits.
int byteCount(const TypePrimInt& p) {
  switch (p.bits) {
    case 8:
      return 1;
    case 16:
      return 2;
    case 64:
      return 8;
    default:
      return 4;
  }
}

// Shift of byte i of n in the given order.
int byteShift(int i, int n, bool bigEndian) { return 8 * (bigEndian ? n - 1 - i : i); }

// C types and masks in which a decoder of n bytes builds its value: an
// unsigned type at least n bytes wide, the signed type of the same rank.
struct DecodeTypes {
  const char* unsignedType;
  const char* signedType;
  const char* topBit;
  const char* lowBits;
};

DecodeTypes decodeTypes(int n) {
  switch (n) {
    case 1:
      return {"unsigned int", "int", "0x80U", "0x7FU"};
    case 2:
      return {"unsigned int", "int", "0x8000U", "0x7FFFU"};
    case 4:
      return {"unsigned long", "long", "0x80000000UL", "0x7FFFFFFFUL"};
    default:
      return {"unsigned long long", "long long", "0x8000000000000000ULL", "0x7FFFFFFFFFFFFFFFULL"};
  }
}

// The byte terms of the unsigned value of the bytes at `from`, one line
// each, the last ended by `last`.
void emitDecodeTerms(Emission& e, int n, bool bigEndian, const char* unsignedType, std::string_view from,
                     const char* last) {
  for (int i = 0; i < n; ++i)
    e.line("(($type$)(unsigned char)$from$[$i$] << $shift$)$end$",
           {{"type", unsignedType},
            {"from", from},
            {"i", std::to_string(i)},
            {"shift", std::to_string(byteShift(i, n, bigEndian))},
            {"end", i + 1 < n ? " +" : last}});
}

void emitEncodingOf(Emission& e, const TypeRef& t, bool bigEndian, std::string_view value, std::string_view into,
                    int offset) {
  const int n = byteCount(requireInt(t));
  for (int i = 0; i < n; ++i)
    e.line("$into$[$i$] = (unsigned char)(($value$ >> $shift$) & 0xFF);",
           {{"into", into},
            {"i", std::to_string(offset + i)},
            {"value", value},
            {"shift", std::to_string(byteShift(i, n, bigEndian))}});
}

// The statements that set `target` from the bytes at `from`.
void emitDecodingOf(Emission& e, const TypeRef& t, bool bigEndian, std::string_view from, std::string_view target) {
  const TypePrimInt& p = requireInt(t);
  const int n = byteCount(p);
  const DecodeTypes d = decodeTypes(n);
  if (p.isSigned) {
    // The value of the bytes as an unsigned number u of the full width; a set
    // top bit gives u - 2^w, computed as -(~u & (2^(w-1) - 1)) - 1, which
    // never overflows the signed type.
    e.line("{");
    e.indent([&] {
      e.line("$unsigned$ u =", {{"unsigned", d.unsignedType}});
      emitDecodeTerms(e, n, bigEndian, d.unsignedType, from, ";");
      e.line("$target$ = (u & $top$) ? -($signed$)(~u & $low$) - 1 : ($signed$)u;",
             {{"target", target}, {"top", d.topBit}, {"signed", d.signedType}, {"low", d.lowBits}});
    });
    e.line("}");
  } else {
    e.line("$target$ =", {{"target", target}});
    emitDecodeTerms(e, n, bigEndian, d.unsignedType, from, ";");
  }
}

}  // namespace

void emitEncoding(Emission& e, const TypeRef& t, bool bigEndian) { emitEncodingOf(e, t, bigEndian, "x", "buf", 0); }

void emitEncoding(Emission& e, const TypeRef& t, std::string_view value, std::string_view into, int offset) {
  emitEncodingOf(e, t, true, value, into, offset);
}

void emitDecoding(Emission& e, const TypeRef& t, bool bigEndian) {
  emitDecodingOf(e, t, bigEndian, "str", "*x");
  e.line("return $n$;", {{"n", std::to_string(byteCount(requireInt(t)))}});
}

void emitDecoding(Emission& e, const TypeRef& t, std::string_view from, std::string_view target) {
  emitDecodingOf(e, t, true, from, target);
}

}  // namespace kelvarn
