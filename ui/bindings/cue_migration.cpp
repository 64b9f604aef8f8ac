// Cue migration export of the WebAssembly module:
//   migrate_cue_positions(oldDocJson, newDocJson, cuesJson) -> the migration report as a value
//   ({cues, totalCues, successfullyMapped, nulledCueNumbers}); the two script word models and the
//   cue list come as JSON texts, as the core's command takes them. Throws the migration's error
//   text ("Failed to parse cues: ...") when one of them cannot be read.
// Built by Emscripten alone: for any other compiler that meets it in the tree this file is empty.
#ifdef __EMSCRIPTEN__
#include <emscripten/bind.h>

#include <string>

#include "common/cue_migration/migration_engine.hpp"

namespace {

using emscripten::val;

val migrate_cue_positions(const std::string& old_doc_json, const std::string& new_doc_json,
                          const std::string& cues_json) {
  val error = val::undefined();
  {
    // Everything the migration allocated is released before the JavaScript throw unwinds.
    auto report = wrenfold::migrate_cue_positions(old_doc_json, new_doc_json, cues_json);
    if (report) return val::global("JSON").call<val>("parse", wrenfold::write_migration_report_json(*report));
    error = val::global("Error").new_(val(report.error()));
  }
  error.throw_();
}

}  // namespace

EMSCRIPTEN_BINDINGS(wrenfold_cue_migration) {
  emscripten::function("migrate_cue_positions", &migrate_cue_positions);
}

#endif  // __EMSCRIPTEN__
