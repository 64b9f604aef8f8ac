/*
 * Finds a command by name in a fixed table and runs it on the state, which it owns for the length
 * of the call. A name outside the table goes on to the show-state UI actions with the state moved
 * along. The same table feeds the help listing, so a command added there is both callable and
 * listed.
 */
#include <array>

#include "common/transforms/show_commands.hpp"
#include "common/transforms/show_state_ui.hpp"

namespace wrenfold::transforms {

namespace {

struct NamedCommand {
  std::string_view name;
  std::string_view arguments;  // as help lists them
  show_commands::Command run;
};

// The size must match the entries: with too few, the rest would have an empty name and a null
// function, and an empty command name would call it.
constexpr std::array<NamedCommand, 17> kCommands = {{
    {"setCue", "payload (cue fields with id)", show_commands::set_cue},
    {"addCue", "payload (new cue)", show_commands::add_cue},
    {"deleteCue", "payload {id}", show_commands::delete_cue},
    {"deleteCues", "cueIds", show_commands::delete_cues},
    {"setTimer", "payload (timer fields with id)", show_commands::set_timer},
    {"addTimer", "payload (new timer)", show_commands::add_timer},
    {"deleteTimer", "payload {id}", show_commands::delete_timer},
    {"setCueCategory", "payload (category fields with id)", show_commands::set_cue_category},
    {"addCueCategory", "payload (new category)", show_commands::add_cue_category},
    {"deleteCueCategory", "payload {id}", show_commands::delete_cue_category},
    {"setVisibility", "username, payload {categoryId, visibility}", show_commands::set_visibility},
    {"setWarnings", "payload", show_commands::set_warnings},
    {"setGlobalSettings", "payload", show_commands::set_global_settings},
    {"setNetworkDestination", "payload (destination fields with id)", show_commands::set_network_destination},
    {"addNetworkDestination", "payload (new destination)", show_commands::add_network_destination},
    {"deleteNetworkDestination", "payload {id}", show_commands::delete_network_destination},
    {"setDisplaySettingsForUser", "username, payload (view settings)", show_commands::set_display_settings_for_user},
}};

}  // namespace

TransformResult apply_osc_set_command(std::string_view command, boost::json::value state, const Arguments& args) {
  for (const auto& named : kCommands) {
    if (named.name != command) continue;
    // Commands edit the state in place and some fail after writing. The error returns without the
    // state, so a half-made edit is dropped here.
    WF_TRY_VOID(named.run(state, args));
    return state;
  }
  return dispatch_show_state_ui_action(command, std::move(state), args);
}

// Lists the table's own commands in table order; the UI actions reached by the fallback are not
// among them.
std::vector<TransformAction> show_command_actions() {
  std::vector<TransformAction> listed;
  for (const auto& named : kCommands) listed.push_back({named.name, named.arguments});
  return listed;
}

}  // namespace wrenfold::transforms
