// How the V0_11_0 records are read and written.
#pragma once

#include "common/legacy/v0_10_3/records.hpp"
#include "common/legacy/v0_11_0/types.hpp"

namespace wrenfold::legacy {

// Names and variant alternatives are matched by position: "stopwatch" at index 3 stands for the
// fourth alternative. A new kind goes in at the same place in both lists.
template <>
struct TaggedUnion<v0_11_0::WidgetType> {
  static constexpr std::array<std::string_view, 15> names{
      "goButton",        "backButton",           "goButtonPair",    "stopwatch",
      "digitalClock",    "nextPageButton",       "previousPageButton", "pageButtonPair",
      "lastCompleteCue", "lastCompleteCuesList", "nextUpcomingCue", "nextUpcomingCuesList",
      "flaggedCuesList", "collaborationUsers",   "timerList"};
};

// Matched by position as well, so this order has to follow the enumerators.
template <>
struct EnumNames<v0_11_0::CueCategoryVisibility> {
  static constexpr std::array<std::string_view, 3> names{"visible", "hidden", "skipped"};
};

// The first four members must be present and the last four may be left out, which also lets an
// array of four elements read. A default covers an absent key only: null for widgetsWindowLayout
// is still an error.
template <>
struct Record<v0_11_0::UserSettings> {
  static constexpr std::string_view name = "UserSettings";
  static auto fields() {
    using T = v0_11_0::UserSettings;
    return field_table(required("currentWindow", &T::current_window), required("zoomLevel", &T::zoom_level),
                       required("tableViewOptions", &T::table_view_options),
                       required("performanceLayout", &T::performance_layout),
                       defaulted("widgetsWindowLayout", &T::widgets_window_layout),
                       defaulted("widgetsWindowState", &T::widgets_window_state),
                       defaulted("cueCategoryVisibility", &T::cue_category_visibility),
                       defaulted("showViewMode", &T::show_view_mode));
  }
};

// This generation has its own map because its users hold a visibility per category instead of a
// list of visible ids.
template <>
inline std::map<std::string, v0_11_0::UserSettings> default_users_for<v0_11_0::UserSettings>() {
  return v0_11_0::default_user_settings_by_username();
}

// Read in many units: compiled once, in this library (compiled_codec.hpp says why).
#define WF_LEGACY_V0_11_0_COMPILED_CODECS(X) X(v0_11_0::PerformanceLayout) X(v0_11_0::ShowFile)
// Each type listed here is instantiated in compiled_codecs.cpp, and an added one needs its line
// there too.
WF_LEGACY_V0_11_0_COMPILED_CODECS(WF_LEGACY_COMPILED_CODEC)

}  // namespace wrenfold::legacy
