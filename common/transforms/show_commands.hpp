// The command layer over the show state used by the OSC writes: seventeen named commands
// (setCue, addCue, deleteCue, deleteCues, the timer, category and destination commands,
// setVisibility, setWarnings, setGlobalSettings, setDisplaySettingsForUser); every other name
// goes on to the show-state UI actions.
//
//   auto r = apply_osc_set_command("setCue", std::move(show), boost::json::array{payload});
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>

#include "common/transforms/transform_result.hpp"

namespace wrenfold::transforms {

TransformResult apply_osc_set_command(std::string_view command, boost::json::value state, const Arguments& args);

namespace show_commands {

inline constexpr std::string_view kDefaultTimerId = "00000000-0000-4000-8000-000000000001";

// Checks the cue members a payload has, in a fixed order; the first failure is the result.
Status validate_cue_fields(const boost::json::object& payload);
// Removes the cues and clears `cueDestination` of the cues pointing at them; never fails.
void delete_cues_by_ids(boost::json::value& state, const std::vector<std::string>& ids);

using Command = Status (*)(boost::json::value& state, const Arguments& args);
Status set_cue(boost::json::value& state, const Arguments& args);
Status add_cue(boost::json::value& state, const Arguments& args);
Status delete_cue(boost::json::value& state, const Arguments& args);
Status delete_cues(boost::json::value& state, const Arguments& args);
Status set_cue_category(boost::json::value& state, const Arguments& args);
Status add_cue_category(boost::json::value& state, const Arguments& args);
Status delete_cue_category(boost::json::value& state, const Arguments& args);
Status set_timer(boost::json::value& state, const Arguments& args);
Status add_timer(boost::json::value& state, const Arguments& args);
Status delete_timer(boost::json::value& state, const Arguments& args);
Status set_network_destination(boost::json::value& state, const Arguments& args);
Status add_network_destination(boost::json::value& state, const Arguments& args);
Status delete_network_destination(boost::json::value& state, const Arguments& args);
Status set_warnings(boost::json::value& state, const Arguments& args);
Status set_global_settings(boost::json::value& state, const Arguments& args);
Status set_visibility(boost::json::value& state, const Arguments& args);
Status set_display_settings_for_user(boost::json::value& state, const Arguments& args);

}  // namespace show_commands
// The actions this dispatcher knows, in its order.
std::vector<TransformAction> show_command_actions();

}  // namespace wrenfold::transforms
