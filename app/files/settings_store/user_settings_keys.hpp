// The keys of the settings file "wrenfold-settings.json", their value forms and the accessors
// that the start-up hook and the settings commands use.
//
//   "theme-preference"              string: the JSON text of a UserThemePreference ("\"dark\"");
//                                   the defaults are the plain name ("system")
//   "pdf-content-theme-preference"  string, as above, of a PdfContentThemePreference
//   "auto_update"                   boolean
//   "recent_files"                  array of path strings, oldest first (the application state)
//   "username"                      string, or null for no user name
//   "documentation_window_geometry" object {x, y, width, height} (the documentation window)
//   "documentation_last_page"       string: a DocumentationWindowPages name
//
// Every accessor opens the store anew through its `SettingsHost`; when that fails it tells the
// host (which shows "Error: Could not read from settings on disk" with the store's text) and
// carries on with its fallback. A setter whose store does not open writes nothing, but still
// tells the calling window (theme setters), applies the theme (set_theme_value) and answers the
// value it was given: the person has seen the dialog already. A failed save after a set is not
// reported; the value stays in the loaded store.
#pragma once

#include <boost/json/value.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/files/settings_store/settings_store.hpp"
#include "common/preferences/documentation_pages.hpp"
#include "common/preferences/theme_preference.hpp"

namespace wrenfold {

inline constexpr std::string_view kSettingsFileName = "wrenfold-settings.json";

enum class SettingsKey {
  ThemePreference,
  PdfContentThemePreference,
  AutoUpdate,
  RecentFiles,
  Username,
  DocumentationWindowGeometry,
  DocumentationLastPage,
};
std::string_view settings_key_name(SettingsKey key);

// What the accessors need of the window shell.
class SettingsHost {
 public:
  virtual ~SettingsHost() = default;
  virtual base::Result<std::shared_ptr<SettingsStore>, std::string> open_store() = 0;
  // Shows the settings error dialog with the store's error text.
  virtual void store_error(const std::string& error) = 0;
  virtual void apply_theme(UserThemePreference theme) = 0;
  // Emits an event to the calling window only; a failure is ignored.
  virtual void emit_to_caller(std::string_view event, const boost::json::value& payload) = 0;
};

void initialize_persistent_store(SettingsHost& host);
bool get_autoupdate(SettingsHost& host);
bool set_autoupdate(SettingsHost& host, bool auto_update);
UserThemePreference get_theme_value(SettingsHost& host);
UserThemePreference set_theme_value(SettingsHost& host, UserThemePreference theme);
PdfContentThemePreference get_pdf_content_theme_value(SettingsHost& host);
PdfContentThemePreference set_pdf_content_theme_value(SettingsHost& host, PdfContentThemePreference theme);
std::optional<std::string> get_username_command(SettingsHost& host);
std::optional<std::string> set_username_command(SettingsHost& host, std::optional<std::string> username);
void set_documentation_last_page_command(SettingsHost& host, DocumentationWindowPages page);
// Silent on a store that does not open.
std::optional<std::string> load_username_setting(SettingsHost& host);
// The "username" of an open store trimmed of Unicode white space at both ends; none when absent,
// not text, or empty after trimming.
std::optional<std::string> stored_username(const SettingsStore& store);

}  // namespace wrenfold
