// The show-state UI actions: the edits behind the interface's commands on widget layouts,
// cue categories, warnings, timer definitions, network destinations and per-user view and
// export settings. Reached through `apply_osc_set_command`, which passes on every name that
// is not one of its own commands.
//
//   auto r = dispatch_show_state_ui_action("bringWidgetToFront", std::move(show),
//                                          boost::json::array{"ann", widget_id});
#pragma once

#include <string>
#include <string_view>

#include <boost/json/object.hpp>

#include "common/transforms/transform_result.hpp"

namespace wrenfold::transforms {

// The state comes in by value and the actions edit it in place through a reference, so an action
// that fails halfway leaves its partial edits in this copy only. The result holds either the
// edited state or an error text, not both: a caller that still needs the old state after a failure
// must keep a copy instead of moving its only one in.
TransformResult dispatch_show_state_ui_action(std::string_view action, boost::json::value state, const Arguments& args);

namespace show_state_ui {

using Action = Status (*)(boost::json::value& state, const Arguments& args);

// Argument readers: "{name} argument is required" when the list is too short, else the type
// text ("{name} must be a string", ... , "{name} must be a valid UUID string").
base::Result<std::string, std::string> ui_string_arg(const Arguments& args, std::size_t index, std::string_view name);
// The number comes back as a double, the type move_list_item takes for its positions. A double
// holds whole numbers exactly only up to 2^53, so this reader does not suit larger integer ids.
base::Result<double, std::string> ui_number_arg(const Arguments& args, std::size_t index, std::string_view name);
base::Result<bool, std::string> ui_bool_arg(const Arguments& args, std::size_t index, std::string_view name);
// The pointer is borrowed from the argument list and owns nothing, so it must not be used after
// args is gone. What has to stay in the state must be copied out of it.
base::Result<const boost::json::object*, std::string> ui_object_arg(const Arguments& args, std::size_t index,
                                                                   std::string_view name);
base::Result<std::string, std::string> ui_uuid_arg(const Arguments& args, std::size_t index, std::string_view name);
// Returns an owned value, not a pointer as ui_object_arg does. The list is const and cannot be
// moved from, so the caller gets a copy that it may move into the state.
base::Result<boost::json::value, std::string> ui_value_arg(const Arguments& args, std::size_t index,
                                                          std::string_view name);

// Member operations.
base::Result<boost::json::array*, std::string> state_array_member(boost::json::value& state, std::string_view key);
// The array pointer leads into the state itself, so edits through it are edits of the show. Adding
// a member to the object that holds the array can move its storage; fetch the pointer again after
// such an insertion.
base::Result<boost::json::array*, std::string> settings_array_member(boost::json::value& state, std::string_view key);
// Returns a reference and so, unlike the Result functions here, has no way to report a failure.
// The reference stays good only until another member is added to the same object, since
// boost::json may then move the members: finish with one member before ensuring the next.
boost::json::object& ensure_object_member(boost::json::object& object, std::string_view key,
                                          boost::json::value default_value);
boost::json::array& ensure_array_member(boost::json::object& object, std::string_view key);
// The per-user commands in show_user_commands.cpp start here too. A state without
// userSettingsByUsername is refused with "userSettingsByUsername must be an object", and a user
// entry such as 1 with "user settings must be an object"; neither is replaced.
base::Result<boost::json::object*, std::string> ui_user_settings(boost::json::value& state, std::string_view username);
// Takes positions as doubles, straight from ui_number_arg, and returns nothing. A caller that
// wants to refuse a position outside the list has to check it before the call.
void move_list_item(boost::json::array& list, double from, double to);
// A reason wrapped as "{prefix} is invalid: {reason}" when the value does not read.
Status check_value(const boost::json::value& value, Status (*reader)(const boost::json::value&),
                   std::string_view prefix);

// The actions, by area.
Status add_widget(boost::json::value& state, const Arguments& args);
Status delete_widget(boost::json::value& state, const Arguments& args);
Status reset_widgets(boost::json::value& state, const Arguments& args);
Status set_widget_size(boost::json::value& state, const Arguments& args);
Status set_widget_type(boost::json::value& state, const Arguments& args);
Status set_widget_position(boost::json::value& state, const Arguments& args);
// Arguments are positional: in a call with "ann" and a widget id, index 0 is the user and index 1
// the widget. Changing that order would break callers without a compile error, since the entries
// are JSON values.
Status bring_widget_to_front(boost::json::value& state, const Arguments& args);

// The actions share the exact signature of Action. A function pointer does not convert between
// parameter lists, so a new action with another signature cannot be used as one.
Status create_cue_category(boost::json::value& state, const Arguments& args);
Status move_cue_category(boost::json::value& state, const Arguments& args);
Status reassign_cue_category(boost::json::value& state, const Arguments& args);
Status update_cue_category_name(boost::json::value& state, const Arguments& args);
Status update_cue_category_color(boost::json::value& state, const Arguments& args);
Status update_cue_category_short_name(boost::json::value& state, const Arguments& args);
Status update_cue_category_settings(boost::json::value& state, const Arguments& args);
Status set_cue_category_default_extension(boost::json::value& state, const Arguments& args);
Status set_cue_category_visibility(boost::json::value& state, const Arguments& args);

Status ignore_cue_warning(boost::json::value& state, const Arguments& args);
Status unignore_cue_warning(boost::json::value& state, const Arguments& args);
Status set_warning_type_disabled(boost::json::value& state, const Arguments& args);
Status create_timer_definition(boost::json::value& state, const Arguments& args);
Status update_timer_definition(boost::json::value& state, const Arguments& args);
Status move_timer_definition(boost::json::value& state, const Arguments& args);
Status create_network_destination(boost::json::value& state, const Arguments& args);
Status update_network_destination(boost::json::value& state, const Arguments& args);
Status move_network_destination(boost::json::value& state, const Arguments& args);

Status claim_default_user(boost::json::value& state, const Arguments& args);
Status set_document_window_state(boost::json::value& state, const Arguments& args);
Status set_table_view_zoom_level(boost::json::value& state, const Arguments& args);
Status set_table_view_column_widths(boost::json::value& state, const Arguments& args);
Status set_active_settings_section(boost::json::value& state, const Arguments& args);
Status set_performance_cue_follow_mode(boost::json::value& state, const Arguments& args);
Status set_performance_cue_jump_position(boost::json::value& state, const Arguments& args);
Status set_horizontal_snapping_disabled(boost::json::value& state, const Arguments& args);
Status set_vertical_snapping_disabled(boost::json::value& state, const Arguments& args);
Status set_pdf_export_settings(boost::json::value& state, const Arguments& args);
Status set_csv_export_format(boost::json::value& state, const Arguments& args);
Status set_csv_export_settings(boost::json::value& state, const Arguments& args);
Status set_csv_export_cue_list_number(boost::json::value& state, const Arguments& args);
Status set_csv_export_selected_columns(boost::json::value& state, const Arguments& args);
Status set_csv_export_visibility_option(boost::json::value& state, const Arguments& args);
Status toggle_csv_export_column(boost::json::value& state, const Arguments& args);

}  // namespace show_state_ui
// The actions this dispatcher knows, in its order.
std::vector<TransformAction> show_state_ui_actions();

}  // namespace wrenfold::transforms
