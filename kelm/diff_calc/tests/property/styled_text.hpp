// What the property tests read back from a document (a text with the styles on each character)
// and the shadows that events are applied to (a list, a map,
// a styled text).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../diff_peers.hpp"
#include "shown_roots.hpp"

namespace kelm::test {

// One character with the styles in force on it, e.g. "b{bold=I64(1);}" (ASCII text only).
using StyledChar = std::pair<char, std::map<std::string, KelmValue>>;

inline std::string styles_text(const std::map<std::string, KelmValue>& styles) {
  std::string out = "{";
  for (const auto& [key, value] : styles) out += key + "=" + debug_string(value) + ";";
  return out + "}";
}

inline std::string describe(const std::vector<StyledChar>& chars) {
  std::string out;
  for (const auto& [c, styles] : chars) out += c + styles_text(styles);
  return out;
}

// The text of a state with the winning value of every style on each character.
inline std::string styled_text(DocumentState& state, ContainerIdx text) {
  auto found = state.state_mut(text);
  if (!found) return "decode failure";
  auto* rich = std::get_if<RichtextState>(*found);
  if (!rich) return "";
  const RichtextRope& rope = rich->rope();
  auto runs = rope.slice_delta(0, rope.len_unicode(), IndexKind::Unicode);
  if (!runs) return "slice failure";
  std::vector<StyledChar> chars;
  for (const StyledText& run : *runs) {
    std::map<std::string, KelmValue> styles;
    for (const auto& [key, set] : run.styles) {
      if (!set.empty() && !set.winner()->value.is_null()) styles.emplace(key, set.winner()->value);
    }
    for (char c : run.text) chars.emplace_back(c, styles);
  }
  return describe(chars);
}

// What the events of a peer say its root lists, map, counter and text hold.
struct RootShadow {
  KelmList order;
  KelmList cues;
  KelmMap meta;
  double count = 0;
  std::vector<StyledChar> text;
};

// A list as a list delta leaves it; false (the list unchanged) for a delta past its end.
inline bool apply_list_delta(KelmList& list, const ListDelta& delta) {
  KelmList next;
  std::size_t i = 0;
  for (const auto& item : delta.items()) {
    if (i + (item.is_retain() ? item.len : item.del) > list.size()) return false;
    if (item.is_retain()) {
      for (std::uint64_t k = 0; k < item.len; ++k) next.push_back(list.at(i++));
      continue;
    }
    for (const KelmValue& v : item.value) next.push_back(v);
    i += item.del;
  }
  while (i < list.size()) next.push_back(list[i++]);
  list = std::move(next);
  return true;
}

// A map as a map event leaves it.
inline void apply_map_delta(KelmMap& map, const ResolvedMapDelta& delta) {
  for (const auto& [key, entry] : delta) {
    if (entry.value) {
      map.insert_or_assign(key, *entry.value);
    } else {
      map.erase(key);
    }
  }
}

// A styled text as a text delta leaves it: attributes of a retain switch styles on (a null value
// off); inserts carry their own. False (the text unchanged) for a delta past its end.
inline bool apply_text_delta(std::vector<StyledChar>& text, const TextDelta& delta) {
  std::vector<StyledChar> next;
  std::size_t i = 0;
  for (const auto& item : delta.items()) {
    if (i + (item.is_retain() ? item.len : item.del) > text.size()) return false;
    if (item.is_retain()) {
      for (std::uint64_t k = 0; k < item.len; ++k, ++i) {
        StyledChar c = text[i];
        for (const auto& [key, value] : item.attr.styles) {
          if (value.is_null()) {
            c.second.erase(key);
          } else {
            c.second[key] = value;
          }
        }
        next.push_back(std::move(c));
      }
      continue;
    }
    std::map<std::string, KelmValue> styles;
    for (const auto& [key, value] : item.attr.styles) {
      if (!value.is_null()) styles.emplace(key, value);
    }
    for (char c : item.value.bytes()) next.emplace_back(c, styles);
    i += item.del;
  }
  for (; i < text.size(); ++i) next.push_back(text[i]);
  text = std::move(next);
  return true;
}

}  // namespace kelm::test
