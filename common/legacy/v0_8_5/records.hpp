// How the V0_8_5 records are read.
#pragma once

#include "common/legacy/v0_8_3/records.hpp"
#include "common/legacy/v0_8_5/types.hpp"

namespace wrenfold::legacy {

// Open in the layout type, so that other widget layouts can reuse the table; error texts say
// UserSettings for each of them.
template <class Layout>
struct Record<v0_8_5::UserSettingsOf<Layout>> {
  static constexpr std::string_view name = "UserSettings";
  static auto fields() {
    using T = v0_8_5::UserSettingsOf<Layout>;
    return field_table(required("currentWindow", &T::current_window), required("zoomLevel", &T::zoom_level),
                       required("tableViewOptions", &T::table_view_options),
                       required("performanceLayout", &T::performance_layout));
  }
};

template <>
struct Record<v0_8_5::ShowFileSettings> {
  static constexpr std::string_view name = "ShowFileSettings";
  static auto fields() {
    using T = v0_8_5::ShowFileSettings;
    // The two scales keep indexes 0 and 1 from V0_8_3 and the added settings follow, so an old
    // array [1, 1] fails with length 2. The destination keys may be missing, but the array form
    // needs null for each.
    return field_table(
        required("cueScale", &T::cue_scale), required("cueDestinationScale", &T::cue_destination_scale),
        required("independantNumbersForCueCategories", &T::independant_numbers_for_cue_categories),
        required("scrollOnGoNextCue", &T::scroll_on_go_next_cue),
        optional("destinationIpAddress", &T::destination_ip_address),
        optional("destinationPort", &T::destination_port));
  }
};

template <class Cue, class Category, class User, class Settings>
struct Record<v0_8_5::ShowFileOf<Cue, Category, User, Settings>> {
  static constexpr std::string_view name = "ShowFile";
  static auto fields() {
    using T = v0_8_5::ShowFileOf<Cue, Category, User, Settings>;
    // userSettings takes index 2, which held the optional window in V0_8_3. Being required, it can
    // be neither left out nor null.
    return field_table(required("cues", &T::cues), defaulted("cueCategories", &T::cue_categories),
                       required("userSettings", &T::user_settings), required("settings", &T::settings));
  }
};

// Read in many units: compiled once, in this library (compiled_codec.hpp says why).
#define WF_LEGACY_V0_8_5_COMPILED_CODECS(X) X(v0_8_5::ShowFile)
// This stays last because ShowFile is read through the tables above, which must be declared before
// they are instantiated.
WF_LEGACY_V0_8_5_COMPILED_CODECS(WF_LEGACY_COMPILED_CODEC)

}  // namespace wrenfold::legacy
