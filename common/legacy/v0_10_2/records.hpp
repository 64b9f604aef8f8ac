// How the V0_10_2 records are read and written.
#pragma once

#include "common/legacy/v0_10_0/records.hpp"
#include "common/legacy/v0_10_2/types.hpp"

namespace wrenfold::legacy {

// The order of the rows is part of the format: a cue may also be written as an array, and then
// element 0 is the id and element 8 the extensions. Moving a row would change how such arrays
// read.
template <class Entry>
struct Record<v0_10_2::CueStateOf<Entry>> {
  static constexpr std::string_view name = "CueState";
  static auto fields() {
    using T = v0_10_2::CueStateOf<Entry>;
    return field_table(required("id", &T::id), required("cueNumber", &T::cue_number),
                       required("cueCategory", &T::cue_category), optional("cueNotes", &T::cue_notes),
                       optional("pagePosition", &T::page_position), optional("pagePosition2", &T::page_position2),
                       required("cuePosition", &T::cue_position), required("cueDescription", &T::cue_description),
                       defaulted("cueExtensions", &T::cue_extensions));
  }
};

// The per-user map a root without `userSettingsByUsername` gets, per generation of user settings.
template <class User>
std::map<std::string, User> default_users_for();
// The general template has no body, so a new user settings type needs its own specialization,
// declared before the ShowFile record is first used with it.
template <>
inline std::map<std::string, v0_10_2::UserSettings> default_users_for<v0_10_2::UserSettings>() {
  return v0_10_2::default_user_settings_by_username();
}

template <class Cue, class User, class Settings>
struct Record<v0_10_2::ShowFileOf<Cue, User, Settings>> {
  static constexpr std::string_view name = "ShowFile";
  static auto fields() {
    using T = v0_10_2::ShowFileOf<Cue, User, Settings>;
    // The default is passed as a function rather than as a finished map, and the User type alone
    // picks which generation's map it builds.
    return field_table(required("cues", &T::cues), defaulted("cueCategories", &T::cue_categories),
                       defaulted("defaultUsername", &T::default_username),
                       defaulted("userSettingsByUsername", &T::user_settings_by_username, &default_users_for<User>),
                       required("settings", &T::settings));
  }
};

// Read in many units: compiled once, in this library (compiled_codec.hpp says why).
#define WF_LEGACY_V0_10_2_COMPILED_CODECS(X) X(v0_10_2::CueExtensionData) X(v0_10_2::CueState) \
  X(v0_10_2::ShowFile)
// Applying the list through a macro parameter keeps the type names in one place, whatever is to be
// done with each of them.
WF_LEGACY_V0_10_2_COMPILED_CODECS(WF_LEGACY_COMPILED_CODEC)

}  // namespace wrenfold::legacy
