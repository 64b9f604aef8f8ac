/*
 * Chooses a transform family by kind, with JSON text at both ends. The kind is checked first, then
 * the state is parsed, then the arguments, so the earliest bad input decides the error. Only a
 * parsed state and an argument array reach a dispatcher, and its result is written back as compact
 * text.
 */
#include "common/transforms/transform_text.hpp"

#include "common/json/json_writer.hpp"
#include "common/json/text_reader.hpp"
#include "common/transforms/session_transforms.hpp"
#include "common/transforms/show_commands.hpp"
#include "common/transforms/show_state_ui.hpp"

namespace wrenfold::transforms {

base::Result<std::string, std::string> run_transform_on_text(std::string_view kind, std::string_view action,
                                                             std::string_view state_text, std::string_view args_text) {
  if (kind != "show" && kind != "ui" && kind != "session") {
    return fail("unknown transform kind: " + std::string(kind) + " (expected show, ui or session)");
  }
  auto state = json::parse_json_text(state_text);
  if (!state) return fail("Could not read state: " + state.error().text());
  auto args = json::parse_json_text(args_text);
  if (!args) return fail("Could not read arguments: " + args.error().text());
  if (!args->is_array()) return fail("arguments must be a JSON array");
  const auto& list = args->get_array();
  // Just one branch of the conditional runs, so the state is moved from once. The session
  // dispatcher takes the state before the action, unlike the other two.
  TransformResult result = kind == "show"  ? apply_osc_set_command(action, std::move(*state), list)
                           : kind == "ui" ? dispatch_show_state_ui_action(action, std::move(*state), list)
                                          : dispatch_session_transform(std::move(*state), action, list);
  // A transform's own error goes back without a prefix.
  if (!result) return std::move(result).failure();
  return json::to_compact_text(*result);
}

std::vector<TransformAction> transform_actions(std::string_view kind) {
  if (kind == "show") return show_command_actions();
  if (kind == "ui") return show_state_ui_actions();
  if (kind == "session") return session_transform_actions();
  return {};
}

}  // namespace wrenfold::transforms
