// Show-model exports of the WebAssembly module:
//   normalizeShowJson(text) -> {ok: true, text: compact show} | {ok: false, error: reader's text}
//   defaultShowJson(), getDefaultWidgetsJson(), getDefaultPdfExportSettingsJson(),
//   getDefaultCsvExportSettingsJson() -> compact JSON text
//   parseWindowLabel(label) -> {ok, text: label record JSON | error}
//   stringifyWindowLabel(record JSON) -> {ok, text: label text | error}
//
// The pages call none of these: they serve the tests that hold the module's answers against the
// native core's (tests/compare_with_native.cjs), so that both builds of the shared code agree.
// Built by Emscripten alone: for any other compiler that meets it in the tree this file is empty.
#ifdef __EMSCRIPTEN__
#include <emscripten/bind.h>

#include <string>

#include "common/json/record_codec.hpp"
#include "common/show/show_file.hpp"
#include "common/views/export_settings.hpp"
#include "common/views/performance_layout.hpp"
#include "common/window_labels/window_labels.hpp"

namespace {

using emscripten::val;

val outcome(bool ok, const std::string& text) {
  val result = val::object();
  result.set("ok", ok);
  result.set(ok ? "text" : "error", text);
  return result;
}

val normalize_show_json(const std::string& text) {
  auto show = wrenfold::parse_show_file_json(text);
  if (!show) return outcome(false, show.error());
  std::string out;
  wrenfold::write_show_file_json(*show, out);
  return outcome(true, out);
}

std::string default_show_json() {
  std::string out;
  wrenfold::write_show_file_json(wrenfold::default_show_file(), out);
  return out;
}

std::string default_widgets_json() { return wrenfold::json::write_json_text(wrenfold::get_default_widgets()); }
std::string default_pdf_export_json() { return wrenfold::json::write_json_text(wrenfold::PdfExportSettings{}); }
std::string default_csv_export_json() { return wrenfold::json::write_json_text(wrenfold::CsvExportSettings{}); }

val parse_window_label(const std::string& label) {
  auto parsed = wrenfold::parse_window_label(label);
  if (!parsed) return outcome(false, parsed.error());
  return outcome(true, wrenfold::json::write_json_text(*parsed));
}

val stringify_window_label(const std::string& record) {
  auto label = wrenfold::json::read_json_text<wrenfold::AllWindowLabels>(record);
  if (!label) return outcome(false, label.error());
  return outcome(true, wrenfold::window_label_text(*label));
}

}  // namespace

EMSCRIPTEN_BINDINGS(wrenfold_show) {
  emscripten::function("normalizeShowJson", &normalize_show_json);
  emscripten::function("defaultShowJson", &default_show_json);
  emscripten::function("getDefaultWidgetsJson", &default_widgets_json);
  emscripten::function("getDefaultPdfExportSettingsJson", &default_pdf_export_json);
  emscripten::function("getDefaultCsvExportSettingsJson", &default_csv_export_json);
  emscripten::function("parseWindowLabel", &parse_window_label);
  emscripten::function("stringifyWindowLabel", &stringify_window_label);
}

#endif  // __EMSCRIPTEN__
