// Which edges of a mark take the text typed there, per style key. A mark's op stores the info
// byte chosen here: bit 0x02 expand_before, bit 0x04 expand_after, and 0x80 always set. An unmark
// (null value) keeps "before" and "after" and swaps "both" with "none".
//
//   kelm::TextStyleConfig config = kelm::text_style_config_defaults();
//   auto info = kelm::style_info_for_key(config, "bold", false);   // 0x84
//   kelm::style_info_for_key(config, "comment:7", false);          // as "comment": 0x80
//   kelm::style_info_for_key(config, "shout", false);              // none: StyleConfigMissing
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kelm/core/internal_string.hpp"

namespace kelm {

enum class ExpandRule : std::uint8_t { Before = 0, After = 1, Both = 2, None = 3 };

// The info byte of a style op (the same byte the op contents carry).
using TextStyleInfo = std::uint8_t;
inline constexpr TextStyleInfo kStyleInfoMarker = 0x80;
inline bool expand_before(TextStyleInfo info) { return (info & 0x02) != 0; }
inline bool expand_after(TextStyleInfo info) { return (info & 0x04) != 0; }
TextStyleInfo text_style_info_from_rule(ExpandRule rule, bool is_unmark);
// TextStyleInfo { data: 132, expand_before: false, expand_after: true }
std::string text_style_info_debug(TextStyleInfo info);

struct TextStyleConfig {
  std::unordered_map<InternalString, ExpandRule, InternalStringHash> map;
  std::optional<ExpandRule> default_rule;  // for keys the map does not hold
};

// bold, italic, underline: after; link, highlight, comment, code: none; no default rule.
TextStyleConfig text_style_config_defaults();

// The lookup key is the part of the key before its first colon. Nothing when no rule covers it.
std::optional<TextStyleInfo> style_info_for_key(const TextStyleConfig& config, std::string_view key, bool is_unmark);

}  // namespace kelm
