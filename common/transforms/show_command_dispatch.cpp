#include <array>

#include "common/transforms/show_commands.hpp"
#include "common/transforms/show_state_ui.hpp"

namespace wrenfold::transforms {

namespace {

struct NamedCommand {
  std::string_view name;
  show_commands::Command run;
};

constexpr std::array<NamedCommand, 17> kCommands = {{
    {"setCue", show_commands::set_cue},
    {"addCue", show_commands::add_cue},
    {"deleteCue", show_commands::delete_cue},
    {"deleteCues", show_commands::delete_cues},
    {"setTimer", show_commands::set_timer},
    {"addTimer", show_commands::add_timer},
    {"deleteTimer", show_commands::delete_timer},
    {"setCueCategory", show_commands::set_cue_category},
    {"addCueCategory", show_commands::add_cue_category},
    {"deleteCueCategory", show_commands::delete_cue_category},
    {"setVisibility", show_commands::set_visibility},
    {"setWarnings", show_commands::set_warnings},
    {"setGlobalSettings", show_commands::set_global_settings},
    {"setNetworkDestination", show_commands::set_network_destination},
    {"addNetworkDestination", show_commands::add_network_destination},
    {"deleteNetworkDestination", show_commands::delete_network_destination},
    {"setDisplaySettingsForUser", show_commands::set_display_settings_for_user},
}};

}  // namespace

TransformResult apply_osc_set_command(std::string_view command, boost::json::value state, const Arguments& args) {
  for (const auto& named : kCommands) {
    if (named.name != command) continue;
    WF_TRY_VOID(named.run(state, args));
    return state;
  }
  return dispatch_show_state_ui_action(command, std::move(state), args);
}

}  // namespace wrenfold::transforms
