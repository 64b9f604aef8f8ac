// Reference repair export of the WebAssembly module:
//   sanitize_show_file_references(show) -> the show object with its references repaired; throws
//   "Failed to parse show file: {reader's error}" when the object is no current show. The object
//   is read as a value (its errors carry no position, and a key can stand only once in it).
// Built by Emscripten alone: for any other compiler that meets it in the tree this file is empty.
#ifdef __EMSCRIPTEN__
#include <emscripten/bind.h>

#include <string>

#include "common/repair/reference_repair.hpp"

namespace {

using emscripten::val;

val sanitize_show_file_references(const val& show) {
  val error = val::undefined();
  {
    // Everything the repair allocated is released before the JavaScript throw unwinds.
    auto parsed = wrenfold::read_show_file_value(val::global("JSON").call<std::string>("stringify", show));
    if (!parsed) {
      error = val::global("Error").new_(val("Failed to parse show file: " + parsed.error()));
    } else {
      wrenfold::sanitize_references(*parsed);
      std::string out;
      wrenfold::write_show_file_json(*parsed, out);
      return val::global("JSON").call<val>("parse", out);
    }
  }
  error.throw_();
}

}  // namespace

EMSCRIPTEN_BINDINGS(wrenfold_repair) {
  emscripten::function("sanitize_show_file_references", &sanitize_show_file_references);
}

#endif  // __EMSCRIPTEN__
