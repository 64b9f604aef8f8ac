/*
 * Turns an action name and its arguments into one change to the show state, through a single table
 * that pairs each name with its argument help and its function. Dispatch searches the table, lets
 * the function change a state value it owns, and hands that value back or returns the function's
 * error. The listing reads the same rows, so one row makes an action both callable and listed.
 * Nothing compares the help text with what a function reads, so the two have to be kept in step by
 * hand.
 */
#include <array>

#include "common/transforms/show_state_ui.hpp"

namespace wrenfold::transforms {

// The table's own names, and the show transforms it calls, stay out of the files compiled beside
// this one.
namespace ui_dispatch {
namespace {

using namespace show_state_ui;

struct NamedAction {
  // Both texts are views of string literals in the table, so they stay valid for the whole run of
  // the program.
  std::string_view name;
  std::string_view arguments;  // as help lists them
  // Changes the state in place and reports only success or an error; the changed state itself
  // travels back through the dispatcher.
  Action run;
};

// The size is written by hand and must equal the number of rows. Too small does not compile, but
// too large leaves blank rows at the end, and their empty name would match an empty action.
constexpr std::array<NamedAction, 41> kActions = {{
    {"addWidget", "username, widgetType, id, position, size, [layout]", add_widget},
    {"deleteWidget", "username, widgetId, [layout]", delete_widget},
    {"resetWidgets", "username", reset_widgets},
    {"setWidgetSize", "username, widgetId, size, [layout]", set_widget_size},
    {"setWidgetType", "username, widgetId, widgetType, [layout]", set_widget_type},
    {"setWidgetPosition", "username, widgetId, position, [layout]", set_widget_position},
    {"bringWidgetToFront", "username, widgetId, [layout]", bring_widget_to_front},
    {"createCueCategory", "cueCategory", create_cue_category},
    {"moveCueCategory", "fromIndex, toIndex", move_cue_category},
    {"reassignCueCategory", "cueIds, newCueCategoryId", reassign_cue_category},
    {"updateCueCategoryName", "id, fullName", update_cue_category_name},
    {"updateCueCategoryColor", "id, color", update_cue_category_color},
    {"updateCueCategoryShortName", "id, shortHand", update_cue_category_short_name},
    {"updateCueCategorySettings", "id, settings", update_cue_category_settings},
    {"setCueCategoryDefaultExtension", "categoryId, cueExtension, enabled", set_cue_category_default_extension},
    {"setCueCategoryVisibility", "username, categoryId, visibility", set_cue_category_visibility},
    {"ignoreCueWarning", "cueId, warningType", ignore_cue_warning},
    {"unignoreCueWarning", "cueId, warningType", unignore_cue_warning},
    {"setWarningTypeDisabled", "warningType, disabled", set_warning_type_disabled},
    {"createTimerDefinition", "timer", create_timer_definition},
    {"updateTimerDefinition", "timerId, updates", update_timer_definition},
    {"moveTimerDefinition", "fromIndex, toIndex", move_timer_definition},
    {"createNetworkDestination", "destination", create_network_destination},
    {"updateNetworkDestination", "destinationId, updates", update_network_destination},
    {"moveNetworkDestination", "fromIndex, toIndex", move_network_destination},
    {"claimDefaultUser", "username", claim_default_user},
    {"setDocumentWindowState", "username, windowType, windowState", set_document_window_state},
    {"setTableViewZoomLevel", "username, zoomLevel", set_table_view_zoom_level},
    {"setTableViewColumnWidths", "username, columnWidths", set_table_view_column_widths},
    {"setActiveSettingsSection", "username, section", set_active_settings_section},
    {"setPerformanceCueFollowMode", "username, mode", set_performance_cue_follow_mode},
    {"setPerformanceCueJumpPosition", "username, position", set_performance_cue_jump_position},
    {"setHorizontalSnappingDisabled", "username, disabled", set_horizontal_snapping_disabled},
    {"setVerticalSnappingDisabled", "username, disabled", set_vertical_snapping_disabled},
    {"setPdfExportSettings", "username, settings", set_pdf_export_settings},
    {"setCsvExportFormat", "username, format", set_csv_export_format},
    {"setCsvExportSettings", "username, settings", set_csv_export_settings},
    {"setCsvExportCueListNumber", "username, cueListNumber", set_csv_export_cue_list_number},
    {"setCsvExportSelectedColumns", "username, selectedColumns", set_csv_export_selected_columns},
    {"setCsvExportVisibilityOption", "username, visibilityOption", set_csv_export_visibility_option},
    {"toggleCsvExportColumn", "username, column", toggle_csv_export_column},
}};

}  // namespace
}  // namespace ui_dispatch

// The state comes in by value, so a function that fails halfway has changed only this call's
// value, which is dropped with the error. Functions may therefore write first and check
// afterwards. Names match exactly, case included, and the first matching row wins.
TransformResult dispatch_show_state_ui_action(std::string_view action, boost::json::value state, const Arguments& args) {
  for (const auto& named : ui_dispatch::kActions) {
    if (named.name != action) continue;
    WF_TRY_VOID(named.run(state, args));
    return state;
  }
  return fail("unknown show transform: " + std::string(action));
}

// Lists the actions in table order, so moving a row also moves it in the listing.
std::vector<TransformAction> show_state_ui_actions() {
  std::vector<TransformAction> listed;
  for (const auto& named : ui_dispatch::kActions) listed.push_back({named.name, named.arguments});
  return listed;
}

}  // namespace wrenfold::transforms
