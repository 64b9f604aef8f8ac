// Widget layout actions: a user's performance layout or widgets-window layout.
#include "common/transforms/item_collections.hpp"
#include "common/transforms/object_helpers.hpp"
#include "common/transforms/record_checks.hpp"
#include "common/transforms/show_state_ui.hpp"
#include "common/transforms/uuid_fields.hpp"

namespace wrenfold::transforms::show_state_ui {

using boost::json::array;
using boost::json::object;
using boost::json::value;

namespace {

// Only the exact string "widgetsWindow" picks the widgets window; a missing, misspelt or
// non-string selector falls back to the performance layout without an error.
std::string_view layout_key(const value* selector) {
  const bool widgets_window = selector && selector->is_string() && selector->get_string() == "widgetsWindow";
  return widgets_window ? "widgetsWindowLayout" : "performanceLayout";
}

// Serves as the default for ensure_object_member, so a layout made on demand has its widget list
// from the start.
value empty_layout() {
  object layout;
  layout["widgets"] = array();
  return layout;
}

// Creates whatever is missing on the way, from the user's settings to the layout and its list.
// Even an action that then finds no widget can therefore leave an empty layout in the state.
base::Result<array*, std::string> layout_widgets(value& state, std::string_view username, const value* selector) {
  WF_TRY(auto* user, ui_user_settings(state, username));
  auto& layout = ensure_object_member(*user, layout_key(selector), empty_layout());
  return &ensure_array_member(layout, "widgets");
}

// The member name does double duty as the argument's name in errors and as the key written in the
// widget. The whole widget is checked after the write, so a failure leaves the new value in place
// for the caller to discard.
Status set_widget_member(value& state, const Arguments& args, std::string_view member) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(auto id, ui_uuid_arg(args, 1, "widgetId"));
  WF_TRY(auto v, ui_value_arg(args, 2, member));
  WF_TRY(auto* widgets, layout_widgets(state, username, argument_at(args, 3)));
  auto* widget = find_item_by_id(*widgets, id);
  if (widget == nullptr) return {};
  widget->get_object()[member] = std::move(v);
  return check_record(*widget, id, "Widget", records::read_widget_instance);
}

}  // namespace

// The optional id sits between required arguments, at index 2, and is read last because making a
// new one needs the widget list.
Status add_widget(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(auto widget_type, ui_value_arg(args, 1, "widgetType"));
  WF_TRY(auto position, ui_value_arg(args, 3, "position"));
  WF_TRY(auto size, ui_value_arg(args, 4, "size"));
  WF_TRY(auto* widgets, layout_widgets(state, username, argument_at(args, 5)));
  std::string id;
  const auto* given = argument_at(args, 2);
  // A caller without an id passes null to keep position and size in their places.
  if (given == nullptr || given->is_null()) {
    id = new_unique_item_id(*widgets);
  } else if (given->is_string()) {
    WF_TRY(id, normalize_uuid_field(given->get_string(), "id"));
  } else {
    return fail("id must be a string");
  }
  // Compared after normalizing, so the search uses the same form of the id that will be stored.
  if (find_item_by_id(*widgets, id) != nullptr) return fail("Widget with id " + id + " already exists");
  object widget;
  widget["id"] = id;
  widget["widgetType"] = std::move(widget_type);
  widget["position"] = std::move(position);
  widget["size"] = std::move(size);
  // Checked before the append, so the list only gains a widget that passed.
  WF_TRY_VOID(check_record(widget, id, "Widget", records::read_widget_instance));
  widgets->push_back(std::move(widget));
  return {};
}

// Deleting an id that is not in the list is not reported as an error.
Status delete_widget(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(auto id, ui_uuid_arg(args, 1, "widgetId"));
  WF_TRY(auto* widgets, layout_widgets(state, username, argument_at(args, 2)));
  remove_items_with_id(*widgets, id);
  return {};
}

// Affects the performance layout alone; the widgets window keeps its widgets, and other members of
// the performance layout stay too.
Status reset_widgets(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(auto* user, ui_user_settings(state, username));
  auto& layout = ensure_object_member(*user, "performanceLayout", empty_layout());
  auto& widgets = ensure_array_member(layout, "widgets");
  auto defaults = records::default_performance_widgets_value();
  // Falls back to an empty list if the defaults are not an array.
  widgets = defaults.is_array() ? std::move(defaults.get_array()) : array();
  return {};
}

Status set_widget_size(value& state, const Arguments& args) { return set_widget_member(state, args, "size"); }
Status set_widget_type(value& state, const Arguments& args) { return set_widget_member(state, args, "widgetType"); }
Status set_widget_position(value& state, const Arguments& args) { return set_widget_member(state, args, "position"); }

// The front is the end of the list. For the widget at index 1 of 4 this asks for a move from 1 to
// 4, which move_list_item cuts back to 3, the last place.
Status bring_widget_to_front(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(auto id, ui_uuid_arg(args, 1, "widgetId"));
  WF_TRY(auto* widgets, layout_widgets(state, username, argument_at(args, 2)));
  auto* widget = find_item_by_id(*widgets, id);
  if (widget == nullptr) return {};
  // The array stores its elements side by side, so subtracting the start gives the index. It has
  // to be taken before the move, which shifts the elements.
  const auto index = static_cast<std::size_t>(widget - widgets->data());
  move_list_item(*widgets, static_cast<double>(index), static_cast<double>(widgets->size()));
  return {};
}

}  // namespace wrenfold::transforms::show_state_ui
