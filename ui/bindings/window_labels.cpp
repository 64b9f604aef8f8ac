// The window-label functions as the pages call them: structured values in and out, failures
// thrown as an Error carrying the core's text.
//   parse_window_label("Document:3-OscLog") -> {"Document":{"document_number":3,"window_type":"OscLog"}}
//   stringify_window_label(that value)      -> "Document:3-OscLog"
// Built by Emscripten alone: for any other compiler that meets it in the tree this file is empty.
#ifdef __EMSCRIPTEN__
#include <emscripten/bind.h>

#include <string>

#include "common/json/record_codec.hpp"
#include "common/window_labels/window_labels.hpp"

namespace {

using emscripten::val;

[[noreturn]] void throw_error(const std::string& text) {
  val error = val::global("Error").new_(val(text));
  error.throw_();
}

val parse_window_label(const std::string& label) {
  std::string text;
  {
    // Released before a JavaScript throw unwinds past this frame.
    auto parsed = wrenfold::parse_window_label(label);
    if (!parsed) text = parsed.error();
    else return val::global("JSON").call<val>("parse", val(wrenfold::json::write_json_text(*parsed)));
  }
  throw_error(text);
}

std::string stringify_window_label(val record) {
  std::string text = val::global("JSON").call<std::string>("stringify", record);
  std::string error;
  {
    auto label = wrenfold::json::read_json_text<wrenfold::AllWindowLabels>(text);
    if (label) return wrenfold::window_label_text(*label);
    error = label.error();
  }
  throw_error(error);
}

}  // namespace

EMSCRIPTEN_BINDINGS(wrenfold_window_labels) {
  emscripten::function("parse_window_label", &parse_window_label);
  emscripten::function("stringify_window_label", &stringify_window_label);
}

#endif  // __EMSCRIPTEN__
