// The attribute of text deltas: style keys with their values. Composing puts every entry of the
// later delta over the earlier one's; a null value is an ordinary entry (it switches a style off).
#pragma once

#include <map>
#include <string>

#include "kelm/core/kelm_value.hpp"
#include "kelm/delta/delta_rope.hpp"
#include "kelm/delta/string_slice.hpp"

namespace kelm {

struct TextMeta {
  std::map<std::string, KelmValue> styles;

  bool is_empty() const { return styles.empty(); }
  void compose(const TextMeta& later) {
    for (const auto& [key, value] : later.styles) styles[key] = value;
  }
  friend bool operator==(const TextMeta& a, const TextMeta& b) { return a.styles == b.styles; }
};

using TextDelta = DeltaRope<StringSlice, TextMeta>;

}  // namespace kelm
