// The default cue categories of a new show, as the pages take them over where no show is open:
//   get_default_cue_categories() -> [{"id": "...0101", "fullName": "Lighting", ...}, ...]
// Built by Emscripten alone: for any other compiler that meets it in the tree this file is empty.
#ifdef __EMSCRIPTEN__
#include <emscripten/bind.h>

#include "common/cues/cue_category.hpp"
#include "common/json/record_codec.hpp"

namespace {

emscripten::val default_cue_categories() {
  return emscripten::val::global("JSON").call<emscripten::val>(
      "parse", emscripten::val(wrenfold::json::write_json_text(wrenfold::get_default_cue_categories())));
}

}  // namespace

EMSCRIPTEN_BINDINGS(wrenfold_cue_categories) {
  emscripten::function("get_default_cue_categories", &default_cue_categories);
}

#endif  // __EMSCRIPTEN__
