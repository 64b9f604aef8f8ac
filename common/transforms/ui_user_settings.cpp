// One user's settings: the default user, window and table view state, the settings section,
// cue following, snapping, and the PDF and CSV export settings.
//
// The standard table's column lists are stored in the order the user ticked the columns (a
// column ticked again goes last), not sorted into the columns' fixed order, and ticking a
// column while none is ticked selects that one alone (not all five less or plus it). Two
// descriptions of this system differ here: the one of these settings actions sorts the list
// and reads an empty list as all five before a toggle, while the export dialog's keeps the
// order of ticking, writes the table in it and shows an empty list as nothing ticked. The
// dialog's rule is followed, because the stored list is what the dialog shows and the file
// is written from: with the sorted rule the columns would jump out of the order the user
// built, and unticking the last column and ticking one again would bring back all five.
// The same choice is said in common/csv_export/cues_csv.hpp and in the pages'
// csvExportSettings.ts.
//
// A repair of ours: setDocumentWindowState takes only the show's four document window types, as
// set_document_window_state_command does ("windowType is invalid: unknown variant …"). Any other
// name put an entry in the show that no reader of a stored show takes, so the show could no
// longer be saved or opened, and "Collaboration" brought back the collaboration window's place,
// which shows no longer keep. The state itself is stored as given.
#include <algorithm>
#include <cmath>
#include <optional>

#include "common/transforms/item_collections.hpp"
#include "common/transforms/object_helpers.hpp"
#include "common/transforms/uuid_fields.hpp"
#include "common/transforms/record_checks.hpp"
#include "common/transforms/show_state_ui.hpp"
#include "common/unicode/white_space.hpp"

namespace wrenfold::transforms::show_state_ui {

using boost::json::array;
using boost::json::object;
using boost::json::value;

namespace {

// A duplicate of the member under the name, else under "__default__", else the first member.
std::optional<value> user_settings_or_fallback(const value* map, std::string_view name) {
  if (map == nullptr || !map->is_object() || map->get_object().empty()) return std::nullopt;
  const auto& users = map->get_object();
  if (const auto* found = users.if_contains(name)) return *found;
  if (const auto* fallback = users.if_contains("__default__")) return *fallback;
  return users.begin()->value();
}

// The user's settings object after reading the user name argument.
base::Result<object*, std::string> named_user(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  return ui_user_settings(state, username);
}

object& table_view_options(object& user) {
  auto& view = ensure_object_member(user, "viewSettings", object());
  object defaults;
  defaults["zoomLevel"] = std::uint64_t{1};
  defaults["columnWidths"] = object();
  return ensure_object_member(view, "tableViewOptions", std::move(defaults));
}

Status set_snapping(value& state, const Arguments& args, std::string_view member) {
  WF_TRY(bool disabled, ui_bool_arg(args, 1, "disabled"));
  WF_TRY(auto* user, named_user(state, args));
  (*user)[member] = disabled;
  return {};
}

// CSV export settings, held in their record form.
value read_csv_export_settings(const object& user) {
  if (const auto* stored = user.if_contains("csvExportSettings")) {
    if (auto record = records::normalized_csv_export_settings(*stored)) return std::move(*record);
  }
  return records::default_csv_export_settings_value();
}

void write_csv_export_settings(object& user, value record) {
  if (record.is_object()) user["csvExportSettings"] = std::move(record);
}

bool is_csv_column(const value& v) { return records::read_csv_column(v).ok(); }

// The known columns of a list, each once, in the order given: the table is written in the order
// the user ticked its columns.
array chosen_csv_columns(const array& columns) {
  array chosen;
  for (const auto& column : columns) {
    if (is_csv_column(column) && std::find(chosen.begin(), chosen.end(), column) == chosen.end()) chosen.push_back(column);
  }
  return chosen;
}

// Settings as given to be stored: their column lists reduced to the known columns (an empty
// list stays empty: nothing ticked).
value given_csv_export_settings(value settings) {
  auto* given = settings.if_object();
  if (given == nullptr) return settings;
  auto reduce = [](object& holder) {
    auto* columns = holder.if_contains("selectedColumns");
    if (columns != nullptr && columns->is_array()) *columns = chosen_csv_columns(columns->get_array());
  };
  reduce(*given);
  if (auto* table = given->if_contains("standardTable"); table && table->is_object()) reduce(table->get_object());
  return settings;
}

object& csv_section(value& record, std::string_view section) {
  return ensure_object_member(record.get_object(), section, object());
}

// Reads the user, changes the CSV record and writes it back.
template <class Edit>
Status edit_csv_settings(value& state, const Arguments& args, Edit edit) {
  WF_TRY(auto* user, named_user(state, args));
  value record = read_csv_export_settings(*user);
  if (!record.is_object()) return {};
  edit(record);
  write_csv_export_settings(*user, std::move(record));
  return {};
}

}  // namespace

Status claim_default_user(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  const std::string name(unicode::trim_white_space(username));
  if (name.empty()) return {};
  auto* state_object = state.if_object();
  if (state_object == nullptr) return {};
  const auto* root = helpers::obj_get(state, "root");
  const auto* current = root ? helpers::obj_get(*root, "defaultUsername") : nullptr;
  const auto* users = helpers::obj_get(state, "userSettingsByUsername");
  if (current && current->is_string() && !current->get_string().empty()) {
    if (users && users->is_object() && users->get_object().contains(name)) return {};
    value settings = user_settings_or_fallback(users, current->get_string()).value_or(records::default_user_settings_value());
    ensure_object_member(*state_object, "userSettingsByUsername", object())[name] = std::move(settings);
    return {};
  }
  value settings = user_settings_or_fallback(users, name).value_or(records::default_user_settings_value());
  ensure_object_member(*state_object, "root", object())["defaultUsername"] = name;
  auto& map = ensure_object_member(*state_object, "userSettingsByUsername", object());
  map[name] = std::move(settings);
  map.erase("__default__");
  return {};
}

Status set_document_window_state(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(auto window_type, ui_string_arg(args, 1, "windowType"));
  WF_TRY_VOID(check_value(value(window_type), records::read_document_window_type, "windowType"));
  WF_TRY(auto window_state, ui_value_arg(args, 2, "windowState"));
  WF_TRY(auto* user, ui_user_settings(state, username));
  auto& view = ensure_object_member(*user, "viewSettings", object());
  ensure_object_member(view, "documentWindowStates", object())[window_type] = std::move(window_state);
  return {};
}

Status set_table_view_zoom_level(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(double zoom, ui_number_arg(args, 1, "zoomLevel"));
  WF_TRY(auto* user, ui_user_settings(state, username));
  table_view_options(*user)["zoomLevel"] = zoom;
  return {};
}

Status set_table_view_column_widths(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(const auto* widths, ui_object_arg(args, 1, "columnWidths"));
  WF_TRY(auto* user, ui_user_settings(state, username));
  table_view_options(*user)["columnWidths"] = *widths;
  return {};
}

Status set_active_settings_section(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(auto section, ui_value_arg(args, 1, "section"));
  WF_TRY(auto* user, ui_user_settings(state, username));
  (*user)["activeSettingsSection"] = section.is_string() ? std::move(section) : value(nullptr);
  return {};
}

Status set_performance_cue_follow_mode(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(auto mode, ui_string_arg(args, 1, "mode"));
  if (!records::read_performance_cue_follow_mode(value(mode))) return {};
  WF_TRY(auto* user, ui_user_settings(state, username));
  (*user)["performanceCueFollowMode"] = mode;
  return {};
}

Status set_performance_cue_jump_position(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(auto position, ui_value_arg(args, 1, "position"));
  double number = 0;
  if (!helpers::number_as_double(position, number) || std::isnan(number)) number = 0;
  WF_TRY(auto* user, ui_user_settings(state, username));
  (*user)["performanceCueJumpPosition"] = std::clamp(number, 0.0, 1.0);
  return {};
}

Status set_horizontal_snapping_disabled(value& state, const Arguments& args) {
  return set_snapping(state, args, "disableHorizontalSnapping");
}

Status set_vertical_snapping_disabled(value& state, const Arguments& args) {
  return set_snapping(state, args, "disableVerticalSnapping");
}

Status set_pdf_export_settings(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(const auto* payload, ui_object_arg(args, 1, "settings"));
  WF_TRY(auto* user, ui_user_settings(state, username));
  object current;
  current["printWithCues"] = "landscapePages";
  current["includeOnlyVisibleCues"] = true;
  current["generateTitlePage"] = true;
  if (const auto* stored = user->if_contains("pdfExportSettings")) {
    if (auto record = records::normalized_pdf_export_settings(*stored); record && record->is_object()) {
      current = std::move(record->get_object());
    }
  }
  if (const auto* print = payload->if_contains("printWithCues")) {
    WF_TRY_VOID(check_value(*print, records::read_print_cue_options, "printWithCues"));
    current["printWithCues"] = *print;
  }
  for (const char* flag : {"includeOnlyVisibleCues", "generateTitlePage"}) {
    if (const auto* v = payload->if_contains(flag); v && v->is_bool()) current[flag] = *v;
  }
  (*user)["pdfExportSettings"] = std::move(current);
  return {};
}

Status set_csv_export_format(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(auto format, ui_value_arg(args, 1, "format"));
  WF_TRY_VOID(check_value(format, records::read_csv_export_format, "format"));
  return edit_csv_settings(state, args, [&](value& record) { record.get_object()["format"] = format; });
}

Status set_csv_export_settings(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(auto settings, ui_value_arg(args, 1, "settings"));
  auto record = records::normalized_csv_export_settings(given_csv_export_settings(std::move(settings)));
  if (!record) return fail("csvExportSettings is invalid: " + record.error());
  if (!record->is_object()) return {};
  WF_TRY(auto* user, ui_user_settings(state, username));
  write_csv_export_settings(*user, std::move(*record));
  return {};
}

Status set_csv_export_cue_list_number(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(auto number, ui_string_arg(args, 1, "cueListNumber"));
  return edit_csv_settings(state, args, [&](value& record) { csv_section(record, "etcEos")["cueListNumber"] = number; });
}

Status set_csv_export_selected_columns(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(auto selected, ui_value_arg(args, 1, "selectedColumns"));
  const array columns = selected.is_array() ? chosen_csv_columns(selected.get_array()) : array();
  return edit_csv_settings(state, args, [&](value& record) { csv_section(record, "standardTable")["selectedColumns"] = columns; });
}

Status set_csv_export_visibility_option(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(auto option, ui_value_arg(args, 1, "visibilityOption"));
  WF_TRY_VOID(check_value(option, records::read_csv_visibility_option, "visibilityOption"));
  return edit_csv_settings(state, args, [&](value& record) {
    const auto* format = helpers::obj_get(record, "format");
    const bool console = format && format->is_string() && format->get_string() == "etcEos";
    csv_section(record, console ? "etcEos" : "standardTable")["visibilityOption"] = option;
  });
}

Status toggle_csv_export_column(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(auto column, ui_value_arg(args, 1, "column"));
  if (!column.is_string() || !is_csv_column(column)) return {};
  return edit_csv_settings(state, args, [&](value& record) {
    auto& table = csv_section(record, "standardTable");
    const auto* stored = table.if_contains("selectedColumns");
    // Unticking removes the column, ticking puts it last; with none ticked, ticking one selects
    // that one alone.
    array list = stored && stored->is_array() ? chosen_csv_columns(stored->get_array()) : array();
    const auto found = std::find(list.begin(), list.end(), column);
    if (found != list.end()) list.erase(found);
    else list.push_back(column);
    table["selectedColumns"] = std::move(list);
  });
}

Status set_cue_category_visibility(value& state, const Arguments& args) {
  WF_TRY(auto username, ui_string_arg(args, 0, "username"));
  WF_TRY(auto category_id, ui_uuid_arg(args, 1, "categoryId"));
  WF_TRY(auto visibility, ui_value_arg(args, 2, "visibility"));
  auto* categories = helpers::obj_get_mut(state, "cueCategories");
  if (categories == nullptr || !categories->is_array() || !find_item_by_id(categories->get_array(), category_id)) {
    return {};
  }
  WF_TRY_VOID(check_value(visibility, records::read_cue_category_visibility, "visibility"));
  WF_TRY(auto* user, ui_user_settings(state, username));
  auto& view = ensure_object_member(*user, "viewSettings", object());
  auto& map = ensure_object_member(view, "cueCategoryVisibility", object());
  map[category_id] = std::move(visibility);
  return {};
}

}  // namespace wrenfold::transforms::show_state_ui
