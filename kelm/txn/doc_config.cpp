/*
 * Guards the text style rules with a shared lock: lookups may run side by side, while each change
 * holds the lock alone, so a lookup sees the rules before or after a replacement, not a mix of
 * both.
 */
#include "kelm/txn/doc_config.hpp"

#include <mutex>
#include <utility>

namespace kelm {

void DocConfig::set_text_style(std::string_view key, ExpandRule rule) {
  std::unique_lock lock(text_styles_lock_);
  text_styles_.map[InternalString(key)] = rule;
}

void DocConfig::set_default_text_style(std::optional<ExpandRule> rule) {
  std::unique_lock lock(text_styles_lock_);
  text_styles_.default_rule = rule;
}

void DocConfig::replace_text_styles(TextStyleConfig config) {
  std::unique_lock lock(text_styles_lock_);
  text_styles_ = std::move(config);
}

std::optional<TextStyleInfo> DocConfig::style_info(std::string_view key, bool is_unmark) const {
  std::shared_lock lock(text_styles_lock_);
  return style_info_for_key(text_styles_, key, is_unmark);
}

}  // namespace kelm
