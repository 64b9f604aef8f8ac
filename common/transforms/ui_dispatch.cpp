#include <array>

#include "common/transforms/show_state_ui.hpp"

namespace wrenfold::transforms {

namespace {

using namespace show_state_ui;

struct NamedAction {
  std::string_view name;
  Action run;
};

constexpr std::array<NamedAction, 17> kActions = {{
    {"createCueCategory", create_cue_category},
    {"moveCueCategory", move_cue_category},
    {"reassignCueCategory", reassign_cue_category},
    {"updateCueCategoryName", update_cue_category_name},
    {"updateCueCategoryColor", update_cue_category_color},
    {"updateCueCategoryShortName", update_cue_category_short_name},
    {"updateCueCategorySettings", update_cue_category_settings},
    {"setCueCategoryDefaultExtension", set_cue_category_default_extension},
    {"ignoreCueWarning", ignore_cue_warning},
    {"unignoreCueWarning", unignore_cue_warning},
    {"setWarningTypeDisabled", set_warning_type_disabled},
    {"createTimerDefinition", create_timer_definition},
    {"updateTimerDefinition", update_timer_definition},
    {"moveTimerDefinition", move_timer_definition},
    {"createNetworkDestination", create_network_destination},
    {"updateNetworkDestination", update_network_destination},
    {"moveNetworkDestination", move_network_destination},
}};

}  // namespace

TransformResult dispatch_show_state_ui_action(std::string_view action, boost::json::value state, const Arguments& args) {
  for (const auto& named : kActions) {
    if (named.name != action) continue;
    WF_TRY_VOID(named.run(state, args));
    return state;
  }
  return fail("unknown show transform: " + std::string(action));
}

}  // namespace wrenfold::transforms
