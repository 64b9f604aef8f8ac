// How the V0_12_2 records are read and written. The per-user and view settings are read
// tolerantly: keys are looked up in a fixed order, every absent key has a default, a few keys
// fall back instead of failing, and a value that is not an object reads as all defaults.
#pragma once

#include "common/legacy/v0_12_1/records.hpp"
#include "common/legacy/v0_12_2/types.hpp"

namespace wrenfold::legacy {

template <>
struct EnumNames<v0_12_2::DocumentWindowType> {
  // The names stand in enumerator order, so a new window type needs its name at the same position
  // in both lists.
  static constexpr std::array<std::string_view, 4> names{"Pdf", "Widgets", "OscLog", "OutgoingOscLog"};
};

template <>
struct Record<v0_12_2::DocumentWindowState> {
  static constexpr std::string_view name = "DocumentWindowState";
  static auto fields() {
    using T = v0_12_2::DocumentWindowState;
    // All five keys are required, so one incomplete window state fails the read of the settings
    // that hold it. The order here is also the order of elements when a record is stored as an
    // array.
    return field_table(required("x", &T::x), required("y", &T::y), required("width", &T::width),
                       required("height", &T::height), required("isOpen", &T::is_open));
  }
};

template <>
struct Record<v0_12_2::TableViewOptions> {
  static constexpr std::string_view name = "TableViewOptions";
  static auto fields() {
    using T = v0_12_2::TableViewOptions;
    // An object without zoomLevel is an error even though the member has a default of 1.0; that
    // default serves when tableViewOptions as a whole is absent. columnWidths may be left out.
    return field_table(required("zoomLevel", &T::zoom_level), defaulted("columnWidths", &T::column_widths));
  }
};

template <>
struct Codec<v0_12_2::ViewSettings> {
  // Written by hand instead of as a field table, because the Widgets window state can come from
  // either of two keys.
  static ReadResult<v0_12_2::ViewSettings> read(const json::value& v);
  static json::value write(const v0_12_2::ViewSettings& view);
};

// The generation's reader and default of `pdfExportSettings`.
template <class Pdf>
Pdf default_pdf_export_settings_for();
// The template above is declared without a body, so each PDF settings type used in UserSettingsOf
// needs its own specialization; without one the program does not link.
template <>
inline v0_12_0::PdfExportSettings default_pdf_export_settings_for<v0_12_0::PdfExportSettings>() {
  return v0_12_2::default_pdf_export_settings();
}

namespace detail {
// The tolerant user-settings steps that do not depend on the generation's PDF settings.
struct CommonUserSettings {
  v0_12_2::ViewSettings view_settings;
  v0_11_0::PerformanceLayout performance_layout;
  v0_11_0::PerformanceLayout widgets_window_layout;
  // Not owned: it points into the JSON value being read and must be used while that value lives.
  // The write path leaves it null and passes the encoded PDF settings separately.
  const json::value* pdf_export_settings = nullptr;  // the stored value, when present
  v0_12_1::CsvExportSettings csv_export_settings;
  bool disable_horizontal_snapping = false;
  bool disable_vertical_snapping = false;
  v0_9_4::PerformanceCueFollowMode performance_cue_follow_mode = v0_9_4::PerformanceCueFollowMode::alwaysFollow;
  double performance_cue_jump_position = 0.0;
};
ReadResult<CommonUserSettings> read_common_user_settings(const json::value& v);
json::object write_common_user_settings(const CommonUserSettings& user, json::value pdf_export_settings);
}  // namespace detail

// Serves every generation that differs just in its PDF settings type. The common steps live in
// compiled functions, and only the PDF member is handled here, where its type is known.
template <class Pdf>
struct Codec<v0_12_2::UserSettingsOf<Pdf>> {
  using T = v0_12_2::UserSettingsOf<Pdf>;
  static ReadResult<T> read(const json::value& v) {
    // The common keys are read first, so when both they and the PDF settings are bad, the error
    // reported is that of the common keys.
    WF_TRY(detail::CommonUserSettings common, detail::read_common_user_settings(v));
    T user;
    user.view_settings = std::move(common.view_settings);
    user.performance_layout = std::move(common.performance_layout);
    user.widgets_window_layout = std::move(common.widgets_window_layout);
    // The default applies only when the key is absent. A stored null gives a non-null pointer to a
    // null value, which goes to the PDF reader like any other value.
    if (common.pdf_export_settings != nullptr) {
      WF_TRY(user.pdf_export_settings, read_value<Pdf>(*common.pdf_export_settings));
    } else {
      user.pdf_export_settings = default_pdf_export_settings_for<Pdf>();
    }
    user.csv_export_settings = std::move(common.csv_export_settings);
    user.disable_horizontal_snapping = common.disable_horizontal_snapping;
    user.disable_vertical_snapping = common.disable_vertical_snapping;
    user.performance_cue_follow_mode = common.performance_cue_follow_mode;
    user.performance_cue_jump_position = common.performance_cue_jump_position;
    return user;
  }
  // Copies the members into the common form and encodes the PDF settings apart. A member added to
  // UserSettingsOf has to be carried over here and in read, or it is silently lost.
  static json::value write(const T& user) {
    detail::CommonUserSettings common;
    common.view_settings = user.view_settings;
    common.performance_layout = user.performance_layout;
    common.widgets_window_layout = user.widgets_window_layout;
    common.csv_export_settings = user.csv_export_settings;
    common.disable_horizontal_snapping = user.disable_horizontal_snapping;
    common.disable_vertical_snapping = user.disable_vertical_snapping;
    common.performance_cue_follow_mode = user.performance_cue_follow_mode;
    common.performance_cue_jump_position = user.performance_cue_jump_position;
    return detail::write_common_user_settings(common, write_value(user.pdf_export_settings));
  }
};

template <>
struct Record<v0_12_2::ShowFileSettings> {
  static constexpr std::string_view name = "ShowFileSettings";
  static auto fields() {
    using T = v0_12_2::ShowFileSettings;
    // disabledWarningTypes is last and defaulted, so an array of five elements still reads, with
    // no warning types disabled. A key that is present but null is not treated as absent and
    // fails.
    return field_table(
        required("cueScale", &T::cue_scale), required("cueDestinationScale", &T::cue_destination_scale),
        required("independantNumbersForCueCategories", &T::independant_numbers_for_cue_categories),
        required("networkDestinations", &T::network_destinations), required("timers", &T::timers),
        defaulted("disabledWarningTypes", &T::disabled_warning_types));
  }
};

template <>
inline std::map<std::string, v0_12_2::UserSettings> default_users_for<v0_12_2::UserSettings>() {
  return v0_12_2::default_user_settings_by_username();
}

template <class User>
struct Record<v0_12_2::ShowFileOf<User>> {
  static constexpr std::string_view name = "ShowFile";
  static auto fields() {
    using T = v0_12_2::ShowFileOf<User>;
    // When userSettingsByUsername is absent, the function given here builds the map, so the show
    // gets this generation's "__default__" user instead of an empty map. cues and settings have no
    // fallback.
    return field_table(required("cues", &T::cues), defaulted("cueCategories", &T::cue_categories),
                       defaulted("defaultUsername", &T::default_username),
                       defaulted("userSettingsByUsername", &T::user_settings_by_username, &default_users_for<User>),
                       required("settings", &T::settings));
  }
};

// Read in many units: compiled once, in this library (compiled_codec.hpp says why).
#define WF_LEGACY_V0_12_2_COMPILED_CODECS(X) X(v0_12_2::ShowFile)
WF_LEGACY_V0_12_2_COMPILED_CODECS(WF_LEGACY_COMPILED_CODEC)

}  // namespace wrenfold::legacy
