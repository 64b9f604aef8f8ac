/*
 * Reads and writes the individual user settings, with a fallback for each value that is missing or
 * cannot be used. Most accessors open the store through `open_or_report`, which tells the host
 * about a failure, and then use the store's `get`, `set` and `save`. Theme setters store the name
 * as JSON text inside a string, while the defaults are stored as plain names, and the two forms
 * are read differently. Theme setters also notify the window, whether or not the value could be
 * stored.
 */
#include "app/files/settings_store/user_settings_keys.hpp"

#include <array>

#include "common/json/record_codec.hpp"
#include "common/unicode/white_space.hpp"
#include "common/frontend_events/frontend_event.hpp"

namespace wrenfold {

namespace {

namespace bjson = boost::json;

// Indexed by the numeric value of SettingsKey, so the order here must follow the enumerators.
// These are also the key names in users' files; changing one would leave the old value unread.
constexpr std::array<std::string_view, 7> kKeyNames{"theme-preference", "pdf-content-theme-preference", "auto_update",
                                                    "recent_files", "username", "documentation_window_geometry",
                                                    "documentation_last_page"};

std::string key(SettingsKey k) { return std::string(settings_key_name(k)); }

// A null result means that the host has already been told, so callers just return their fallback.
std::shared_ptr<SettingsStore> open_or_report(SettingsHost& host) {
  auto store = host.open_store();
  if (!store) {
    host.store_error(store.error());
    return nullptr;
  }
  return *store;
}

bjson::value plain_name(std::string_view name) { return bjson::value(bjson::string_view(name)); }

// A theme value as stored by a setter: a string whose content is the JSON text of the name.
template <class E>
std::optional<E> parse_stored_preference(const bjson::value& stored) {
  if (!stored.is_string()) return std::nullopt;
  const auto& content = stored.get_string();
  // Content `"dark"` with its quotes parses; a bare `dark` does not, and so counts as unreadable.
  auto value = wrenfold::json::read_json_text<E>(std::string_view(content.data(), content.size()));
  if (!value) return std::nullopt;
  return *value;
}

template <class E>
E get_preference(SettingsHost& host, SettingsKey k, E fallback) {
  auto store = open_or_report(host);
  if (!store) return fallback;
  const auto stored = store->get(settings_key_name(k));
  // An unreadable string gives the fallback and stays in the file. Only a missing value or one of
  // another type goes on to be overwritten.
  if (stored && stored->is_string()) return parse_stored_preference<E>(*stored).value_or(fallback);
  // The plain name written here does not parse on the next read, which then answers the fallback
  // again, so the result stays the same.
  store->set(settings_key_name(k), plain_name(theme_preference_name(fallback)));
  (void)store->save();
  return fallback;
}

// Sets one key and saves; a store that does not open stores nothing, a failed save is not told.
void store_value(SettingsHost& host, SettingsKey k, bjson::value value) {
  auto store = open_or_report(host);
  if (!store) return;
  store->set(settings_key_name(k), std::move(value));
  (void)store->save();
}

// The quotes added here become part of the string, so dark appears in the file as "\"dark\"", the
// form that `parse_stored_preference` expects.
template <class E>
void store_preference(SettingsHost& host, SettingsKey k, E value) {
  const std::string quoted = wrenfold::json::write_json_text(value);
  store_value(host, k, bjson::value(bjson::string_view(quoted)));
}

// Blank text gives no name, so callers never receive an empty one.
std::optional<std::string> trimmed_name(std::string_view text) {
  const std::string_view trimmed = unicode::trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

// Trims on reading as well, because the file may hold a name that no setter wrote. The stored
// value is not changed.
std::optional<std::string> stored_username(const SettingsStore& store) {
  const auto stored = store.get(settings_key_name(SettingsKey::Username));
  if (!stored || !stored->is_string()) return std::nullopt;
  const auto& s = stored->get_string();
  return trimmed_name(std::string_view(s.data(), s.size()));
}

std::string_view settings_key_name(SettingsKey k) { return kKeyNames[static_cast<std::size_t>(k)]; }

void initialize_persistent_store(SettingsHost& host) {
  (void)host.open_store();
  auto store = open_or_report(host);
  if (!store) return;
  // Tests presence and not type: a value of the wrong kind stays as it is, and a null username
  // counts as present.
  if (!store->has(settings_key_name(SettingsKey::AutoUpdate))) store->set(key(SettingsKey::AutoUpdate), true);
  if (!store->has(settings_key_name(SettingsKey::Username))) store->set(key(SettingsKey::Username), nullptr);
  if (const auto theme = store->get(settings_key_name(SettingsKey::ThemePreference))) {
    const auto preference = parse_stored_preference<UserThemePreference>(*theme);
    // `system` is not applied, nor is a value that does not parse.
    if (preference && *preference != UserThemePreference::system) host.apply_theme(*preference);
  } else {
    // Must name the same theme as the fallback in `get_theme_value`: the plain text does not
    // parse, so the getter answers its fallback instead. The same holds for "light" below and
    // `get_pdf_content_theme_value`.
    store->set(key(SettingsKey::ThemePreference), plain_name("system"));
  }
  if (!store->has(settings_key_name(SettingsKey::PdfContentThemePreference))) {
    store->set(key(SettingsKey::PdfContentThemePreference), plain_name("light"));
  }
  // The store persists what was filled in.
  (void)store->save();
}

bool get_autoupdate(SettingsHost& host) {
  auto store = open_or_report(host);
  if (!store) return true;
  const auto stored = store->get(settings_key_name(SettingsKey::AutoUpdate));
  // A stored false is returned here; only a missing or non-boolean value is replaced by true.
  if (stored && stored->is_bool()) return stored->get_bool();
  store->set(key(SettingsKey::AutoUpdate), true);
  (void)store->save();
  return true;
}

bool set_autoupdate(SettingsHost& host, bool auto_update) {
  store_value(host, SettingsKey::AutoUpdate, auto_update);
  return auto_update;
}

UserThemePreference get_theme_value(SettingsHost& host) {
  return get_preference(host, SettingsKey::ThemePreference, UserThemePreference::system);
}

UserThemePreference set_theme_value(SettingsHost& host, UserThemePreference theme) {
  store_preference(host, SettingsKey::ThemePreference, theme);
  // Sends the bare name, not the quoted text that was stored. This line and the next run even if
  // the store did not open, so the choice still holds for the running session.
  host.emit_to_caller(frontend_event_name(FrontendEvent::ThemeChange), plain_name(theme_preference_name(theme)));
  host.apply_theme(theme);
  return theme;
}

PdfContentThemePreference get_pdf_content_theme_value(SettingsHost& host) {
  return get_preference(host, SettingsKey::PdfContentThemePreference, PdfContentThemePreference::light);
}

// Tells the window but calls no `apply_theme`, which is kept for the application's own theme.
PdfContentThemePreference set_pdf_content_theme_value(SettingsHost& host, PdfContentThemePreference theme) {
  store_preference(host, SettingsKey::PdfContentThemePreference, theme);
  host.emit_to_caller(frontend_event_name(FrontendEvent::PdfContentThemeChange), plain_name(theme_preference_name(theme)));
  return theme;
}

std::optional<std::string> get_username_command(SettingsHost& host) {
  auto store = open_or_report(host);
  if (!store) return std::nullopt;
  return stored_username(*store);
}

std::optional<std::string> set_username_command(SettingsHost& host, std::optional<std::string> username) {
  std::optional<std::string> name = username ? trimmed_name(*username) : std::nullopt;
  // No name is stored as null and the key is not removed, so the next start finds it present and
  // does not fill it in.
  store_value(host, SettingsKey::Username, name ? bjson::value(bjson::string_view(*name)) : bjson::value(nullptr));
  return name;
}

void set_documentation_last_page_command(SettingsHost& host, DocumentationWindowPages page) {
  store_value(host, SettingsKey::DocumentationLastPage, plain_name(documentation_page_name(page)));
}

// Opens the store directly and not through `open_or_report`, so a failure looks like a missing
// name and the host hears of no error.
std::optional<std::string> load_username_setting(SettingsHost& host) {
  auto store = host.open_store();
  if (!store) return std::nullopt;
  return stored_username(**store);
}

}  // namespace wrenfold
