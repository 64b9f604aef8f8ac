// Runs one named transform on JSON text, the form the developer tool and the WebAssembly
// bindings use, so both give the same bytes.
//
//   run_transform_on_text("session", "startTimer", R"({})", R"(["t", 1000])")
//     -> {"root":{"timers":{"00000000-…-000000000001":{…},"t":{"running":true,"startTime":1000.0,…}}}}
//
// kind: "show" (the command layer), "ui" (the show-state UI actions) or "session". The result
// is the new state's compact text, or one error text: the transform's own, or one naming the
// input that did not read.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "common/transforms/transform_result.hpp"

namespace wrenfold::transforms {

base::Result<std::string, std::string> run_transform_on_text(std::string_view kind, std::string_view action,
                                                             std::string_view state_text, std::string_view args_text);

// The actions of a kind, in dispatch order (show: its own commands; it passes every other name
// on to ui); nothing for an unknown kind.
std::vector<TransformAction> transform_actions(std::string_view kind);

}  // namespace wrenfold::transforms
