// The readers that run the automaton of the run's texts (ReaderTables.hpp):
// its tables, written once into 00PrimInt.c, and per type the function that
// builds a value on a reduction and the public reader.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/CSyntax.hpp"
#include "core/FileSlots.hpp"
#include "core/TypeQueries.hpp"
#include "emitters/text/ReadProtocol.hpp"
#include "emitters/text/ReaderTables.hpp"
#include "emitters/text/TextForm.hpp"

namespace kelvarn::textread {

namespace {

using textform::ReaderTables;
using textform::ReduceKind;

std::string buildName(const Emission& e, const TypeRef& t) { return e.name(TMethodName::TMread, t, {"build"}); }

constexpr std::string_view kBuildParams =
    "(struct GC_context *cx, unsigned int alt, struct textread_item *items, void **value, const char **failed)";

// int <T>_read_build(cx, alt, items, value, failed): the body between the
// function's braces is `body`.
void emitBuild(Emission& e, const TypeRef& t, FunctionRef<void()> body) {
  e.filepart({getFileName(t, ".c"), slot::kIncludes, "include limits"}, [&] { e.line("#include <limits.h>"); });
  e.filepart({getFileName(t, ".c"), slot::kReadStep, "read build"}, [&] {
    e.line("int $build$$params$", {{"build", buildName(e, t)}, {"params", kBuildParams}});
    e.line("{");
    e.indent([&] { body(); });
    e.line("}");
  });
}

// An integer or a string from its token `item` into `target` (a
// pointer); a failure (a number out of range) returns 0 with its place in
// *failed. An integer comes converted by the scanner: only its range is
// checked here, and only a number of more digits than its magnitude holds
// is converted from the text again (textread_big_number); a string is made
// by textread_string, at once from its characters where it holds no escape.
void emitScalarFromToken(Emission& e, const TypeRef& scalar, const std::string& item, const std::string& target) {
  if (const auto* p = std::get_if<TypePrimInt>(&scalar)) {
    const auto [negative, positive] = intMagnitudeLimits(*p);
    e.block(R"(
      if (($item$.number == TEXTREAD_BIG && !textread_big_number(&$item$)) || !textread_in_range(&$item$, $negative$, $positive$)) {
      	TEXTREAD_NOTE(failed, $item$.at);
      	return 0; /* failed: out of range */
      }
      $target$ = $value$;
    )",
            {{"item", item},
             {"negative", negative},
             {"positive", positive},
             {"target", target},
             {"value", p->isSigned ? "textread_signed(&" + item + ")" : item + ".number"}});
    return;
  }
  e.line("$target$ = textread_string(cx, $item$.at, $item$.number);", {{"item", item}, {"target", target}});
}

// The public reader: the automaton from the type's start state, by the
// table driver alone where `tabled`.
void emitAutomatonReader(Emission& e, const TypeRef& t, int start, bool tabled = false) {
  const std::string from = std::to_string(start) + (tabled ? " | TEXTREAD_TABLED" : "");
  emitPublicReader(e, t, R"(
    void *value;
    const char *failed;
  )",
                   R"(
    failed = textread_lr(cx, &textread_tables, $start$, str, &value);
    *x = value;
    return failed;
  )",
                   {{"start", from}});
}

// The place of each field among the symbols of an alternative's
// production: after the literal, each field followed by its postfix.
std::vector<unsigned> fieldPlaces(const Alternative& a) {
  std::vector<unsigned> out;
  unsigned at = textform::readLiteral(getTagLiteral(a.first)).empty() ? 0 : 1;
  for (const FieldSpec& f : a.second) {
    out.push_back(at);
    at += textform::readLiteral(getFieldPostfix(f)).empty() ? 1 : 2;
  }
  return out;
}

void emitTaggedBuild(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitBuild(e, t, [&] {
    e.line("$T$obj;", {{"T", getTypeType(t)}});
    e.line("(void)items;");
    e.line("(void)failed;");
    e.line("switch (alt) {");
    for (unsigned i = 0; i < alternatives.size(); ++i) {
      // Named apart: a lambda may not capture a structured binding in C++20.
      const TagSpec& tag = alternatives[i].first;
      const std::vector<FieldSpec>& fields = alternatives[i].second;
      e.line("case $i$:", {{"i", std::to_string(i)}});
      e.indent([&] {
        e.line("obj = $new$;", {{"new", e.call(TMethodName::TMnew, t, {getTagName(tag)}, {})}});
        const std::vector<unsigned> places = fieldPlaces(alternatives[i]);
        for (std::size_t k = 0; k < fields.size(); ++k) {
          const std::string member = "obj->" + getFieldName(tag) + "." + getFieldName(fields[k]);
          const std::string item = "items[" + std::to_string(places[k]) + "]";
          if (isPrimitiveType(getType(fields[k])))
            emitScalarFromToken(e, getType(fields[k]), item, member);
          else
            e.line("$member$ = $item$.value;", {{"member", member}, {"item", item}});
        }
        e.line("break;");
      });
    }
    e.block(R"(
      default:
      	return 0; /* no such alternative */
      }
      *value = obj;
      return 1;
    )");
  });
}

// A list: alt 0 a new one, 1 the element items[1] appended to items[0]:
// into the last chunk directly while it has room, else by the append method.
void emitListBuild(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const TypeRef& elem = getType(element);
  emitBuild(e, t, [&] {
    e.line("$T$obj, $star$last;", {{"T", getTypeType(t)}, {"star", getTypeType(t).back() == '*' ? "*" : ""}});
    e.line("$E$v;", {{"E", getTypeType(elem)}});
    e.block(R"(
      (void)failed;
      if (alt == 0) {
      	*value = $new$;
      	return 1;
      }
      obj = items[0].value;
    )",
            {{"new", e.call(TMethodName::TMnew, t, {})}});
    if (isPrimitiveType(elem))
      emitScalarFromToken(e, elem, "items[1]", "v");
    else
      e.line("v = items[1].value;");
    e.block(R"(
      last = obj->prev;
      if (last->chunk_num < $list_file$_CONTAINER_CHUNK_SIZE) {
      	last->$elements$[last->chunk_num++] = v;
    )",
            {{"list_file", getFileName(t, "")}, {"elements", getFieldName(element)}});
    e.indent([&] { emitElementBarrier(e, element, "last", "v"); });
    e.line("} else {");
    e.indent([&] { e.line("$add$;", {{"add", e.call(TMethodName::TMadd, t, {"obj", "v"})}}); });
    e.line("}");
    e.line("*value = obj;");
    e.line("return 1;");
  });
}

// Appends the decimal text of `n` to `out`, without a string of its own.
template <class N>
void appendNumber(std::string& out, N n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// Appends `{a, b, ...}` of numbers to `out`.
template <class... N>
void appendBraced(std::string& out, N... n) {
  out += '{';
  const char* sep = "";
  ((out += sep, appendNumber(out, n), sep = ", "), ...);
  out += '}';
}

// Writes `count` entries, eight to a line, each appended to the line by
// `entry(i, line)`, and a closing dummy where there are none (C has no
// empty arrays).
template <class F>
void emitEntries(Emission& e, std::size_t count, std::string_view dummy, F&& entry) {
  std::string line;
  for (std::size_t i = 0; i < count; ++i) {
    entry(i, line);
    line += ',';
    if (i % 8 == 7 || i + 1 == count) {
      e.line(line);
      line.clear();
    } else {
      line += ' ';
    }
  }
  if (count == 0) e.line(std::string(dummy) + ",");
}

std::string kindName(ReduceKind k) {
  switch (k) {
    case ReduceKind::Build:
      return "TEXTREAD_BUILD";
    case ReduceKind::Absent:
      return "TEXTREAD_ABSENT";
    case ReduceKind::Pass:
      return "TEXTREAD_PASS";
    case ReduceKind::Accept:
      return "TEXTREAD_ACCEPT";
    case ReduceKind::Append:
      return "TEXTREAD_APPEND";
  }
  return "TEXTREAD_PASS";
}

// Rows packed into one array by displacement: each row (its used columns)
// at the lowest offset where none of its columns meets a used slot. The
// used slots are bits, and offsets are tried 64 at a time: for a block of
// offsets, the free slots under each column are one word shifted from the
// bits, and their intersection is the offsets of the block that fit. Many
// rows share their first two columns, and the offsets left free at the
// first are mostly taken at the second: a search from the lowest offset
// would walk all of them again for each such row. Slots are only ever
// taken, so an offset that failed at the first two columns fails for every
// later row of the same two, whose search starts where the last one's
// passed them. Rows whose first two columns are seldom shared (states whose
// lookaheads were united from many places) would still search from far
// back, so no search starts more than kWindow slots before the last used
// one: the packing takes time linear in the rows, and the holes left
// further back are few, the rows before having filled them.
class Packer {
 public:
  // The offset of a row whose used columns are `columns` (sorted, not empty).
  std::size_t place(const std::vector<unsigned>& columns) {
    std::size_t* low = nullptr;  // the first offset not known to fail at the first two columns
    if (columns.size() > 1) low = &pairLow_.at(static_cast<std::uint64_t>(columns[0]) << 32 | columns[1]);
    std::size_t block = std::max(low != nullptr ? *low : 0, frontier_ > kWindow ? frontier_ - kWindow : 0);
    std::size_t base = 0;
    for (;; block += 64) {
      std::uint64_t fits = freeAt(block + columns[0]);
      if (low != nullptr) {
        fits &= freeAt(block + columns[1]);
        if (fits == 0) continue;
        *low = block + static_cast<std::size_t>(std::countr_zero(fits));
        low = nullptr;
      }
      for (std::size_t k = 1; k < columns.size() && fits != 0; ++k) fits &= freeAt(block + columns[k]);
      if (fits != 0) {
        base = block + static_cast<std::size_t>(std::countr_zero(fits));
        break;
      }
    }
    for (const unsigned c : columns) {
      const std::size_t slot = base + c;
      if (slot / 64 >= used_.size()) used_.resize(slot / 64 + 1, 0);
      used_[slot / 64] |= std::uint64_t{1} << (slot % 64);
    }
    frontier_ = std::max(frontier_, base + columns.back() + 1);
    return base;
  }

 private:
  // Bit i set where slot `slot + i` is free.
  std::uint64_t freeAt(std::size_t slot) const {
    const std::size_t word = slot / 64, shift = slot % 64;
    const std::uint64_t here = word < used_.size() ? used_[word] : 0;
    const std::uint64_t next = word + 1 < used_.size() ? used_[word + 1] : 0;
    return ~(shift == 0 ? here : here >> shift | next << (64 - shift));
  }
  std::vector<std::uint64_t> used_;  // a bit per slot, set where taken
  std::size_t frontier_ = 0;         // every slot from here on is free
  static constexpr std::size_t kWindow = std::size_t{1} << 14;
  // The first offset not known to fail, by the first two columns: open
  // addressing in one array, as a map of nodes spent most of the packing's
  // time on misses in the caches.
  class PairLows {
   public:
    // The entry of `key` (never kNoKey), made 0 when new.
    std::size_t& at(std::uint64_t key) {
      if (2 * (used_ + 1) > slots_.size()) grow();
      Slot& slot = find(key);
      if (slot.key == kNoKey) {
        slot = {key, 0};
        ++used_;
      }
      return slot.low;
    }

   private:
    static constexpr std::uint64_t kNoKey = ~std::uint64_t{0};
    struct Slot {
      std::uint64_t key = kNoKey;
      std::size_t low = 0;
    };
    Slot& find(std::uint64_t key) {
      const std::size_t mask = slots_.size() - 1;
      for (std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;; i = (i + 1) & mask)
        if (slots_[i].key == key || slots_[i].key == kNoKey) return slots_[i];
    }
    void grow() {
      std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
      old.swap(slots_);
      for (const Slot& slot : old)
        if (slot.key != kNoKey) find(slot.key) = slot;
    }
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
  };
  PairLows pairLow_;
};

// The scanner's literals by first character (TextRead.h): each character
// that begins a literal is a column (from 1; 0 for the others), each set
// of literals that states act on a row of firsts, whose entry for a column
// is where the list of its literals that begin with the column's character
// begins among the candidates: the longest first, ended by a 0 (also the
// candidate 0, the empty list). Row 0 is that of the empty set; lists
// that rows share are written once.
struct LiteralLists {
  struct Candidate {
    unsigned term = 0, length = 0;
    bool word = false;
    bool more = false;  // a shorter literal of its list that is a word begins it
    auto operator<=>(const Candidate&) const = default;
  };
  std::array<unsigned, 256> columns{};
  std::size_t width = 1;  // entries per row: the columns and 0
  std::vector<unsigned> firsts;
  std::vector<Candidate> candidates{Candidate{}};
  std::vector<std::size_t> rowOf;  // by state: where its row begins in firsts

  explicit LiteralLists(const ReaderTables& tables) {
    for (const std::string& l : tables.literals)
      if (!l.empty() && columns[static_cast<unsigned char>(l[0])] == 0)
        columns[static_cast<unsigned char>(l[0])] = static_cast<unsigned>(width++);
    std::map<std::vector<std::size_t>, std::size_t> rows;  // a set of literals, its row
    std::map<std::vector<Candidate>, unsigned> lists;      // a list, where it begins
    firsts.assign(width, 0);
    rows[{}] = 0;
    for (const auto& st : tables.states) {
      std::vector<std::size_t> acted;
      for (const auto& act : st.actions)
        if (act.terminal >= textform::kFirstLiteral)
          acted.push_back(static_cast<std::size_t>(act.terminal - textform::kFirstLiteral));
      const auto [at, added] = rows.try_emplace(acted, firsts.size());
      rowOf.push_back(at->second);
      if (added) addRow(tables, acted, lists);
    }
  }

 private:
  void addRow(const ReaderTables& tables, std::vector<std::size_t> acted,
              std::map<std::vector<Candidate>, unsigned>& lists) {
    const auto row = firsts.size();
    firsts.resize(row + width, 0);
    std::stable_sort(acted.begin(), acted.end(), [&](std::size_t x, std::size_t y) {
      return tables.literals[x].size() > tables.literals[y].size();
    });
    std::unordered_set<std::string_view> words;  // the row's literals that are words
    for (const std::size_t l : acted)
      if (tables.words[l]) words.insert(tables.literals[l]);
    std::array<std::vector<Candidate>, 256> byFirst;
    for (const std::size_t l : acted) {
      const std::string_view text = tables.literals[l];
      if (text.empty()) continue;
      Candidate c{static_cast<unsigned>(textform::kFirstLiteral) + static_cast<unsigned>(l),
                  static_cast<unsigned>(text.size()), static_cast<bool>(tables.words[l]), false};
      for (std::size_t n = 1; n < text.size() && !c.more; ++n) c.more = words.contains(text.substr(0, n));
      byFirst[static_cast<unsigned char>(text[0])].push_back(c);
    }
    for (std::size_t ch = 0; ch < byFirst.size(); ++ch) {
      if (byFirst[ch].empty()) continue;
      const auto [at, added] = lists.try_emplace(byFirst[ch], static_cast<unsigned>(candidates.size()));
      if (added) {
        candidates.insert(candidates.end(), byFirst[ch].begin(), byFirst[ch].end());
        candidates.push_back(Candidate{});
      }
      firsts[row + columns[ch]] = at->second;
    }
  }
};

// Whether the state's one action is the reduction that appends an integer
// or a string, the token that reaches the state, to the list below it.
bool appendsToken(const ReaderTables& tables, const textform::ReaderState& s) {
  if (s.reduce >= 0) return false;
  const auto& p = tables.productions[static_cast<std::size_t>(-1 - s.reduce)];
  if (p.kind != ReduceKind::Append || p.length != 2 || p.type == nullptr) return false;
  const auto* list = std::get_if<TypeDefContainer>(&p.type->body);
  return list != nullptr && isPrimitiveType(getType(list->element));
}

// The state's flags (TextRead.h): reached by a value (1), it shifts an
// integer of the printed texts to a state that appends it (4).
int stateFlags(const ReaderTables& tables, const textform::ReaderState& s) {
  int flags = s.value ? 1 : 0;
  for (const auto& a : s.actions)
    if (a.terminal == textform::kTermInt && !a.hand && a.action >= 0 &&
        appendsToken(tables, tables.states[static_cast<std::size_t>(a.action)]))
      flags |= 4;
  return flags;
}

// What the scanner tests first in the state (TextRead.h, `quick`): an
// integer (1) or a string (2) of the printed texts where no literal that
// the state acts on may begin where it does, and the state's one literal
// of the printed texts (besides "]" and NULL) shifted in at bit 3, with its word
// flag (4), where no other literal that the state acts on begins with it
// or it with that one and it does not begin where an integer or a string
// may: in each case the token is the one the whole scan would find.
unsigned quickOf(const ReaderTables& tables, const textform::ReaderState& s) {
  std::vector<std::size_t> acted, printed;  // the literals the state acts on, those of the printed texts
  bool printedInt = false, printedString = false;
  for (const auto& a : s.actions) {
    printedInt |= a.terminal == textform::kTermInt && !a.hand;
    printedString |= a.terminal == textform::kTermString && !a.hand;
    if (a.terminal < textform::kFirstLiteral) continue;
    acted.push_back(static_cast<std::size_t>(a.terminal - textform::kFirstLiteral));
    if (!a.hand) printed.push_back(acted.back());
  }
  const auto begins = [&](std::string_view firsts) {
    return std::any_of(acted.begin(), acted.end(),
                       [&](std::size_t l) { return firsts.find(tables.literals[l][0]) != std::string_view::npos; });
  };
  unsigned quick = (printedInt && !begins("-0123456789") ? 1U : 0U) | (printedString && !begins("\"") ? 2U : 0U);
  if (printed.size() > 1)
    std::erase_if(printed, [&](std::size_t l) { return tables.literals[l] == "]" || tables.literals[l] == "NULL"; });
  if (printed.size() != 1) return quick;
  const std::string& text = tables.literals[printed[0]];
  // the scanner compares the text up to its end (a NUL)
  if (text.empty() || std::string_view("-+\"0123456789").find(text[0]) != std::string_view::npos ||
      text.find('\0') != std::string::npos)
    return quick;
  for (const std::size_t l : acted)
    if (l != printed[0] && (tables.literals[l].starts_with(text) || text.starts_with(tables.literals[l]))) return quick;
  return quick | (tables.words[printed[0]] ? 4U : 0U) |
         static_cast<unsigned>(textform::kFirstLiteral + static_cast<int>(printed[0])) << 3;
}

// The code of a state that the library codes directly (TextRead.c's
// TEXTREAD_D_*): its one reduction, taken without a token, or the shift of
// each token it tests first, in the order the scanner tests them; empty
// where the state is left to textread_lr (the whole text's reduction, a
// token it tests first that it does not shift, the elements of a list of
// integers, which textread_lr reads in a loop of their own).
std::string directCode(const ReaderTables& tables, const textform::ReaderState& s) {
  if (s.reduce < 0) {
    const auto prod = static_cast<std::size_t>(-1 - s.reduce);
    if (tables.productions[prod].kind == ReduceKind::Accept) return {};
    const auto& p = tables.productions[prod];
    const char* form = p.kind == ReduceKind::Append              ? "_APPEND"
                       : p.kind == ReduceKind::Pass              ? "_PASS"
                       : p.kind == ReduceKind::Build && p.tokens ? "_TOKENS"
                                                                 : "";
    return std::string("TEXTREAD_D_REDUCE") + form + "(" + std::to_string(prod) + ");";
  }
  const unsigned quick = quickOf(tables, s);
  if (quick == 0 || (stateFlags(tables, s) & 4) != 0) return {};
  const auto shiftOf = [&](int terminal) {
    for (const auto& a : s.actions)
      if (a.terminal == terminal)
        if (a.action >= 0) return std::to_string(a.action);
    return std::string();
  };
  std::string code = "TEXTREAD_D_SKIP;";
  if (quick >> 3 != 0) {
    const std::string to = shiftOf(static_cast<int>(quick >> 3));
    const std::string& text = tables.literals[(quick >> 3) - static_cast<unsigned>(textform::kFirstLiteral)];
    if (to.empty()) return {};
    code += " TEXTREAD_D_LITERAL(\"" + cStringText(text) + "\", " + std::to_string(text.size()) +
            ((quick & 4U) != 0 ? ", 1, " : ", 0, ") + to + ");";
  }
  for (const auto& [bit, terminal, form] :
       {std::tuple{1U, textform::kTermInt, "INT"}, std::tuple{2U, textform::kTermString, "STRING"}}) {
    if ((quick & bit) == 0) continue;
    const std::string to = shiftOf(terminal);
    if (to.empty()) return {};
    code += std::string(" TEXTREAD_D_") + form + "(" + to + ");";
  }
  return code + " TEXTREAD_D_OUT;";
}

// The states are coded directly only where at most this many can be: the
// C compiler's time on the one function of their labels grows faster than
// their number, and a driver that codes only some of them reads slower
// than the tables alone (it scans for the others in the coded function).
constexpr std::size_t kDirectStates = 64;

// The rows of actions that states share, each numbered in the order met
// and known by the first state that has it: open addressing in one array
// sized for every state at once, each slot a row's number beside part of
// its hash, so that looking a state up copies no row and mostly touches
// one slot (a map of rows copied every row into a node of its own and
// spent much of the tables' time on misses in the caches).
class RowIndex {
 public:
  explicit RowIndex(const std::vector<textform::ReaderState>& states) : states_(states) {
    std::size_t size = 16;
    while (size < 2 * states.size()) size *= 2;
    slots_.resize(size);
    hashes_.reserve(states.size());
    for (const auto& st : states) hashes_.push_back(hash(st.actions));
  }
  // The number of state `s`'s row, and whether the row is new. States are
  // mostly looked up in order: the slot of a state further on is fetched
  // meanwhile, as the slots of a large automaton's rows are mostly misses
  // in the caches.
  std::pair<std::size_t, bool> find(std::size_t s) {
    constexpr std::size_t kAhead = 16;
    const std::size_t mask = slots_.size() - 1;
    if (s + kAhead < hashes_.size()) __builtin_prefetch(&slots_[static_cast<std::size_t>(hashes_[s + kAhead]) & mask]);
    const std::vector<textform::ReaderAction>& row = states_[s].actions;
    const std::uint64_t h = hashes_[s];
    const auto tag = static_cast<std::uint32_t>(h >> 32);
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.row == kEmpty) {
        slot = {tag, static_cast<std::uint32_t>(owners_.size())};
        owners_.push_back(s);
        return {slot.row, true};
      }
      if (slot.tag == tag && states_[owners_[slot.row]].actions == row) return {slot.row, false};
    }
  }

 private:
  static std::uint64_t hash(const std::vector<textform::ReaderAction>& row) {
    std::uint64_t h = row.size();
    for (const auto& a : row)
      h = (h ^ (static_cast<std::uint64_t>(static_cast<unsigned>(a.terminal)) << 33 ^
                static_cast<std::uint64_t>(static_cast<unsigned>(a.action)) << 1 ^ (a.hand ? 1 : 0))) *
          0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
  }
  static constexpr std::uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t row = kEmpty;
  };
  const std::vector<textform::ReaderState>& states_;
  std::vector<Slot> slots_;
  std::vector<std::uint64_t> hashes_;  // by state: its row's
  std::vector<std::size_t> owners_;    // by row: the first state that has it
};

void emitTables(Emission& e, const ReaderTables& tables) {
  e.filepart({"00PrimInt.c", slot::kReadTables, "reader automaton"}, [&] {
    std::vector<const TypeDefSpec*> built;
    std::unordered_set<const TypeDefSpec*> seen;
    for (const auto& p : tables.productions)
      if (p.type != nullptr && seen.insert(p.type).second) built.push_back(p.type);
    for (const TypeDefSpec* d : built)
      e.line("int $build$$params$;", {{"build", buildName(e, d->type)}, {"params", kBuildParams}});
    // The action rows, states that act alike sharing one, and the goto
    // rows, packed; a state's base, row and goto base.
    struct Placed {
      std::size_t base = 0, row = 0, gotos = 0;
    };
    std::vector<Placed> placed(tables.states.size());
    RowIndex rows(tables.states);
    std::vector<std::size_t> rowBase;
    constexpr std::size_t kNoRow = 0x7FFFFFFE;
    std::vector<std::pair<unsigned, int>> entries;  // check, act
    std::vector<unsigned> gotos;
    Packer actionPacker, gotoPacker;
    std::vector<unsigned> columns;  // of the row being placed
    const auto terminals = static_cast<std::size_t>(textform::kFirstLiteral) + tables.literals.size();
    for (std::size_t i = 0; i < tables.states.size(); ++i) {
      const auto& s = tables.states[i];
      if (s.sameAs >= 0) {
        placed[i] = placed[static_cast<std::size_t>(s.sameAs)];
        continue;
      }
      if (!s.actions.empty()) {
        const auto [row, added] = rows.find(i);
        if (added) {
          columns.clear();
          for (const auto& a : s.actions) columns.push_back(static_cast<unsigned>(a.terminal));
          const std::size_t base = actionPacker.place(columns);
          rowBase.push_back(base);
          entries.resize(std::max(entries.size(), base + terminals), {~0U, 0});
          // the check: the row, whether it shifts to a state that appends
          // the token (2), whether only the hand-written forms need it (1)
          for (const auto& a : s.actions) {
            const bool appends =
                a.action >= 0 && appendsToken(tables, tables.states[static_cast<std::size_t>(a.action)]);
            entries[base + static_cast<std::size_t>(a.terminal)] = {
                static_cast<unsigned>(row * 4 + (appends ? 2 : 0) + (a.hand ? 1 : 0)), a.action};
          }
        }
        placed[i].row = row;
        placed[i].base = rowBase[row];
      } else {
        placed[i].row = kNoRow;  // meets no entry's check
      }
      if (!s.gotos.empty()) {
        columns.clear();
        for (const auto& [lhs, to] : s.gotos) columns.push_back(static_cast<unsigned>(lhs));
        placed[i].gotos = gotoPacker.place(columns);
        for (const auto& [lhs, to] : s.gotos) {
          const std::size_t at = placed[i].gotos + static_cast<std::size_t>(lhs);
          if (at >= gotos.size()) gotos.resize(at + 1, 0);
          gotos[at] = static_cast<unsigned>(to);
        }
      }
    }
    if (entries.empty()) entries.resize(terminals, {~0U, 0});
    // The code of each state, given up for all at the first past the bound.
    std::vector<std::string> direct(tables.states.size());
    std::size_t coded = 0;
    for (std::size_t i = 0; i < tables.states.size() && coded <= kDirectStates; ++i) {
      if (tables.states[i].sameAs < 0) direct[i] = directCode(tables, tables.states[i]);
      coded += !direct[i].empty();
    }
    const bool anyDirect = coded != 0 && coded <= kDirectStates;
    const LiteralLists lists(tables);
    if (!anyDirect) direct.assign(tables.states.size(), std::string());
    e.line("static const struct textread_state textread_states[] = {");
    e.indent([&] {
      emitEntries(e, tables.states.size(), "{0, 0, 0, 0, 0, 0, 0, 0}", [&](std::size_t i, std::string& out) {
        const int same = tables.states[i].sameAs;
        const std::size_t k = same >= 0 ? static_cast<std::size_t>(same) : i;
        const auto& s = tables.states[k];
        appendBraced(out, placed[i].base, placed[i].row, placed[i].gotos, s.reduce, s.otherwise,
                     stateFlags(tables, s) | (direct[i].empty() ? 0 : 8), quickOf(tables, s), lists.rowOf[k]);
      });
    });
    e.line("};");
    e.line("static const struct textread_entry textread_entries[] = {");
    e.indent([&] {
      emitEntries(e, entries.size(), "{0, 0}", [&](std::size_t i, std::string& out) {
        out += '{';
        appendNumber(out, entries[i].first);
        out += "u, ";
        appendNumber(out, entries[i].second);
        out += '}';
      });
    });
    e.line("};");
    e.line("static const unsigned int textread_gotos[] = {");
    e.indent([&] {
      emitEntries(e, gotos.size(), "0", [&](std::size_t i, std::string& out) { appendNumber(out, gotos[i]); });
    });
    e.line("};");
    e.line("static const struct textread_production textread_productions[] = {");
    e.indent([&] {
      emitEntries(e, tables.productions.size(), "{NULL, 0, 0, 0, 0, 0}", [&](std::size_t i, std::string& out) {
        const auto& p = tables.productions[i];
        out += '{';
        out += p.type != nullptr ? buildName(e, p.type->type) : std::string("NULL");
        out += ", ";
        appendNumber(out, p.lhs);
        out += ", ";
        appendNumber(out, p.length);
        out += ", ";
        out += kindName(p.kind);
        out += ", ";
        appendNumber(out, p.alt);
        out += p.tokens ? ", 1}" : ", 0}";
      });
    });
    e.line("};");
    e.line("static const unsigned int textread_columns[256] = {");
    e.indent([&] {
      emitEntries(e, lists.columns.size(), "",
                  [&](std::size_t i, std::string& out) { appendNumber(out, lists.columns[i]); });
    });
    e.line("};");
    e.line("static const unsigned int textread_firsts[] = {");
    e.indent([&] {
      emitEntries(e, lists.firsts.size(), "0",
                  [&](std::size_t i, std::string& out) { appendNumber(out, lists.firsts[i]); });
    });
    e.line("};");
    e.line("static const struct textread_candidate textread_candidates[] = {");
    e.indent([&] {
      emitEntries(e, lists.candidates.size(), "{0, 0, 0, 0}", [&](std::size_t i, std::string& out) {
        const auto& c = lists.candidates[i];
        appendBraced(out, c.term, c.length, c.word ? 1 : 0, c.more ? 1 : 0);
      });
    });
    e.line("};");
    e.line("static const char *const textread_literals[] = {");
    e.indent([&] {
      emitEntries(e, tables.literals.size(), "NULL", [&](std::size_t i, std::string& out) {
        out += '"';
        out += cStringText(tables.literals[i]);
        out += '"';
      });
    });
    e.line("};");
    const std::string directParams =
        "(struct GC_context *cx, const struct textread_tables *t, struct textread_kept *k, "
        "struct textread_coded_run *r, void **value)";
    if (anyDirect)
      e.block(R"(
        static int textread_direct$params$;
        static const char *textread_lr_coded(struct GC_context *cx, const struct textread_tables *t, unsigned int start,
        				     const char *text, void **value)
        {
        	return textread_run_lr(cx, t, start, text, value, 1);
        }
      )",
              {{"params", directParams}});
    e.block(
        R"(
      const struct textread_tables textread_tables = {
      	textread_states, textread_entries, textread_gotos, textread_productions, textread_columns, textread_firsts,
      	textread_candidates, textread_literals, $nonterminals$, $direct$
      };
    )",
        {{"nonterminals", std::to_string(tables.nonterminals)},
         {"direct", anyDirect ? "textread_direct, textread_lr_coded" : "NULL, NULL"}});
    if (!anyDirect) return;
    // The coded states and a switch to them.
    std::string dispatch = "switch (state) {";
    for (std::size_t i = 0; i < tables.states.size(); ++i)
      if (!direct[i].empty()) dispatch += " case " + std::to_string(i) + ": goto s" + std::to_string(i) + ";";
    e.line("static int textread_direct" + directParams);
    e.line("{");
    e.indent([&] { e.line("TEXTREAD_D_BEGIN;"); });
    // several states a line, the library being read as much as run
    std::string states;
    for (std::size_t i = 0; i < tables.states.size(); ++i) {
      if (direct[i].empty()) continue;
      std::string code = "s" + std::to_string(i) + ": " + direct[i];
      if (states.size() + code.size() > 250) {
        e.line(states);
        states.clear();
      }
      states += (states.empty() ? "" : " ") + code;
    }
    e.line(states);
    e.line("d_dispatch:");
    e.indent([&] { e.line(dispatch + " } TEXTREAD_D_END;"); });
    e.line("}");
  });
}

const ReaderTables* tablesOf(const TypeDefBody* b) {
  return static_cast<const ReaderTables*>(b->textReader.tables.get());
}

}  // namespace

bool readByAutomaton(const TypeRef& t) {
  const TypeDefBody* b = firstDefinition(t);
  return b != nullptr && b->textReader.startState >= 0;
}

void emitAutomatonBuild(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  emitTaggedBuild(e, t, alternatives);
}

void emitAutomatonBuild(Emission& e, const TypeRef& t, const FieldSpec& element) { emitListBuild(e, t, element); }

void emitNotedTables(Emission& e, const TypeRef& t) {
  if (const ReaderTables* tables = tablesOf(firstDefinition(t))) emitTables(e, *tables);
}

void emitReadAutomatonTagged(Emission& e, const TypeRef& t, const std::vector<Alternative>& alternatives) {
  const TypeDefBody* b = firstDefinition(t);
  emitReadIncludes(e, t);
  emitTaggedBuild(e, t, alternatives);
  emitAutomatonReader(e, t, b->textReader.startState);
}

void emitReadAutomatonList(Emission& e, const TypeRef& t, const FieldSpec& element) {
  const TypeDefBody* b = firstDefinition(t);
  emitReadIncludes(e, t);
  emitListBuild(e, t, element);
  emitAutomatonReader(e, t, b->textReader.startState, std::holds_alternative<TypePrimInt>(getType(element)));
}

}  // namespace kelvarn::textread
