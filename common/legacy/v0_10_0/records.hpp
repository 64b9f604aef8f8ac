// How the V0_10_0 records are read (V0_10_1 files too). The category reader also serves the
// later generations.
#pragma once

#include "common/legacy/v0_10_0/types.hpp"
#include "common/legacy/v0_9_6/records.hpp"

namespace wrenfold::legacy {

template <>
struct TaggedUnion<v0_10_0::WidgetType> {
  // The size is written out: a name too many does not compile, but one too few leaves an empty
  // name at the end. `collaborationUsers` is the name that the V0_9_5 widgets do not accept.
  static constexpr std::array<std::string_view, 14> names{
      "goButton",        "backButton",           "goButtonPair",    "stopwatch",
      "digitalClock",    "nextPageButton",       "previousPageButton", "pageButtonPair",
      "lastCompleteCue", "lastCompleteCuesList", "nextUpcomingCue", "nextUpcomingCuesList",
      "flaggedCuesList", "collaborationUsers"};
};

template <>
struct EnumNames<v0_10_0::ShowViewMode> {
  // Names match by exact case, so `EditMode` is refused. The error text lists them in this order.
  static constexpr std::array<std::string_view, 3> names{"editMode", "performanceMode", "customizeViewMode"};
};

template <>
struct Record<v0_10_0::UserSettings> {
  // This name appears in error texts, as in "expected struct UserSettings with 8 elements".
  static constexpr std::string_view name = "UserSettings";
  static auto fields() {
    using T = v0_10_0::UserSettings;
    // The order of the table is also the order of the positional form, so a field put in the
    // middle shifts those behind it. The first four are required: `["pdf", 1, [1], [[]]]` reads,
    // and three elements fail with "invalid length 3".
    return field_table(required("currentWindow", &T::current_window), required("zoomLevel", &T::zoom_level),
                       required("tableViewOptions", &T::table_view_options),
                       required("performanceLayout", &T::performance_layout),
                       defaulted("widgetsWindowLayout", &T::widgets_window_layout),
                       defaulted("widgetsWindowState", &T::widgets_window_state),
                       defaulted("visibleCueCategoryIds", &T::visible_cue_category_ids),
                       defaulted("showViewMode", &T::show_view_mode));
  }
};

template <>
struct Record<v0_10_0::CueCategory> {
  static constexpr std::string_view name = "CueCategory";
  static auto fields() {
    using T = v0_10_0::CueCategory;
    // An old `visible` key is skipped as unknown in the object form. By position there is no such
    // slack: the fifth element is `settings`, so a `true` there is an error.
    return field_table(required("id", &T::id), required("fullName", &T::full_name),
                       required("shortHand", &T::short_hand), required("color", &T::color),
                       defaulted("settings", &T::settings, &v0_9_2::default_cue_category_settings),
                       defaulted("defaultCueExtensions", &T::default_cue_extensions));
  }
};

template <>
struct Record<v0_10_0::ShowFile> {
  static constexpr std::string_view name = "ShowFile";
  static auto fields() {
    using T = v0_10_0::ShowFile;
    // `settings` is required and comes last, so the positional form needs all five elements
    // although the three middle ones have defaults. The default user map stands in for an absent
    // key; an empty map is kept and null is an error.
    return field_table(required("cues", &T::cues), defaulted("cueCategories", &T::cue_categories),
                       defaulted("defaultUsername", &T::default_username),
                       defaulted("userSettingsByUsername", &T::user_settings_by_username,
                                     &v0_10_0::default_user_settings_by_username_v0_10_0),
                       required("settings", &T::settings));
  }
};

// Read in many units: compiled once, in this library (compiled_codec.hpp says why).
#define WF_LEGACY_V0_10_0_COMPILED_CODECS(X) X(v0_10_0::PerformanceLayout) X(v0_10_0::ShowFile)
WF_LEGACY_V0_10_0_COMPILED_CODECS(WF_LEGACY_COMPILED_CODEC)

}  // namespace wrenfold::legacy
