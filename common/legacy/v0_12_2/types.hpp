// Schemas V0_12_2 and V0_12_4: per-user view settings nested under viewSettings with one stored
// geometry per document window kind; the follow settings move from the show to each user;
// shows can switch warning kinds off.
#pragma once

#include "common/legacy/v0_12_1/types.hpp"

namespace wrenfold::legacy::v0_12_2 {

using v0_10_0::ShowViewMode;
using v0_10_2::NetworkDestination;
using v0_10_2::TimerDefinition;
using v0_11_0::CueCategoryVisibility;
using v0_11_0::PerformanceLayout;
using v0_12_0::WarningType;
using v0_7_1::WindowType;
using v0_9_4::PerformanceCueFollowMode;

enum class DocumentWindowType { Pdf, Widgets, OscLog, OutgoingOscLog };

struct DocumentWindowState {
  std::int32_t x{};
  std::int32_t y{};
  std::uint32_t width{};
  std::uint32_t height{};
  bool is_open{};
  bool operator==(const DocumentWindowState&) const = default;
};

struct TableViewOptions {
  double zoom_level = 1.0;
  std::map<std::string, std::uint32_t> column_widths;
  bool operator==(const TableViewOptions&) const = default;
};

struct ViewSettings {
  WindowType current_window = WindowType::pdf;
  double zoom_level = 1.0;
  TableViewOptions table_view_options;
  std::map<DocumentWindowType, DocumentWindowState> document_window_states;
  std::map<std::uint32_t, CueCategoryVisibility> cue_category_visibility;
  ShowViewMode show_view_mode = ShowViewMode::editMode;
  bool operator==(const ViewSettings&) const = default;
};

// The per-user settings of V0_12_2 (`Pdf` the V0_12_0 export settings) and V0_12_4.
template <class Pdf>
struct UserSettingsOf {
  ViewSettings view_settings;
  PerformanceLayout performance_layout;
  PerformanceLayout widgets_window_layout;
  Pdf pdf_export_settings;
  v0_12_1::CsvExportSettings csv_export_settings;
  bool disable_horizontal_snapping = false;
  bool disable_vertical_snapping = false;
  PerformanceCueFollowMode performance_cue_follow_mode = PerformanceCueFollowMode::alwaysFollow;
  double performance_cue_jump_position = 0.0;
  bool operator==(const UserSettingsOf&) const = default;
};
using UserSettings = UserSettingsOf<v0_12_0::PdfExportSettings>;

struct ShowFileSettings {
  double cue_scale{};
  double cue_destination_scale{};
  bool independant_numbers_for_cue_categories{};
  std::vector<NetworkDestination> network_destinations;
  std::vector<TimerDefinition> timers;
  std::vector<WarningType> disabled_warning_types;
  bool operator==(const ShowFileSettings&) const = default;
};

template <class User>
struct ShowFileOf {
  std::vector<v0_12_0::CueState> cues;
  std::vector<v0_10_2::CueCategory> cue_categories;
  std::optional<std::string> default_username;
  std::map<std::string, User> user_settings_by_username;
  ShowFileSettings settings;
  bool operator==(const ShowFileOf&) const = default;
};
using ShowFile = ShowFileOf<UserSettings>;

// The defaults a user without stored members gets (the PDF export default is per generation).
v0_12_0::PdfExportSettings default_pdf_export_settings();
// One "__default__" user seeing the four built-in categories (ids 1 to 4).
std::map<std::string, UserSettings> default_user_settings_by_username();
// The same map for a generation's own user settings, with its PDF export default.
template <class User>
std::map<std::string, User> default_users_with(decltype(User::pdf_export_settings) pdf);

}  // namespace wrenfold::legacy::v0_12_2
