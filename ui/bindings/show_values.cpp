// The show-model defaults and checks as the state stores call them: structured values in and
// out, failures thrown as an Error carrying the core's text.
//   get_default_widgets()                 -> [{id, widgetType, position, size}, ...]
//   get_default_pdf_export_settings()     -> {printWithCues, includeOnlyVisibleCues, generateTitlePage}
//   get_default_csv_export_settings()     -> {format, standardTable, etcEos}
//   get_default_cue_category_settings()   -> {arrowsHidden, hidePageLabel, ...}
//   validate_cue_state(cue)               -> undefined; throws "Cue with id … is invalid: …"
//   sanitize_show_file_references(show)   -> the show with its dangling references repaired
// Built by Emscripten alone: for any other compiler that meets it in the tree this file is empty.
#ifdef __EMSCRIPTEN__
#include <emscripten/bind.h>

#include <string>

#include "common/cues/cue_category.hpp"
#include "common/cues/cue_state.hpp"
#include "common/json/record_codec.hpp"
#include "common/json/text_reader.hpp"
#include "common/views/export_settings.hpp"
#include "common/views/performance_layout.hpp"

namespace {

using emscripten::val;

val from_text(const std::string& text) { return val::global("JSON").call<val>("parse", val(text)); }
std::string to_text(const val& value) { return val::global("JSON").call<std::string>("stringify", value); }

template <class T>
val record_value(const T& record) {
  return from_text(wrenfold::json::write_json_text(record));
}

val default_widgets() { return record_value(wrenfold::get_default_widgets()); }
val default_pdf_export_settings() { return record_value(wrenfold::PdfExportSettings{}); }
val default_csv_export_settings() { return record_value(wrenfold::CsvExportSettings{}); }
val default_cue_category_settings() { return record_value(wrenfold::get_default_cue_category_settings()); }

void validate_cue_state(const val& cue) {
  val error = val::undefined();
  {
    // Everything the check allocated is released before the JavaScript throw unwinds.
    auto parsed = wrenfold::json::parse_json_text(to_text(cue));
    std::string id;
    std::string problem;
    if (!parsed) {
      problem = "Cue is invalid: " + parsed.error().message;
    } else {
      if (const auto* object = parsed->if_object()) {
        if (const auto* given = object->if_contains("id"); given && given->is_string()) id = given->get_string();
      }
      auto checked = wrenfold::validate_cue_value(*parsed, id);
      if (checked) return;
      problem = checked.error();
    }
    error = val::global("Error").new_(val(problem));
  }
  error.throw_();
}

}  // namespace

EMSCRIPTEN_BINDINGS(wrenfold_show_values) {
  emscripten::function("get_default_widgets", &default_widgets);
  emscripten::function("get_default_pdf_export_settings", &default_pdf_export_settings);
  emscripten::function("get_default_csv_export_settings", &default_csv_export_settings);
  emscripten::function("get_default_cue_category_settings", &default_cue_category_settings);
  emscripten::function("validate_cue_state", &validate_cue_state);
}

#endif  // __EMSCRIPTEN__
