#include "app/commands/documentation_window.hpp"

#include "app/logging/log_setup.hpp"
#include "common/json/record_codec.hpp"

namespace wrenfold::app {

namespace {

auto documentation_log() { return logging::target("app_lib::global_windows::open_documentation_window"); }

// The stored value under `key`, or nothing; a store that cannot be opened shows its error.
std::optional<boost::json::value> stored_setting(App& app, const char* key) {
  auto store = app.open_store();
  if (!store) {
    app.store_error(store.error());
    return std::nullopt;
  }
  return (*store)->get(key);
}

// The stored value under `key` decoded as T; a value that does not decode is logged with `what`.
template <class T>
std::optional<T> read_documentation_setting(App& app, const char* key, const char* what) {
  auto stored = stored_setting(app, key);
  if (!stored) return std::nullopt;
  auto read = wrenfold::json::read_json_value<T>(*stored);
  if (!read) {
    documentation_log()->warn("Could not read {} from settings: {}", what, read.error());
    return std::nullopt;
  }
  return std::move(read).value();
}

}  // namespace

std::optional<DocumentationWindowGeometry> read_documentation_window_geometry(App& app) {
  return read_documentation_setting<DocumentationWindowGeometry>(app, "documentation_window_geometry", "documentation window geometry");
}

std::optional<std::string> read_documentation_last_page(App& app) {
  auto page = read_documentation_setting<DocumentationWindowPages>(app, "documentation_last_page", "last documentation page");
  if (!page) return std::nullopt;
  return std::string(documentation_page_name(*page));
}

}  // namespace wrenfold::app
