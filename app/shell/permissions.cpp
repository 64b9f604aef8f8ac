/*
 * Decides whether the page in a given window may call a command, from a table that maps command
 * keys to grants. The desktop table is built once, on the first request for it, and is only read
 * afterwards. A check looks up the exact key, then tries the window pattern of each grant through
 * the glob matcher until one fits.
 */
#include "app/shell/permissions.hpp"

#include <array>

namespace wrenfold::shell {

namespace {

std::map<std::string, std::vector<PermissionGrant>> desktop_grants() {
  std::map<std::string, std::vector<PermissionGrant>> grants;
  auto grant = [&](const std::string& key, const std::string& permission) {
    // Grants for one key add up: "plugin:window|title" ends with both core:window:default and
    // core:window:allow-title, and either one is enough for allows().
    grants[key].push_back({permission, "*"});
  };
  // Message, ask and confirm boxes are one command; open dialogs are started by the core.
  for (const char* permission : {"dialog:allow-ask", "dialog:allow-confirm", "dialog:allow-message"})
    grant("plugin:dialog|message", permission);
  grant("plugin:dialog|save", "dialog:allow-save");
  for (const char* command : {"listen", "unlisten", "emit", "emit_to"}) {
    std::string name = command;
    // Permission names use hyphens where commands use underscores, so emit_to becomes
    // core:event:allow-emit-to; the other three names are the same in both.
    std::string permission = "core:event:allow-" + (name == "emit_to" ? std::string("emit-to") : name);
    grant("plugin:event|" + name, permission);
  }
  // The queries of the window's default set; a page may read its window, never reshape it.
  static constexpr std::array<const char*, 28> kWindowQueries{
      "activity_name",   "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows", "inner_position",     "inner_size",      "internal_toggle_maximize",
      "is_always_on_top", "is_closable",       "is_decorated",    "is_enabled",
      "is_focused",      "is_fullscreen",      "is_maximizable",  "is_maximized",
      "is_minimizable",  "is_minimized",       "is_resizable",    "is_visible",
      "monitor_from_point", "outer_position",  "outer_size",      "primary_monitor",
      "scale_factor",    "scene_identifier",   "theme",           "title"};
  for (const char* query : kWindowQueries) grant(std::string("plugin:window|") + query, "core:window:default");
  grant("plugin:window|close", "core:window:allow-close");
  grant("plugin:window|minimize", "core:window:allow-minimize");
  grant("plugin:window|start_dragging", "core:window:allow-start-dragging");
  grant("plugin:window|toggle_maximize", "core:window:allow-toggle-maximize");
  grant("plugin:window|internal_toggle_maximize", "core:window:allow-internal-toggle-maximize");
  grant("plugin:window|is_maximized", "core:window:allow-is-maximized");
  grant("plugin:window|title", "core:window:allow-title");
  return grants;
}

}  // namespace

const PermissionAuthority& PermissionAuthority::desktop() {
  // C++ lets one thread initialize this while others wait, and it lives until the program ends, so
  // a shell may keep its address.
  static const PermissionAuthority authority{desktop_grants()};
  return authority;
}

bool PermissionAuthority::allows(std::string_view command, std::string_view label) const {
  if (!command.starts_with("plugin:")) return true;
  auto it = grants_.find(std::string(command));
  // A "plugin:" key absent from the table is refused, so a new shell operation stays closed to
  // pages until it has a grant.
  if (it == grants_.end()) return false;
  for (const auto& grant : it->second)
    if (glob_matches(grant.window_pattern, label)) return true;
  return false;
}

// Walks both strings once and remembers only the latest star. On a mismatch it returns to just
// after that star and lets the star take one more character. With "a*c" and "abcc", the star first
// takes "b", then "bc" when text is left over after the first "c", and the second "c" completes
// the match.
bool glob_matches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up here and trailing stars have matched nothing, so any pattern character
  // still left means failure.
  return p == pattern.size();
}

}  // namespace wrenfold::shell
