#include "app/commands/documentation_window.hpp"

#include "app/logging/log_setup.hpp"
#include "common/json/record_codec.hpp"
#include "common/preferences/documentation_pages.hpp"

namespace wrenfold::json {

template <>
struct RecordTraits<app::DocumentationWindowGeometry> {
  static constexpr std::string_view name = "DocumentationWindowGeometry";
  static constexpr auto fields = std::make_tuple(
      required("x", &app::DocumentationWindowGeometry::x), required("y", &app::DocumentationWindowGeometry::y),
      required("width", &app::DocumentationWindowGeometry::width),
      required("height", &app::DocumentationWindowGeometry::height));
};

}  // namespace wrenfold::json

namespace wrenfold::app {

WF_JSON_RECORD(DocumentationWindowGeometry)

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

}  // namespace

std::optional<DocumentationWindowGeometry> read_documentation_window_geometry(App& app) {
  auto stored = stored_setting(app, "documentation_window_geometry");
  if (!stored) return std::nullopt;
  auto geometry = wrenfold::json::read_json_value<DocumentationWindowGeometry>(*stored);
  if (!geometry) {
    documentation_log()->warn("Could not read documentation window geometry from settings: {}", geometry.error());
    return std::nullopt;
  }
  return *geometry;
}

std::optional<std::string> read_documentation_last_page(App& app) {
  auto stored = stored_setting(app, "documentation_last_page");
  if (!stored) return std::nullopt;
  auto page = wrenfold::json::read_json_value<DocumentationWindowPages>(*stored);
  if (!page) {
    documentation_log()->warn("Could not read last documentation page from settings: {}", page.error());
    return std::nullopt;
  }
  return std::string(documentation_page_name(*page));
}

}  // namespace wrenfold::app
