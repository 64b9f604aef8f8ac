// The tolerant readers of the V0_12_2 and V0_12_4 user and view settings. A repair of ours: a
// "Collaboration" entry among the window states is dropped when read, as the current view reader
// drops it (common/window_labels/stored_window_states.hpp says why), so a show's window states
// read alike whatever generation its file names; any other unknown window type stays an error.
#include <cmath>

#include "common/legacy/v0_12_4/types.hpp"

#include "common/legacy/v0_12_2/records.hpp"
#include "common/window_labels/stored_window_states.hpp"

namespace wrenfold::legacy {

namespace {

// Returns null both for an absent key and when v is not an object, which is how a non-object ends
// up as all defaults. A key holding null is found, so callers see a pointer to a null value.
const json::value* look_up(const json::value& v, std::string_view key) {
  const auto* object = v.if_object();
  return object != nullptr ? object->if_contains(key) : nullptr;
}

}  // namespace

// Each member keeps its initializer unless its key is found. A found value that cannot be read
// ends the whole read with that error, so the order of the steps decides which of several errors
// is reported.
ReadResult<v0_12_2::ViewSettings> Codec<v0_12_2::ViewSettings>::read(const json::value& v) {
  using namespace v0_12_2;
  ViewSettings view;
  if (const auto* found = look_up(v, "currentWindow")) {
    WF_TRY(view.current_window, read_value<WindowType>(*found));
  }
  if (const auto* found = look_up(v, "zoomLevel")) {
    WF_TRY(view.zoom_level, read_value<double>(*found));
  }
  if (const auto* found = look_up(v, "tableViewOptions")) {
    WF_TRY(view.table_view_options, read_value<TableViewOptions>(*found));
  }
  if (const auto* found = look_up(v, "documentWindowStates")) {
    // kept holds a changed copy when there is something to drop, and otherwise the stored value is
    // read directly. It has to stay alive until read_value below has finished.
    auto kept = without_earlier_collaboration_state(*found);
    WF_TRY(view.document_window_states,
           (read_value<std::map<DocumentWindowType, DocumentWindowState>>(kept ? *kept : *found)));
  }
  // The older single widgets-window geometry becomes the Widgets entry, closed.
  if (view.document_window_states.count(DocumentWindowType::Widgets) == 0) {
    // Consulted only when no Widgets entry was read, so the newer form wins and a malformed older
    // value beside it goes unnoticed. Null counts as no geometry.
    const auto* found = look_up(v, "widgetsWindowState");
    if (found != nullptr && !found->is_null()) {
      WF_TRY(auto state, read_value<v0_9_6::WidgetsWindowState>(*found));
      // For example x 10, y 20, width 400 and height 300 become {10, 20, 400, 300, false}; the
      // older record supplies no open flag here.
      view.document_window_states[DocumentWindowType::Widgets] = {state.x, state.y, state.width, state.height, false};
    }
  }
  if (const auto* found = look_up(v, "cueCategoryVisibility")) {
    WF_TRY(view.cue_category_visibility, (read_value<std::map<std::uint32_t, CueCategoryVisibility>>(*found)));
  }
  if (const auto* found = look_up(v, "showViewMode")) {
    WF_TRY(view.show_view_mode, read_value<ShowViewMode>(*found));
  }
  return view;
}

// Writes all six keys, defaults included. widgetsWindowState is not written, since read has
// already turned it into a Widgets entry.
json::value Codec<v0_12_2::ViewSettings>::write(const v0_12_2::ViewSettings& view) {
  json::object out;
  out["currentWindow"] = write_value(view.current_window);
  out["zoomLevel"] = write_value(view.zoom_level);
  out["tableViewOptions"] = write_value(view.table_view_options);
  out["documentWindowStates"] = write_value(view.document_window_states);
  out["cueCategoryVisibility"] = write_value(view.cue_category_visibility);
  out["showViewMode"] = write_value(view.show_view_mode);
  return out;
}

namespace detail {

ReadResult<CommonUserSettings> read_common_user_settings(const json::value& v) {
  CommonUserSettings user;
  // Once viewSettings is present, even as null, the flat keys beside it are ignored.
  if (const auto* view = look_up(v, "viewSettings")) {
    WF_TRY(user.view_settings, read_value<v0_12_2::ViewSettings>(*view));
  } else {
    // The flat layout of older files: the view keys stand beside the others.
    json::object flat;
    // Gathers the flat keys into one object so that the same view reader handles both layouts.
    // widgetsWindowState must be in the list, or the older window geometry would be lost. Absent
    // keys are left out, not stored as null, so that their defaults apply.
    for (const char* key : {"currentWindow", "zoomLevel", "tableViewOptions", "documentWindowStates",
                            "widgetsWindowState", "cueCategoryVisibility", "showViewMode"}) {
      if (const auto* found = look_up(v, key)) flat[key] = *found;
    }
    WF_TRY(user.view_settings, read_value<v0_12_2::ViewSettings>(json::value(std::move(flat))));
  }
  if (const auto* found = look_up(v, "performanceLayout")) {
    WF_TRY(user.performance_layout, read_value<v0_11_0::PerformanceLayout>(*found));
  } else {
    // A user without a stored layout gets the built-in widgets, the same set default_users_with
    // gives.
    user.performance_layout.widgets = v0_11_0::default_widgets_v0_12();
  }
  if (const auto* found = look_up(v, "widgetsWindowLayout")) {
    WF_TRY(user.widgets_window_layout, read_value<v0_11_0::PerformanceLayout>(*found));
  }
  // Only located here, because its type depends on the generation;
  // Codec<UserSettingsOf<Pdf>>::read decodes it.
  user.pdf_export_settings = look_up(v, "pdfExportSettings");
  if (const auto* found = look_up(v, "csvExportSettings")) {
    WF_TRY(user.csv_export_settings, read_value<v0_12_1::CsvExportSettings>(*found));
  }
  // Only a JSON true counts: 1, "true" and null all give false, without an error.
  auto is_true = [&](const char* key) {
    const auto* found = look_up(v, key);
    return found != nullptr && found->is_bool() && found->get_bool();
  };
  user.disable_horizontal_snapping = is_true("disableHorizontalSnapping");
  user.disable_vertical_snapping = is_true("disableVerticalSnapping");
  if (const auto* found = look_up(v, "performanceCueFollowMode")) {
    // No WF_TRY here on purpose of tolerance: an unreadable mode is dropped and alwaysFollow
    // stays.
    auto mode = read_value<v0_9_4::PerformanceCueFollowMode>(*found);
    if (mode) user.performance_cue_follow_mode = *mode;
  }
  // A value that is not a number is ignored and leaves 0.0. Numbers are limited to the range 0 to
  // 1, so 1.7 becomes 1.0 and -0.2 becomes 0.0. The finite check comes first because clamp would
  // pass NaN through and turn infinity into 1.0; both become 0.0 instead.
  if (const auto* found = look_up(v, "performanceCueJumpPosition"); found != nullptr && found->is_number()) {
    const double position = found->to_number<double>();
    user.performance_cue_jump_position = std::isfinite(position) ? std::clamp(position, 0.0, 1.0) : 0.0;
  }
  return user;
}

// Always writes the nested viewSettings layout, so a user read from the flat layout is stored in
// the newer one. The caller encodes the PDF settings, whose type is not known here.
json::object write_common_user_settings(const CommonUserSettings& user, json::value pdf_export_settings) {
  json::object out;
  out["viewSettings"] = write_value(user.view_settings);
  out["performanceLayout"] = write_value(user.performance_layout);
  out["widgetsWindowLayout"] = write_value(user.widgets_window_layout);
  out["pdfExportSettings"] = std::move(pdf_export_settings);
  out["csvExportSettings"] = write_value(user.csv_export_settings);
  out["disableHorizontalSnapping"] = user.disable_horizontal_snapping;
  out["disableVerticalSnapping"] = user.disable_vertical_snapping;
  out["performanceCueFollowMode"] = write_value(user.performance_cue_follow_mode);
  out["performanceCueJumpPosition"] = user.performance_cue_jump_position;
  return out;
}

}  // namespace detail
}  // namespace wrenfold::legacy

namespace wrenfold::legacy::v0_12_2 {

v0_12_0::PdfExportSettings default_pdf_export_settings() {
  return {v0_12_0::PrintCueOptions::seperatePageOdd, true, true};
}

// The body is visible only in this file, so each user type it serves must be instantiated here.
template <class User>
std::map<std::string, User> default_users_with(decltype(User::pdf_export_settings) pdf) {
  User user;
  user.performance_layout.widgets = v0_11_0::default_widgets_v0_12();
  user.widgets_window_layout.widgets = v0_11_0::default_widgets_v0_12();
  user.pdf_export_settings = pdf;
  for (std::uint32_t id = 1; id <= 4; ++id) user.view_settings.cue_category_visibility[id] = CueCategoryVisibility::visible;
  return {{v0_10_0::kDefaultUsername, user}};
}

std::map<std::string, UserSettings> default_user_settings_by_username() {
  return default_users_with<UserSettings>(default_pdf_export_settings());
}

// V0_12_4's defaults.cpp calls this instance and would not link without it. UserSettings needs no
// such line, as the call above instantiates it.
template std::map<std::string, v0_12_4::UserSettings> default_users_with<v0_12_4::UserSettings>(v0_12_4::PdfExportSettings);

}  // namespace wrenfold::legacy::v0_12_2

