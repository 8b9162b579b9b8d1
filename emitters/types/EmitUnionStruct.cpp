// The C declarations of every type: the guarded header with the forward
// declaration, prior declarations and function-pointer typedefs, and in the
// type's own source the structures of its tags and its union, or the chunk
// structure of a container, with the includes of its field types' headers.
#include "emitters/types/EmitUnionStruct.hpp"

#include <string>

#include "core/CSyntax.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

std::string includeLine(const std::string& header) { return "#include \"" + header + "\""; }

// The sub-key of the include of a field type's header: "include " and the
// type's name. For a type named "files" that would be the key of the part
// that includes the owner's own header, and the field's include would be
// dropped, so that one gets a key of its own, sorting right after it.
std::string fieldIncludeKey(const std::string& typeName) {
  return typeName == "files" ? "include files.h" : "include " + typeName;
}

// The include part of a field's type in the owner's source.
void emitFieldInclude(Emission& e, const TypeRef& owner, const FieldSpec& field) {
  const std::string file = getFileName(owner, ".c");
  const std::string header = includeLine(getFileName(field, ".h"));
  emitField(
      e, field, [&](const FieldSpec&) { e.filepart({file, 10, "include int"}, [&] { e.l(header); }); },
      [&](const FieldSpec&) { e.filepart({file, 10, "include string"}, [&] { e.l(header); }); },
      [&](const FieldSpec& f) { e.filepart({file, 10, fieldIncludeKey(getTypeName(f))}, [&] { e.l(header); }); });
}

// One member line of a field: its C type and name, then `arraySuffix`; a
// field of a user type also declares that type in the owner's header.
void emitFieldMember(Emission& e, const TypeRef& owner, const FieldSpec& field, const std::string& arraySuffix) {
  e.l("");
  emitCType(e, field);
  emitFieldName(e, field);
  e.c(arraySuffix);
  e.c(";");
  emitField(
      e, field, emitNone, emitNone, [&](const FieldSpec& f) { emitPriorDecl(e, owner, getType(f)); });
}

void emitGuard(Emission& e, const TypeRef& t) {
  const std::string base = getFileName(t, "");
  e.filepart({base + ".h", 1, ""}, [&] {
    e.l("#ifndef " + base + "_H_INCLUDED");
    e.l("#define " + base + "_H_INCLUDED");
  });
  e.filepart({base + ".h", 99999999, ""}, [&] { e.l("#endif /* !" + base + "_H_INCLUDED */"); });
}

// The forward declaration in the header: "union X;" or "struct X;".
void emitForwardDecl(Emission& e, const TypeRef& t, const std::string& keyword) {
  e.filepart({getFileName(t, ".h"), 10, keyword + " " + getTypeName(t)}, [&] {
    e.l("");
    emitCTypeForEntity(e, t);
    e.c(";");
  });
}

// "typedef R (*NAME)(struct GC_context *, A1, ...);"
void emitFuncPtrTypedef(Emission& e, const TypeRef& result, const std::string& name, const std::vector<TypeRef>& args) {
  e.l("typedef ");
  emitCType(e, result);
  e.c("(*" + name + ")(struct GC_context *");
  for (const auto& a : args) {
    e.c(", ");
    emitCType(e, a);
  }
  e.c(");");
}

void emitIntDecls(Emission& e, const TypeRef& t) {
  e.filepart({"00PrimInt.h", 1, ""}, [&] {
    e.l("#ifndef PRIMINT_H_INCLUDED");
    e.l("#define PRIMINT_H_INCLUDED");
  });
  e.filepart({"00PrimInt.h", 99999999, ""}, [&] { e.l("#endif /* !PRIMINT_H_INCLUDED */"); });
  e.filepart({"00PrimInt.c", 2, "include int"}, [&] {
    e.l(includeLine(getFileName(t, ".h")));
    e.l("#define Int_CONTAINER_CHUNK_SIZE 13");
  });
}

// The string type's header is fixed text that leaves its guard open.
void emitStringDecls(Emission& e, const TypeRef& t) {
  e.filepart({"QLstring.h", 99999999, ""}, [&] { e.l("#endif /* !QLSTRING_H_INCLUDED */"); });
  e.filepart({"QLstring.c", 2, "include string"}, [&] {
    e.l(includeLine(getFileName(t, ".h")));
    e.l("#define ");
    emitFileName(e, t);
    e.c("_CONTAINER_CHUNK_SIZE 13");
  });
}

void emitContainerDecls(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const std::string base = getFileName(t, "");
  const std::string source = base + ".c";
  e.filepart({source, 10, ""}, [&] { e.l("#define " + base + "_CONTAINER_CHUNK_SIZE 13"); });
  emitGuard(e, t);
  emitForwardDecl(e, t, "struct");
  e.filepart({source, 12, "struct " + getTypeName(t)}, [&] {
    e.l("");
    emitCTypeForEntity(e, t);
    e.c(" {");
    e.indent([&] {
      e.l("");
      emitCType(e, t);
      e.c("next;");
      e.l("");
      emitCType(e, t);
      e.c("prev;");
      e.l("int chunk_num;            ");
      emitFieldMember(e, t, element, "[" + base + "_CONTAINER_CHUNK_SIZE]");
    });
    e.l("};");
  });
  e.filepart({source, 10, "include files"}, [&] {
    e.l(includeLine(base + ".h"));
    emitFieldInclude(e, t, element);
  });
}

void emitTaggedDecls(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  const std::string base = getFileName(t, "");
  const std::string source = base + ".c";
  emitGuard(e, t);
  emitForwardDecl(e, t, "union");
  e.filepart({source, 12, "union " + getTypeName(t)}, [&] {
    e.l("");
    emitCTypeForEntity(e, t);
    e.c(" {");
    e.indent([&] {
      for (const auto& [tag, fields] : alternatives) {
        e.l("struct ");
        emitTagName(e, tag);
        e.c(" ");
        emitFieldName(e, tag);
        e.c(";");
      }
    });
    e.l("};");
  });
  e.filepart({source, 11, "struct " + getTypeName(t)}, [&] {
    for (const auto& [tag, fields] : alternatives) {
      e.l("struct ");
      emitTagName(e, tag);
      e.c(" {");
      e.indent([&] {
        for (const auto& f : fields) emitFieldMember(e, t, f, "");
        emitFuncPtr(tag, [&](const TypeRef&, const std::string& name, const std::vector<TypeRef>& args) {
          e.l(getFuncPtrType(t, tag, name) + " " + name + ";");
          for (const auto& a : args) emitPriorDecl(e, t, a);
        });
      });
      e.l("};");
    }
  });
  e.filepart({base + ".h", 13, "funcptr " + getTypeName(t)}, [&] {
    for (const auto& alt : alternatives)
      emitFuncPtr(alt.first, [&](const TypeRef& result, const std::string& name, const std::vector<TypeRef>& args) {
        emitFuncPtrTypedef(e, result, getFuncPtrType(t, alt.first, name), args);
      });
    emitCommonFuncPtr(alternatives, [&](const TypeRef& result, const std::string& name, const std::vector<TypeRef>& args) {
      emitFuncPtrTypedef(e, result, getCommonFuncPtrType(t, name), args);
    });
  });
  e.filepart({source, 10, "include files"}, [&] {
    e.l(includeLine(base + ".h"));
    for (const auto& alt : alternatives)
      for (const auto& f : alt.second) emitFieldInclude(e, t, f);
  });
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
