// Small text deltas for tests: StringSlice values and a style map attribute, with a compact
// printed form ("R3", "R2{b=1}", "I(ab)", "I(ab,-2)", "D2") and a naive model to apply them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kelm/delta/delta_compose.hpp"
#include "kelm/delta/string_slice.hpp"

namespace kelm::testing {

struct Styles {
  std::map<std::string, int> entries;
  bool is_empty() const { return entries.empty(); }
  // The later value wins on a shared key and other keys stay: {b=1} composed with {b=0} gives
  // {b=0}, where 0 is an ordinary value and does not remove the key.
  void compose(const Styles& o) {
    for (auto& [k, v] : o.entries) entries[k] = v;
  }
  friend bool operator==(const Styles& a, const Styles& b) { return a.entries == b.entries; }
};

using TextRope = DeltaRope<StringSlice, Styles>;
using TextItem = TextRope::Item;

inline TextItem R(std::uint64_t n, Styles s = {}) { return TextItem::retain(n, std::move(s)); }
inline TextItem I(const std::string& t, std::uint64_t del = 0, Styles s = {}) {
  // owned() leaves no spare capacity, so can_join on such a value refuses any further non-empty
  // text.
  return TextItem::replace(StringSlice::owned(t), std::move(s), del);
}
inline TextItem D(std::uint64_t n) { return TextItem::deletion(n); }

inline std::string show(const std::vector<TextItem>& items) {
  std::string out;
  for (const TextItem& it : items) {
    if (!out.empty()) out += " ";
    std::string styles;
    for (auto& [k, v] : it.attr.entries) styles += (styles.empty() ? "" : ",") + k + "=" + std::to_string(v);
    if (!styles.empty()) styles = "{" + styles + "}";
    if (it.is_retain()) {
      out += "R" + std::to_string(it.len) + styles;
    } else if (it.value.length() == 0) {
      out += "D" + std::to_string(it.del) + styles;
    } else {
      out += "I(" + std::string(it.value.bytes()) + (it.del ? ",-" + std::to_string(it.del) : "") + ")" + styles;
    }
  }
  return out;
}
inline std::string show(const TextRope& rope) { return show(rope.items()); }

// A unit of the naive model: one character with its styles.
struct Unit {
  char c;
  std::map<std::string, int> styles;
  friend bool operator==(const Unit& a, const Unit& b) { return a.c == b.c && a.styles == b.styles; }
};

// Walks the source with one index: retains copy units and lay their styles over them, replaces
// emit their text and then skip the deleted units. For source ABC, "R1 I(x,-1)" keeps A, emits x,
// skips B, and the closing loop copies C.
inline std::vector<Unit> apply_delta(const std::vector<Unit>& src, const std::vector<TextItem>& delta) {
  std::vector<Unit> out;
  std::size_t at = 0;
  for (const TextItem& it : delta) {
    if (it.is_retain()) {
      // A retain longer than the remaining source stops at its end.
      for (std::uint64_t i = 0; i < it.len && at < src.size(); ++i, ++at) {
        Unit u = src[at];
        for (auto& [k, v] : it.attr.entries) u.styles[k] = v;
        out.push_back(u);
      }
    } else {
      for (char c : it.value.bytes()) out.push_back({c, it.attr.entries});
      // This may move the index past the end; the loops compare with the size before reading, so
      // nothing more is copied.
      at += it.del;
    }
  }
  // Source beyond the delta is kept as it is, which makes a trailing plain retain redundant.
  for (; at < src.size(); ++at) out.push_back(src[at]);
  return out;
}

}  // namespace kelm::testing
