// The text reader of a tagged type: a step that finds the alternatives that
// may begin where the value begins, reads the first of them and keeps the
// others in a choice point, and extends complete values through the
// left-recursive alternatives.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "core/CSyntax.hpp"
#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/text/ReadProtocol.hpp"
#include "emitters/text/TextForm.hpp"

namespace kelvarn::textread {

namespace {

using textform::CharSet;
using textform::readLiteral;

// The states of a tagged step after kStart: where it goes on when it runs
// again. kRetry: the choice point where the value begins, the next
// alternative; kParenthesis: after a value in parentheses, where some
// literal begins with "(" and the parenthesis is one more alternative;
// kWrapRetry: the choice point after a complete value, the next
// left-recursive alternative that extends it; from kFirstField on: after
// each nested field, in the order of the alternatives and their fields.
enum State : unsigned { kRetry = kStart + 1, kParenthesis, kWrapRetry, kFirstField };

// What the reader writes for one type: the read tables (emitTables: the
// alternatives, the candidates by first character, the test of the
// left-recursive alternatives) and the step, one C function whose pieces
// come from these methods, in the order the step has them (its labels in
// brackets):
//   emitStateSwitch        the switch on r->state: a case per state after kStart
//   emitStart              kStart: parentheses, f->start, NULL, left
//                          recursion, the first alternative and a choice
//                          point (kRetry) for the others
//   emitRetry              [retry] kRetry: the next alternative
//   emitAlternativeSwitch  [alternative] to the alternative taken
//   emitAlternative        [alternative_<i>] per alternative: its object, its
//                          literal, then per field:
//     emitFieldRead          an integer or string, NULL in place, or a call
//     emitFieldTaken         [after_<i>_<k>] the field's state: the value taken
//     emitPrune              [kept_<i>] after a shared first field: the
//                            choice point dropped where no way left goes on
//   emitParenthesis        [parenthesised, parenthesis] the parenthesis
//                          as one more alternative
//   emitCompletion         [complete, done] the value, the closing
//                          parentheses, textread_return
//     emitWraps              [wrap_retry, wrap, closing] kWrapRetry: the
//                            left-recursive alternatives that extend the value
class TaggedStep {
 public:
  TaggedStep(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives)
      : e_(e), t_(t), alternatives_(alternatives), dispatch_(textform::dispatchOf(t, alternatives, first_)) {
    for (unsigned i = 0; i < alternatives.size(); ++i)
      if (textform::isLeftRecursive(t, alternatives[i])) wraps_.push_back(i);
    unsigned state = kFirstField;
    for (const Alternative& a : alternatives) {
      // An alternative that is only the type itself is never read: its
      // field has no state to go on at.
      const bool read = !textform::isSelfFirst(t, a) || textform::isLeftRecursive(t, a);
      states_.emplace_back();
      for (const FieldSpec& f : a.second)
        states_.back().push_back(!read || isPrimitiveType(getType(f)) ? kStart : state++);
    }
  }

  void emit() {
    const std::string source = getFileName(t_, ".c");
    e_.filepart({source, slot::kReadTables, "read tables"}, [&] { emitTables(); });
    const std::string locals = getTypeType(t_) +
                               "obj = NULL;\n"
                               "const unsigned short *list;\n"
                               "unsigned int n, k;\n"
                               "unsigned long parens;";
    emitStep(e_, t_, locals, [&] { emitBody(); });
  }

 private:
  std::string name(const std::string& what) const { return e_.name(TMethodName::TMread, t_, {what}); }
  bool hasWraps() const { return !wraps_.empty(); }

  // A set of characters as a C initialiser of 32 bytes.
  static std::string setBytes(const CharSet& set) {
    std::string out = "{";
    for (unsigned byte = 0; byte < 32; ++byte) {
      unsigned v = 0;
      for (unsigned bit = 0; bit < 8; ++bit)
        if (set.test(byte * 8 + bit)) v |= 1u << bit;
      out += (byte ? ", " : "") + std::to_string(v);
    }
    return out + "}";
  }

  // A static set of characters, written once per type: its name.
  std::string charSet(const CharSet& set) {
    for (std::size_t i = 0; i < sets_.size(); ++i)
      if (sets_[i] == set) return name("set" + std::to_string(i));
    sets_.push_back(set);
    const std::string n = name("set" + std::to_string(sets_.size() - 1));
    e_.line("static const unsigned char $name$[32] = $bytes$;", {{"name", n}, {"bytes", setBytes(set)}});
    return n;
  }

  // The alternatives table, the candidates by first character, and the
  // test of the left-recursive alternatives.
  void emitTables() {
    std::vector<std::string> follows;
    for (unsigned i = 0; i < alternatives_.size(); ++i) {
      std::string follow = "NULL";
      if (dispatch_.checksFollow[i]) {
        const textform::First f = first_.ofFields(alternatives_[i].second);
        if (!f.nullable) follow = charSet(f.chars);
      }
      follows.push_back(follow);
    }
    e_.line(
        "/* the alternatives as the dispatch sees them: literal, its length, whether it ends a word, what may follow, "
        "whether no other may stand where it does */");
    e_.line("static const struct textread_alt $alts$[] = {", {{"alts", name("alternatives")}});
    e_.indent([&] {
      for (unsigned i = 0; i < alternatives_.size(); ++i) {
        const std::string_view literal = readLiteral(getTagLiteral(alternatives_[i].first));
        e_.line("{\"$literal$\", $length$, $word$, $follow$, $sole$},",
                {{"literal", cStringText(std::string(literal))},
                 {"length", std::to_string(literal.size())},
                 {"word", textform::endsInWord(literal) ? "1" : "0"},
                 {"follow", follows[i]},
                 {"sole", isSole(i) ? "1" : "0"}});
      }
      if (dispatch_.parenLiteral) e_.line("{\"(\", 1, 0, NULL, 0}, /* a value in parentheses */");
    });
    e_.line("};");
    emitCandidates();
    if (hasWraps()) emitWrapTest();
  }

  // Whether no candidate after alternative `i` in the list of its first
  // character can stand where its literal does: each has a literal that
  // differs from it before either ends, so the dispatch need not look on.
  bool isSole(unsigned i) {
    const std::string_view literal = readLiteral(getTagLiteral(alternatives_[i].first));
    if (literal.empty()) return false;
    if (lastOpen_.empty()) {
      std::vector<std::string_view> literals;
      for (const Alternative& a : alternatives_) literals.push_back(readLiteral(getTagLiteral(a.first)));
      lastRelated_ = textform::relateLiterals(literals).lastRelated;
      // By list: the last candidate without literal, or the parenthesis.
      for (const auto& list : dispatch_.lists) {
        lastOpen_.push_back(0);
        for (const unsigned j : list)
          if (j >= alternatives_.size() || readLiteral(getTagLiteral(alternatives_[j].first)).empty())
            lastOpen_.back() = std::max(lastOpen_.back(), j + 1);
      }
    }
    const unsigned list = dispatch_.listOf[static_cast<unsigned char>(literal.front())];
    const unsigned related = lastRelated_[i];
    return lastOpen_[list] <= i + 1 && (related == textform::LiteralRelations::kNone || related < i);
  }

  // <T>_read_candidates(p, &list): the alternatives that may begin at `p`,
  // in their order; the characters of one list share a case.
  void emitCandidates() {
    std::vector<unsigned> offsets;
    std::string all;
    unsigned count = 0;
    for (const auto& list : dispatch_.lists) {
      offsets.push_back(count);
      for (const unsigned i : list) all += std::to_string(i) + ", ";
      count += static_cast<unsigned>(list.size());
    }
    all += "0";
    std::vector<unsigned> chars(dispatch_.lists.size(), 0);
    for (unsigned c = 0; c < 256; ++c) ++chars[dispatch_.listOf[c]];
    const unsigned common = static_cast<unsigned>(std::max_element(chars.begin(), chars.end()) - chars.begin());
    e_.line("static unsigned int $candidates$(const char *p, const unsigned short **list)",
            {{"candidates", name("candidates")}});
    e_.line("{");
    e_.indent([&] {
      e_.line("static const unsigned short lists[] = {$all$};", {{"all", all}});
      e_.line("switch ((unsigned char)*p) {");
      for (unsigned l = 0; l < dispatch_.lists.size(); ++l) {
        if (l == common) continue;
        for (unsigned c = 0; c < 256; ++c)
          if (dispatch_.listOf[c] == l) e_.line("case $c$:", {{"c", charLabel(c)}});
        emitListReturn(offsets[l], dispatch_.lists[l].size());
      }
      e_.line("default:");
      emitListReturn(offsets[common], dispatch_.lists[common].size());
      e_.line("}");
    });
    e_.line("}");
  }

  // A case label of a character: the character where it is printable.
  static std::string charLabel(unsigned c) {
    if (c >= 0x20 && c < 0x7f && c != '\'' && c != '\\') return std::string("'") + static_cast<char>(c) + "'";
    return std::to_string(c);
  }

  void emitListReturn(unsigned offset, std::size_t size) {
    e_.indent([&] {
      e_.line("*list = lists + $offset$;", {{"offset", std::to_string(offset)}});
      e_.line("return $n$;", {{"n", std::to_string(size)}});
    });
  }

  // <T>_read_wraps(p, from): the first left-recursive alternative from
  // `from` on whose part after its first field may begin at `p`, or their
  // number.
  void emitWrapTest() {
    e_.line("static unsigned int $wraps$(const char *p, unsigned int from)", {{"wraps", name("wraps")}});
    e_.line("{");
    e_.indent([&] {
      e_.line(kSkipSpaces);
      for (unsigned w = 0; w < wraps_.size(); ++w) {
        const auto& fields = alternatives_[wraps_[w]].second;
        const std::string_view postfix = readLiteral(getFieldPostfix(fields.front()));
        std::string test;
        if (!postfix.empty()) {
          test = " && strncmp(p, \"" + cStringText(std::string(postfix)) + "\", " + std::to_string(postfix.size()) +
                 ") == 0";
        } else {
          const textform::First f = first_.ofFields(std::span(fields).subspan(1));
          if (!f.nullable) test = " && TEXTREAD_IN_SET(" + charSet(f.chars) + ", *p)";
        }
        e_.line("if (from < $next$$test$) {", {{"next", std::to_string(w + 1)}, {"test", test}});
        e_.indent([&] { e_.line("return $w$;", {{"w", std::to_string(w)}}); });
        e_.line("}");
      }
      e_.line("return $n$;", {{"n", std::to_string(wraps_.size())}});
    });
    e_.line("}");
  }

  void emitBody() {
    emitStateSwitch();
    emitStart();
    emitRetry();
    emitAlternativeSwitch();
    bool completes = false;
    for (unsigned i = 0; i < alternatives_.size(); ++i) completes = emitAlternative(i) || completes;
    // No alternative reads a value (every one begins with the type itself):
    // only NULL reads.
    if (!completes) e_.line("goto complete;");
    if (dispatch_.parenLiteral) emitParenthesis();
    emitCompletion();
  }

  void emitStateSwitch() {
    e_.line("switch (r->state) {");
    auto goOnAt = [&](unsigned state, const std::string& label) {
      e_.line("case $state$:", {{"state", std::to_string(state)}});
      e_.indent([&] { e_.line("goto $label$;", {{"label", label}}); });
    };
    goOnAt(kRetry, "retry");
    if (dispatch_.parenLiteral) goOnAt(kParenthesis, "parenthesis");
    if (hasWraps()) goOnAt(kWrapRetry, "wrap_retry");
    for (unsigned i = 0; i < alternatives_.size(); ++i)
      for (unsigned k = 0; k < states_[i].size(); ++k)
        if (states_[i][k] != kStart) goOnAt(states_[i][k], fieldLabel(i, k));
    e_.line("default:");
    e_.indent([&] { e_.line("break;"); });
    e_.line("}");
  }

  static std::string fieldLabel(unsigned i, unsigned k) {
    return "after_" + std::to_string(i) + "_" + std::to_string(k + 1);
  }

  void emitStart() {
    e_.line(kSkipSpaces);
    if (!dispatch_.parenLiteral)
      e_.block(R"(
        while (*p == '(') {
        	f->parens++;
        	p++;
        	TEXTREAD_SKIP(p);
        }
      )");
    e_.line("f->start = p;");
    e_.line("if (TEXTREAD_IS_NULL(p)) {");
    e_.indent([&] {
      e_.line("/* an absent value */");
      emitDepthCheck(e_);
      // An alternative without literal may begin with an absent value: it
      // is the next way.
      if (!dispatch_.lists[dispatch_.listOf[static_cast<unsigned char>(textform::kAbsent.front())]].empty())
        e_.block(R"(
          n = $candidates$(p, &list);
          if (textread_match(r, $alts$, list, n, 0, p) < n) {
          	textread_choose(r, $step$, $retry$, p, 0);
          }
        )",
                 {{"candidates", name("candidates")},
                  {"alts", name("alternatives")},
                  {"step", stepName(e_, t_)},
                  {"retry", std::to_string(kRetry)}});
      e_.block(R"(
        r->value = NULL;
        r->height = 1;
        p += 4;
        goto done;
      )");
    });
    e_.line("}");
    if (mayRecurseLeft()) {
      e_.line("if (textread_left_recursion(r, $step$, p)) {", {{"step", stepName(e_, t_)}});
      e_.indent([&] { emitFail(e_, "left recursion"); });
      e_.line("}");
    }
    e_.block(R"(
      n = $candidates$(p, &list);
      k = textread_match(r, $alts$, list, n, 0, p);
      if (k == n) {
      	if ((f->flags & TEXTREAD_ELEMENT) != 0 && f->parens == 0) {
      		/* no element begins here: the list ends */
      		r->value = NULL;
      		r->height = 0;
      		r->pos = f->from;
      		textread_return(r);
      		return;
      	}
      	textread_fail(r, f->from); /* failed: no alternative begins here */
      	return;
      }
    )",
             {{"candidates", name("candidates")}, {"alts", name("alternatives")}});
    emitDepthCheck(e_);
    e_.block(R"(
      if (!$alts$[list[k]].sole && textread_match(r, $alts$, list, n, k + 1, p) < n) {
      	textread_choose(r, $step$, $retry$, p, k + 1);
      }
      goto alternative;
    )",
             {{"candidates", name("candidates")},
              {"alts", name("alternatives")},
              {"step", stepName(e_, t_)},
              {"retry", std::to_string(kRetry)}});
  }

  // Whether an alternative without literal may lead back to this type at
  // the same place: then the step refuses to read a value of the type inside
  // one that begins at the same place.
  bool mayRecurseLeft() const {
    for (const auto& alternative : alternatives_)
      if (readLiteral(getTagLiteral(alternative.first)).empty() && !alternative.second.empty() &&
          !textform::isSelfFirst(t_, alternative))
        return true;
    return false;
  }

  void emitRetry() {
    e_.block(R"(
      retry:
      /* the way taken here failed: the next alternative that may begin here */
      n = $candidates$(p, &list);
      k = textread_match(r, $alts$, list, n, (unsigned int)r->next, p);
      if (k == n) {
      	textread_drop(r);
      	textread_backtrack(r);
      	return;
      }
      if (textread_match(r, $alts$, list, n, k + 1, p) < n) {
      	textread_again(r, k + 1);
      } else {
      	textread_drop(r);
      }
    )",
             {{"candidates", name("candidates")}, {"alts", name("alternatives")}});
  }

  void emitAlternativeSwitch() {
    e_.line("alternative:");
    e_.line("switch (list[k]) {");
    for (unsigned i = 0; i < alternatives_.size(); ++i) {
      if (textform::isSelfFirst(t_, alternatives_[i])) continue;
      e_.line("case $i$:", {{"i", std::to_string(i)}});
      e_.indent([&] { e_.line("goto alternative_$i$;", {{"i", std::to_string(i)}}); });
    }
    e_.line("default:");
    e_.indent([&] { e_.line(dispatch_.parenLiteral ? "goto parenthesised;" : "break;"); });
    e_.line("}");
    e_.line("textread_fail(r, p);");
    e_.line("return;");
  }

  // The object of alternative `i` into the frame; its fields from the
  // first on.
  bool emitAlternative(unsigned i) {
    const auto& [tag, fields] = alternatives_[i];
    if (textform::isSelfFirst(t_, alternatives_[i]) && !textform::isLeftRecursive(t_, alternatives_[i])) return false;
    if (!textform::isSelfFirst(t_, alternatives_[i])) {
      const std::string_view literal = readLiteral(getTagLiteral(tag));
      e_.line("alternative_$i$: /* $tag$ */", {{"i", std::to_string(i)}, {"tag", getTagName(tag)}});
      e_.line("obj = $new$;", {{"new", e_.call(TMethodName::TMnew, t_, {getTagName(tag)}, {})}});
      e_.line("f->obj = obj;");
      if (!literal.empty()) e_.line("p += $length$;", {{"length", std::to_string(literal.size())}});
    }
    for (unsigned k = 0; k < fields.size(); ++k) {
      // The first field of a left-recursive alternative is the value it
      // extends: its reading starts after it.
      if (k > 0 || !textform::isSelfFirst(t_, alternatives_[i])) emitFieldRead(i, k);
      if (states_[i][k] != kStart) emitFieldTaken(i, k);
      if (k == 0 && sharesOpening(i)) emitPrune(i);
      const std::string_view postfix = readLiteral(getFieldPostfix(fields[k]));
      if (!postfix.empty()) {
        e_.line(kSkipSpaces);
        if (postfix.size() == 1)
          e_.line("if (*p != $c$) {", {{"c", charLabel(static_cast<unsigned char>(postfix.front()))}});
        else
          e_.line("if (strncmp(p, \"$postfix$\", $length$) != 0) {",
                  {{"postfix", cStringText(std::string(postfix))}, {"length", std::to_string(postfix.size())}});
        e_.indent([&] { emitFail(e_); });
        e_.line("}");
        e_.line("p += $length$;", {{"length", std::to_string(postfix.size())}});
      }
    }
    e_.line("goto complete;");
    return true;
  }

  // The literal of alternative `i` when its first field is a nested value
  // that does not end the value: the way of reading the alternative up to
  // the end of that field. The value in parentheses (`i` past the
  // alternatives) reads "(" and a value of the type itself.
  struct Opening {
    std::string_view literal;
    const TypeDefBody* first = nullptr;
    std::string_view postfix;
  };
  Opening opening(unsigned i) const {
    if (i == alternatives_.size()) return {"(", firstDefinition(t_), ")"};
    const auto& [tag, fields] = alternatives_[i];
    if (fields.empty() || isPrimitiveType(getType(fields.front()))) return {};
    const std::string_view postfix = readLiteral(getFieldPostfix(fields.front()));
    if (fields.size() == 1 && postfix.empty()) return {};  // the field ends the value: read with its flags
    return {readLiteral(getTagLiteral(tag)), firstDefinition(getType(fields.front())), postfix};
  }

  // Whether another alternative that may stand where alternative `i` does
  // reads the same literal and first field: then, after that field, the
  // step tells whether those ways can go on.
  bool sharesOpening(unsigned i) const {
    const Opening o = opening(i);
    if (o.literal.empty() || o.first == nullptr) return false;
    const auto& list = dispatch_.lists[dispatch_.listOf[static_cast<unsigned char>(o.literal.front())]];
    for (const unsigned j : list) {
      if (j == i) continue;
      const Opening other = opening(j);
      if (other.literal == o.literal && other.first == o.first && !other.postfix.empty()) return true;
    }
    return false;
  }

  // After the first field of alternative `i`, read with no choice point
  // left inside it, while the choice point made where the value begins
  // still holds the other ways: a way that reads the same literal and the
  // same field would read the same value, and then needs its postfix. Where
  // no way left can go on (each such, none other), the choice point goes at
  // once, so that "(" and shared literals keep no choice point while the
  // value is read.
  void emitPrune(unsigned i) {
    const Opening o = opening(i);
    e_.block(R"(
      if (r->nchoices != 0 && textread_choice_at(r, f, $step$, $retry$)) {
      	n = $candidates$(f->start, &list);
      	k = textread_match(r, $alts$, list, n, (unsigned int)r->choices[r->nchoices - 1].next, f->start);
      	for (; k < n; k = textread_match(r, $alts$, list, n, k + 1, f->start)) {
      		switch (list[k]) {
    )",
             {{"step", stepName(e_, t_)},
              {"retry", std::to_string(kRetry)},
              {"candidates", name("candidates")},
              {"alts", name("alternatives")}});
    e_.indent([&] {
      e_.indent([&] {
        const auto& list = dispatch_.lists[dispatch_.listOf[static_cast<unsigned char>(o.literal.front())]];
        for (const unsigned j : list) {
          const Opening other = opening(j);
          if (j == i || other.literal != o.literal || other.first != o.first || other.postfix.empty()) continue;
          e_.line("case $j$:", {{"j", std::to_string(j)}});
          e_.indent([&] {
            e_.line("if (textread_follows(p, \"$postfix$\", $length$)) {",
                    {{"postfix", cStringText(std::string(other.postfix))},
                     {"length", std::to_string(other.postfix.size())}});
            e_.indent([&] { e_.line("goto kept_$i$;", {{"i", std::to_string(i)}}); });
            e_.line("}");
            e_.line("continue;");
          });
        }
        e_.line("default:");
        e_.indent([&] { e_.line("goto kept_$i$;", {{"i", std::to_string(i)}}); });
        e_.line("}");
      });
      e_.line("}");
      e_.line("textread_drop(r); /* no way left goes on after this value */");
    });
    e_.line("}");
    e_.line("kept_$i$:", {{"i", std::to_string(i)}});
  }

  std::string member(unsigned i, unsigned k) const {
    const auto& [tag, fields] = alternatives_[i];
    return "obj->" + getFieldName(tag) + "." + getFieldName(fields[k]);
  }

  void emitFieldRead(unsigned i, unsigned k) {
    const auto& fields = alternatives_[i].second;
    const TypeRef& type = getType(fields[k]);
    if (isPrimitiveType(type)) {
      emitScalarRead(e_, type, "&" + member(i, k));
      return;
    }
    // The last field, without a postfix, ends the value: a list there
    // stands in brackets where the value ends a list element.
    const bool last = k + 1 == fields.size() && readLiteral(getFieldPostfix(fields[k])).empty();
    // An absent value, the commonest field of many texts, is read in place.
    if (states_[i][k] != kStart && textform::absentOnly(type)) {
      e_.line("if (textread_absent(r, f, p)) {");
      e_.indent([&] { e_.line("goto $label$;", {{"label", fieldLabel(i, k)}}); });
      e_.line("}");
    }
    emitNestedRead(e_, t_, type, states_[i][k], last ? "f->flags & TEXTREAD_TAIL" : "0");
  }

  // Where the step goes on after a nested field: the value into the
  // object, and its height into the frame's.
  void emitFieldTaken(unsigned i, unsigned k) {
    e_.line("$label$:", {{"label", fieldLabel(i, k)}});
    e_.block(R"(
      obj = f->obj;
      $member$ = r->value;
      if (r->height > f->height) {
      	f = textread_writable(r);
      	f->height = r->height;
      }
      p = r->pos;
    )",
             {{"member", member(i, k)}});
  }

  void emitParenthesis() {
    e_.block(R"(
      parenthesised:
      textread_call(r, p + 1, $step$, $step$, $state$, 0, 0);
      return;
      parenthesis:
      p = r->pos;
      TEXTREAD_SKIP(p);
      if (*p != ')') {
      	textread_fail(r, p);
      	return;
      }
      p++;
      goto done;
    )",
             {{"step", stepName(e_, t_)}, {"state", std::to_string(kParenthesis)}});
  }

  // The value is complete: a left-recursive alternative may extend it,
  // then the parentheses opened before it are closed.
  void emitCompletion() {
    e_.block(R"(
      complete:
      r->value = obj;
      r->height = f->height + 1;
    )");
    if (hasWraps()) {
      e_.line("if (f->depth + r->height > TLV_DECODE_MAX_DEPTH) {");
      e_.indent([&] { emitTooDeep(e_); });
      e_.line("}");
    }
    e_.line("done:");
    if (hasWraps()) emitWraps();
    e_.block(R"(
      for (parens = f->parens; parens != 0; parens--) {
      	TEXTREAD_SKIP(p);
      	if (*p != ')') {
      		textread_fail(r, p);
      		return;
      	}
      	p++;
      }
      r->pos = p;
      textread_return(r);
    )");
  }

  // The complete value may be the first field of a left-recursive
  // alternative: taking one (in their order) or ending here are the ways
  // kept in a choice point. The frame, copied when the choice point needs
  // it, takes the new object; its fields are read from the second on.
  void emitWraps() {
    const std::string n = std::to_string(wraps_.size());
    e_.block(R"(
      k = $wraps$(p, 0);
      if (k == $n$) {
      	goto closing;
      }
      textread_choose(r, $step$, $retry$, p, k + 1);
      goto wrap;
      wrap_retry:
      /* the value extended here did not read: the next way */
      k = $wraps$(p, (unsigned int)r->next);
      if (k == $n$) {
      	textread_drop(r);
      	goto closing;
      }
      textread_again(r, k + 1);
      wrap:
      f = textread_writable(r);
      f->height = 0;
      r->pos = p;
      switch (k) {
    )",
             {{"wraps", name("wraps")}, {"n", n}, {"step", stepName(e_, t_)}, {"retry", std::to_string(kWrapRetry)}});
    for (unsigned w = 0; w < wraps_.size(); ++w) {
      const TagSpec& tag = alternatives_[wraps_[w]].first;
      e_.line("case $w$:", {{"w", std::to_string(w)}});
      e_.indent([&] {
        e_.line("f->obj = $new$;", {{"new", e_.call(TMethodName::TMnew, t_, {getTagName(tag)}, {})}});
        e_.line("goto $label$;", {{"label", fieldLabel(wraps_[w], 0)}});
      });
    }
    e_.block(R"(
      default:
      	break;
      }
      closing:
    )");
  }

  Emission& e_;
  const TypeRef& t_;
  const std::vector<Alternative>& alternatives_;
  textform::FirstSets first_;
  textform::Dispatch dispatch_;
  // For isSole, decided on its first call.
  std::vector<unsigned> lastRelated_, lastOpen_;
  std::vector<unsigned> wraps_;
  // Per alternative and field: the state after a nested field, kStart (none)
  // for an integer or string read in place.
  std::vector<std::vector<unsigned>> states_;
  std::vector<CharSet> sets_;
};

}  // namespace

void emitReadTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitReadIncludes(e, t);
  TaggedStep(e, t, alternatives).emit();
  emitMachineReader(e, t);
}

}  // namespace kelvarn::textread
