// Show-state transform exports of the WebAssembly module. States and arguments travel as JSON
// text, so number kinds (1500.0 against 1500) survive the crossing byte for byte.
//
//   applyOscSetCommand(name, stateJson, argsJson)          -> {ok, text | error}
//   dispatchShowStateUiAction(name, stateJson, argsJson)   -> {ok, text | error}
//   dispatchSessionTransform(name, stateJson, argsJson)    -> {ok, text | error}
//   apply_session_state_transform(name, state, args) -> the new state object (values in and out,
//       as the state stores hold them); throws an Error whose message is the transform's error
//       text
//
// The pages call apply_session_state_transform alone; the three camelCase exports serve the tests
// that hold the module's transforms against the native core's (tests/transforms_match_native.cjs).
// Built by Emscripten alone: for any other compiler that meets it in the tree this file is empty.
#ifdef __EMSCRIPTEN__
#include <emscripten/bind.h>

#include <string>

#include "common/transforms/transform_text.hpp"

namespace {

using emscripten::val;

val outcome(const std::string& kind, const std::string& name, const std::string& state, const std::string& args) {
  auto result = wrenfold::transforms::run_transform_on_text(kind, name, state, args);
  val out = val::object();
  out.set("ok", result.ok());
  out.set(result.ok() ? "text" : "error", result.ok() ? *result : result.error());
  return out;
}

val apply_osc_set_command(const std::string& name, const std::string& state, const std::string& args) {
  return outcome("show", name, state, args);
}

val dispatch_show_state_ui_action(const std::string& name, const std::string& state, const std::string& args) {
  return outcome("ui", name, state, args);
}

val dispatch_session_transform(const std::string& name, const std::string& state, const std::string& args) {
  return outcome("session", name, state, args);
}

val apply_session_state_transform(const std::string& name, const val& state, const val& args) {
  val error = val::undefined();
  {
    // Everything the transform allocated is released before the JavaScript throw unwinds.
    const val json = val::global("JSON");
    auto result = wrenfold::transforms::run_transform_on_text("session", name, json.call<std::string>("stringify", state),
                                                              json.call<std::string>("stringify", args));
    if (result) return json.call<val>("parse", val(*result));
    error = val::global("Error").new_(val(result.error()));
  }
  error.throw_();
}

}  // namespace

EMSCRIPTEN_BINDINGS(wrenfold_transforms) {
  emscripten::function("applyOscSetCommand", &apply_osc_set_command);
  emscripten::function("dispatchShowStateUiAction", &dispatch_show_state_ui_action);
  emscripten::function("dispatchSessionTransform", &dispatch_session_transform);
  emscripten::function("apply_session_state_transform", &apply_session_state_transform);
}

#endif  // __EMSCRIPTEN__
