// The text reader of a tagged type: tries its alternatives in turn, reading the fields through a chain of records.
#include <string>
#include <vector>

#include "core/CSyntax.hpp"
#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/text/ReadProtocol.hpp"

namespace kelvarn::textread {

namespace {

// The member address of field `f` of alternative `tag` behind `object`.
std::string fieldAddress(const std::string& object, const TagSpec& tag, const FieldSpec& f) {
  return "&" + object + getFieldName(tag) + "." + getFieldName(f);
}

// Skip white space, require `literal` (matched byte for byte) and step over
// it.
void emitReadPostfix(Emission& e, const std::string& literal) {
  e.line(kSkipSpaces);
  e.block(R"(
    if (strncmp(str, "$literal$", $length$) != 0) {
      return str; /* failed */
    } else {
      str += $length$;
    }
  )",
          {{"literal", cStringText(literal)}, {"length", std::to_string(literal.size())}});
}

// After a failed attempt: keep the furthest failure position.
void emitBacktrack(Emission& e) {
  e.block(R"(
    /* otherwise, back track */
    if (maxendptr < endptr) {
      maxendptr = endptr;
    }
  )");
}

// The end of an alternative without fields, its literal ending at
// `position`: like the end of any value (a word: no letter or digit may
// follow while more is to be read), but a failure is kept like that of any
// other attempt and the next alternatives are tried, so that of "in" and
// "int" the text int reads as the second.
void emitFieldlessEnd(Emission& e, const std::string& position) {
  e.line("{");
  e.indent([&] {
    e.block(R"(
      const char *endptr = $position$;
      if (cont0 == NULL) {
        while (isspace((unsigned char)*endptr)) endptr++; /* skip white-spaces */
        if (*endptr == '\0') {
          return NULL; /* OK */
        }
      } else if (!isalnum((unsigned char)*endptr)) {
        /* call continuation */
        endptr = (*(const char *(**)(struct GC_context *, const char *, void *))cont0)(cx, endptr, cont0);
        if (endptr == NULL) {
          return NULL; /* OK */
        }
      } /* else failed: need at least one space between words */
    )",
            {{"position", position}});
    emitBacktrack(e);
  });
  e.line("}");
}

// The fields of one attempt, read through a chain of records: field 1 ->
// record of field 2 -> ... -> record of field N -> the last-postfix record
// -> cont0. The records are pointed to by cont1 .. cont(S-1), S being the
// number of steps after field 1 plus one; the first field's reader starts
// at `position`.
void emitAttemptFields(Emission& e, const TypeRef& t, const TagSpec& tag, const std::vector<FieldSpec>& fields,
                       const std::string& position) {
  const bool lastPostfix = !getLastPostfix(fields).empty();
  const std::size_t steps = fields.size() + (lastPostfix ? 1 : 0);
  if (lastPostfix)
    emitRecord(e, objectMembers(t), "} contLastpostfix = {$read_lastpostfix$,cont0,0,*x}, *cont1 = &contLastpostfix;",
               {{"read_lastpostfix", e.name(TMethodName::TMread, t, {getTagName(tag), "Lastpostfix"})}});
  for (std::size_t k = fields.size(); k >= 2; --k) {
    const FieldSpec& f = fields[k - 1];
    emitRecord(e, objectMembers(t), "} cont_$field$ = {$read_field$,cont$next$,0,*x}, *cont$this$ = &cont_$field$;",
               {{"field", getFieldName(f)},
                {"read_field", e.name(TMethodName::TMread, t, getTaggedFieldName(tag, f))},
                {"next", std::to_string(steps - k)},
                {"this", std::to_string(steps - k + 1)}});
  }
  const FieldSpec& first = fields.front();
  e.line("const char *endptr;");
  e.line("endptr = $read$;",
         {{"read", e.call(TMethodName::TMread, getType(first), {},
                          {position, fieldAddress("(*x)->", tag, first), "cont" + std::to_string(steps - 1)})}});
  e.block(R"(
    if (endptr == NULL) {
      return NULL; /* OK */
    }
  )");
  emitBacktrack(e);
}

// One attempt: where the alternative's literal stands, create its object
// and read its fields.
void emitReadAttempt(Emission& e, const TypeRef& t, const TagSpec& tag, const std::vector<FieldSpec>& fields) {
  const std::string& literal = getTagLiteral(tag);
  const std::string length = std::to_string(literal.size());
  const std::string position = literal.empty() ? "str" : "str + " + length;
  if (!literal.empty())
    e.line("if (strncmp(str, \"$literal$\", $length$) == 0)", {{"literal", cStringText(literal)}, {"length", length}});
  e.line("{");
  e.indent([&] {
    e.line("*x = $new$;", {{"new", e.call(TMethodName::TMnew, t, {getTagName(tag)}, {})}});
    if (fields.empty()) {
      emitFieldlessEnd(e, position);
      return;
    }
    e.line("{");
    e.indent([&] { emitAttemptFields(e, t, tag, fields, position); });
    e.line("}");
  });
  e.line("}");
}

// The readcont functions of one alternative: fields 2 .. N, each after the
// previous field's postfix, then the check of the last postfix.
void emitReadcontFunctions(Emission& e, const TypeRef& t, const TagSpec& tag, const std::vector<FieldSpec>& fields) {
  for (std::size_t k = 2; k <= fields.size(); ++k) {
    const FieldSpec& f = fields[k - 1];
    const std::string function = e.name(TMethodName::TMread, t, getTaggedFieldName(tag, f));
    emitReadcont(e, function, [&] {
      emitRecordView(e, objectMembers(t), function);
      const std::string& previousPostfix = getFieldPostfix(fields[k - 2]);
      if (!previousPostfix.empty()) emitReadPostfix(e, previousPostfix);
      e.line("return $read$;",
             {{"read", e.call(TMethodName::TMread, getType(f), {},
                              {"str", fieldAddress("cont_casted->cont_obj->", tag, f), "cont_casted->cont_cont"})}});
    });
  }
  const std::string& lastPostfix = getLastPostfix(fields);
  if (lastPostfix.empty()) return;
  const std::string function = e.name(TMethodName::TMread, t, {getTagName(tag), "Lastpostfix"});
  emitReadcont(e, function, [&] {
    emitRecordView(e, objectMembers(t), function);
    emitReadPostfix(e, lastPostfix);
    emitPopAndResume(e, false);
  });
}

// The prototypes of the readcont functions of all alternatives.
void emitReadcontPrototypes(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  for (const auto& [tag, fields] : alternatives) {
    if (!getLastPostfix(fields).empty())
      emitReadcontPrototype(e, e.name(TMethodName::TMread, t, {getTagName(tag), "Lastpostfix"}));
    for (std::size_t k = 2; k <= fields.size(); ++k)
      emitReadcontPrototype(e, e.name(TMethodName::TMread, t, getTaggedFieldName(tag, fields[k - 1])));
  }
}

}  // namespace

// Tries the alternatives in declaration order from the same position and
// returns NULL for the first that reads the whole rest of the text, else the
// furthest position at which any of them failed.
void emitReadTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitReadIncludes(e, t);
  e.filepart({getFileName(t, ".c"), slot::kReadcontDispatchPrototype, "prototype for readcont"},
             [&] { emitReadcontPrototypes(e, t, alternatives); });
  emitReader(
      e, t,
      [&] {
        e.line("const char *maxendptr = str;");
        emitReadStackGuard(e, t);
        e.line(kSkipSpaces);
        emitReadParenthesis(e, t);
        for (const auto& [tag, fields] : alternatives) emitReadAttempt(e, t, tag, fields);
        e.line("return maxendptr; /* failed */");
      },
      [&] {
        for (const auto& [tag, fields] : alternatives) emitReadcontFunctions(e, t, tag, fields);
      });
}

}  // namespace kelvarn::textread
