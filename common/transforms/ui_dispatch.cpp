#include <array>

#include "common/transforms/show_state_ui.hpp"

namespace wrenfold::transforms {

namespace {

using namespace show_state_ui;

struct NamedAction {
  std::string_view name;
  Action run;
};

constexpr std::array<NamedAction, 41> kActions = {{
    {"addWidget", add_widget},
    {"deleteWidget", delete_widget},
    {"resetWidgets", reset_widgets},
    {"setWidgetSize", set_widget_size},
    {"setWidgetType", set_widget_type},
    {"setWidgetPosition", set_widget_position},
    {"bringWidgetToFront", bring_widget_to_front},
    {"createCueCategory", create_cue_category},
    {"moveCueCategory", move_cue_category},
    {"reassignCueCategory", reassign_cue_category},
    {"updateCueCategoryName", update_cue_category_name},
    {"updateCueCategoryColor", update_cue_category_color},
    {"updateCueCategoryShortName", update_cue_category_short_name},
    {"updateCueCategorySettings", update_cue_category_settings},
    {"setCueCategoryDefaultExtension", set_cue_category_default_extension},
    {"setCueCategoryVisibility", set_cue_category_visibility},
    {"ignoreCueWarning", ignore_cue_warning},
    {"unignoreCueWarning", unignore_cue_warning},
    {"setWarningTypeDisabled", set_warning_type_disabled},
    {"createTimerDefinition", create_timer_definition},
    {"updateTimerDefinition", update_timer_definition},
    {"moveTimerDefinition", move_timer_definition},
    {"createNetworkDestination", create_network_destination},
    {"updateNetworkDestination", update_network_destination},
    {"moveNetworkDestination", move_network_destination},
    {"claimDefaultUser", claim_default_user},
    {"setDocumentWindowState", set_document_window_state},
    {"setTableViewZoomLevel", set_table_view_zoom_level},
    {"setTableViewColumnWidths", set_table_view_column_widths},
    {"setActiveSettingsSection", set_active_settings_section},
    {"setPerformanceCueFollowMode", set_performance_cue_follow_mode},
    {"setPerformanceCueJumpPosition", set_performance_cue_jump_position},
    {"setHorizontalSnappingDisabled", set_horizontal_snapping_disabled},
    {"setVerticalSnappingDisabled", set_vertical_snapping_disabled},
    {"setPdfExportSettings", set_pdf_export_settings},
    {"setCsvExportFormat", set_csv_export_format},
    {"setCsvExportSettings", set_csv_export_settings},
    {"setCsvExportCueListNumber", set_csv_export_cue_list_number},
    {"setCsvExportSelectedColumns", set_csv_export_selected_columns},
    {"setCsvExportVisibilityOption", set_csv_export_visibility_option},
    {"toggleCsvExportColumn", toggle_csv_export_column},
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
