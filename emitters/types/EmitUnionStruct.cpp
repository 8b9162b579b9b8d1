// The C declarations of every type: the guarded header with the forward
// declaration, prior declarations and function-pointer typedefs, and in the
// type's own source the structures of its tags and its union, or the chunk
// structure of a container, with the includes of its field types' headers.
#include "emitters/types/EmitUnionStruct.hpp"

#include <string>

#include "core/CSyntax.hpp"
#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

// A container's chunk structure stands in its source where a tagged type's
// union does.
constexpr std::int64_t kChunkStruct = slot::kUnion;

// The sub-key of the include of a field type's header: "include " and the
// type's name. For a type named "files" that would be the key of the part
// that includes the owner's own header, and the field's include would be
// dropped, so that one gets a key of its own, sorting right after it.
std::string fieldIncludeKey(const std::string& typeName) {
  return typeName == "files" ? "include files.h" : "include " + typeName;
}

void emitInclude(Emission& e, std::string_view header) { e.line("#include \"$header$\"", {{"header", header}}); }

// The include part of a field's type in the owner's source.
void emitFieldInclude(Emission& e, const TypeRef& owner, const FieldSpec& field) {
  const std::string file = getFileName(owner, ".c");
  const std::string header = getFileName(field, ".h");
  auto include = [&](const std::string& subKey) {
    e.filepart({file, slot::kTypeDeclarations, subKey}, [&] { emitInclude(e, header); });
  };
  emitField(
      e, field, [&](const FieldSpec&) { include("include int"); }, [&](const FieldSpec&) { include("include string"); },
      [&](const FieldSpec& f) { include(fieldIncludeKey(getTypeName(f))); });
}

// One member line of a field: its C type and name, then `arraySuffix`; a
// field of a user type also declares that type in the owner's header.
void emitFieldMember(Emission& e, const TypeRef& owner, const FieldSpec& field, std::string_view arraySuffix) {
  e.line("$type$$name$$array$;", {{"type", getTypeType(field)}, {"name", getFieldName(field)}, {"array", arraySuffix}});
  emitField(e, field, emitNone, emitNone, [&](const FieldSpec& f) { emitPriorDecl(e, owner, getType(f)); });
}

// The include guard of a header whose file name is `base` + ".h".
void emitGuard(Emission& e, const std::string& base, std::string_view macro) {
  e.filepart({base + ".h", slot::kFileHead, ""}, [&] {
    e.block(R"(
      #ifndef $macro$_H_INCLUDED
      #define $macro$_H_INCLUDED
    )",
            {{"macro", macro}});
  });
  e.filepart({base + ".h", slot::kFileEnd, ""}, [&] {
    e.line("#endif /* !$macro$_H_INCLUDED */", {{"macro", macro}});
  });
}

// The forward declaration in the header: "union X;" or "struct X;".
void emitForwardDecl(Emission& e, const TypeRef& t, const std::string& keyword) {
  e.filepart({getFileName(t, ".h"), slot::kTypeDeclarations, keyword + " " + getTypeName(t)}, [&] {
    e.line("$entity$;", {{"entity", getTypeTypeForEntity(t)}});
  });
}

// "typedef R (*NAME)(struct GC_context *, A1, ...);"
void emitFuncPtrTypedef(Emission& e, const TypeRef& result, const std::string& name, const std::vector<TypeRef>& args) {
  const std::string resultType = getTypeType(result);
  std::string argTypes;
  for (const auto& a : args) argTypes += ", " + getTypeType(a);
  e.line("typedef $result$(*$name$)(struct GC_context *$args$);",
         {{"result", resultType}, {"name", name}, {"args", argTypes}});
}

void emitIntDecls(Emission& e, const TypeRef& t) {
  emitGuard(e, "00PrimInt", "PRIMINT");
  e.filepart({"00PrimInt.c", slot::kIncludes, "include int"}, [&] {
    emitInclude(e, getFileName(t, ".h"));
    e.line("#define Int_CONTAINER_CHUNK_SIZE 13");
  });
  emitLibraryHeader(e, "00PrimInt.c");
}

// The string type's header is fixed text that leaves its guard open.
void emitStringDecls(Emission& e, const TypeRef& t) {
  e.filepart({"QLstring.h", slot::kFileEnd, ""}, [&] { e.line("#endif /* !QLSTRING_H_INCLUDED */"); });
  e.filepart({"QLstring.c", slot::kIncludes, "include string"}, [&] {
    emitInclude(e, getFileName(t, ".h"));
    e.line("#define $base$_CONTAINER_CHUNK_SIZE 13", {{"base", getFileName(t, "")}});
  });
}

void emitContainerDecls(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const std::string base = getFileName(t, "");
  const std::string source = base + ".c";
  e.filepart({source, slot::kTypeDeclarations, ""}, [&] {
    e.line("#define $base$_CONTAINER_CHUNK_SIZE 13", {{"base", base}});
  });
  emitGuard(e, base, base);
  emitForwardDecl(e, t, "struct");
  e.filepart({source, kChunkStruct, "struct " + getTypeName(t)}, [&] {
    e.line("$entity$ {", {{"entity", getTypeTypeForEntity(t)}});
    e.indent([&] {
      e.block(R"(
        $type$next;
        $type$prev;
      )",
              {{"type", getTypeType(t)}});
      e.line("int chunk_num;            ");  // with its trailing blanks
      emitFieldMember(e, t, element, "[" + base + "_CONTAINER_CHUNK_SIZE]");
    });
    e.line("};");
  });
  e.filepart({source, slot::kTypeDeclarations, "include files"}, [&] {
    emitInclude(e, base + ".h");
    emitFieldInclude(e, t, element);
  });
  emitLibraryHeader(e, source);
}

void emitTaggedDecls(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  const std::string base = getFileName(t, "");
  const std::string source = base + ".c";
  emitGuard(e, base, base);
  emitForwardDecl(e, t, "union");
  e.filepart({source, slot::kUnion, "union " + getTypeName(t)}, [&] {
    e.line("$entity$ {", {{"entity", getTypeTypeForEntity(t)}});
    e.indent([&] {
      for (const auto& alt : alternatives)
        e.line("struct $tag$ $member$;", {{"tag", getTagName(alt.first)}, {"member", getFieldName(alt.first)}});
    });
    e.line("};");
  });
  e.filepart({source, slot::kStruct, "struct " + getTypeName(t)}, [&] {
    for (const auto& alt : alternatives) {
      const TagSpec& tag = alt.first;
      e.line("struct $tag$ {", {{"tag", getTagName(tag)}});
      e.indent([&] {
        bool members = false;
        for (const auto& f : alt.second) {
          emitFieldMember(e, t, f, "");
          members = true;
        }
        emitFuncPtr(tag, [&](const TypeRef&, const std::string& name, const std::vector<TypeRef>& args) {
          e.line("$type$ $name$;", {{"type", getFuncPtrType(t, tag, name)}, {"name", name}});
          for (const auto& a : args) emitPriorDecl(e, t, a);
          members = true;
        });
        // ISO C has no empty structure; this member is never read.
        if (!members) e.line("char no_fields;");
      });
      e.line("};");
    }
  });
  e.filepart({base + ".h", slot::kFuncPtrTypedefs, "funcptr " + getTypeName(t)}, [&] {
    for (const auto& alt : alternatives)
      emitFuncPtr(alt.first, [&](const TypeRef& result, const std::string& name, const std::vector<TypeRef>& args) {
        emitFuncPtrTypedef(e, result, getFuncPtrType(t, alt.first, name), args);
      });
    emitCommonFuncPtr(alternatives,
                      [&](const TypeRef& result, const std::string& name, const std::vector<TypeRef>& args) {
                        emitFuncPtrTypedef(e, result, getCommonFuncPtrType(t, name), args);
                      });
  });
  e.filepart({source, slot::kTypeDeclarations, "include files"}, [&] {
    emitInclude(e, base + ".h");
    for (const auto& alt : alternatives)
      for (const auto& f : alt.second) emitFieldInclude(e, t, f);
  });
  emitLibraryHeader(e, source);
}

}  // namespace

void emitUnionStruct(Emission& e, const TypeRef& t) {
  emitType(
      e, t, [&](const TypeRef& ty) { emitIntDecls(e, ty); }, [&](const TypeRef& ty) { emitStringDecls(e, ty); },
      [&](const TypeRef& ty, const std::vector<Alternative>& alternatives, const std::vector<TypeDefAttr>&) {
        emitTaggedDecls(e, ty, alternatives);
      },
      [&](const TypeRef& ty, const TagSpec&, const FieldSpec& element, const std::vector<TypeDefAttr>&) {
        emitContainerDecls(e, ty, element);
      });
}

}  // namespace kelvarn
