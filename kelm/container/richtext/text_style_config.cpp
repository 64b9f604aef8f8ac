/*
 * Chooses the info byte that tells which edges of a mark take in text typed there. A style key is
 * reduced to its part before the colon, looked up in the config's rules with the default rule as
 * fallback, and the rule is turned into flag bits, adjusted when the op is an unmark.
 */
#include "kelm/container/richtext/text_style_config.hpp"

#include <string>
#include <utility>

#include "kelm/container/richtext/richtext_rope.hpp"

namespace kelm {

TextStyleInfo text_style_info_from_rule(ExpandRule rule, bool is_unmark) {
  // Only Both and None swap. For example a link, rule None, gives 0x80 when set and 0x86 when
  // unset, while bold gives 0x84 either way.
  if (is_unmark && (rule == ExpandRule::Both || rule == ExpandRule::None)) {
    rule = rule == ExpandRule::Both ? ExpandRule::None : ExpandRule::Both;
  }
  switch (rule) {
    case ExpandRule::Before: return kStyleInfoMarker | kExpandBefore;
    case ExpandRule::After: return kStyleInfoMarker | kExpandAfter;
    case ExpandRule::Both: return kStyleInfoMarker | kExpandBefore | kExpandAfter;
    case ExpandRule::None: break;
  }
  return kStyleInfoMarker;
}

std::string text_style_info_debug(TextStyleInfo info) {
  // The byte is widened to int by to_string, so 0x84 prints as 132 and not as a character.
  return "TextStyleInfo { data: " + std::to_string(info) + ", expand_before: " +
         (expand_before(info) ? "true" : "false") + ", expand_after: " + (expand_after(info) ? "true" : "false") +
         " }";
}

TextStyleConfig text_style_config_defaults() {
  TextStyleConfig config;
  const std::pair<const char*, ExpandRule> rules[] = {
      {"bold", ExpandRule::After},     {"italic", ExpandRule::After},  {"underline", ExpandRule::After},
      {"link", ExpandRule::None},      {"highlight", ExpandRule::None}, {"comment", ExpandRule::None},
      {"code", ExpandRule::None},
  };
  for (const auto& [key, rule] : rules) config.map.emplace(InternalString(key), rule);
  return config;
}

std::optional<TextStyleInfo> style_info_for_key(const TextStyleConfig& config, std::string_view key, bool is_unmark) {
  // Without a colon find returns npos and the whole key is kept. "comment:a:b" becomes "comment",
  // and ":x" becomes the empty key, which matches only if the map holds one.
  std::string_view lookup = key.substr(0, key.find(':'));
  // The default is the starting value and an entry in the map overrides it.
  std::optional<ExpandRule> rule = config.default_rule;
  if (auto it = config.map.find(InternalString(lookup)); it != config.map.end()) rule = it->second;
  if (!rule) return std::nullopt;
  return text_style_info_from_rule(*rule, is_unmark);
}

}  // namespace kelm
