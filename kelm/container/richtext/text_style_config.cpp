#include "kelm/container/richtext/text_style_config.hpp"

namespace kelm {

TextStyleInfo TextStyleInfo::from_rule(ExpandRule rule, bool is_unmark) {
  if (is_unmark && (rule == ExpandRule::Both || rule == ExpandRule::None)) {
    rule = rule == ExpandRule::Both ? ExpandRule::None : ExpandRule::Both;
  }
  TextStyleInfo info;
  switch (rule) {
    case ExpandRule::Before: info.data |= kBefore; break;
    case ExpandRule::After: info.data |= kAfter; break;
    case ExpandRule::Both: info.data |= kBefore | kAfter; break;
    case ExpandRule::None: break;
  }
  return info;
}

std::string debug_string(const TextStyleInfo& info) {
  return "TextStyleInfo { data: " + std::to_string(info.data) +
         ", expand_before: " + (info.expand_before() ? "true" : "false") +
         ", expand_after: " + (info.expand_after() ? "true" : "false") + " }";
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
  std::string_view lookup = key.substr(0, key.find(':'));
  std::optional<ExpandRule> rule = config.default_rule;
  if (auto it = config.map.find(InternalString(lookup)); it != config.map.end()) rule = it->second;
  if (!rule) return std::nullopt;
  return TextStyleInfo::from_rule(*rule, is_unmark);
}

}  // namespace kelm
