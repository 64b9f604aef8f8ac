// The show document of schema V0_10_2: the clock extension with a 64-bit time and the extension
// union built on it, timer definitions whose start value is 64-bit, the show-wide settings that
// hold them, and the cue and show records that the generations up to V0_12_1 share in shape.
#pragma once

#include "common/legacy/v0_10_0/types.hpp"

namespace wrenfold::legacy::v0_10_2 {

using v0_10_0::CueCategory;
using v0_10_0::PerformanceLayout;
using v0_10_0::ShowViewMode;
using v0_10_0::UserSettings;
using v0_10_0::WidgetInstance;
using v0_10_0::WidgetType;
using v0_7_1::PagePoint;
using v0_8_3::FlagExtensionData;
using v0_9_4::PerformanceCueFollowMode;
using v0_9_4::TimerDirection;
using v0_9_4::TimerExtensionData;
using v0_9_6::NetworkDestination;
using v0_9_6::OscExtensionData;

using ClockExtensionData = v0_7_1::ClockExtensionDataOf<std::int64_t>;

using CueExtensionData =
    v0_7_1::CueExtensionOf<FlagExtensionData, TimerExtensionData, OscExtensionData, ClockExtensionData>;

using TimerDefinition = v0_9_4::TimerDefinitionOf<std::int64_t>;

using ShowFileSettings = v0_9_6::ShowFileSettingsOf<TimerDefinition>;

// A cue of V0_10_2 (`Entry` one extension per key) and of V0_10_3 and V0_11_0 (a list per key).
template <class Entry>
struct CueStateOf {
  std::uint32_t id{};
  std::string cue_number;
  std::uint32_t cue_category{};
  std::optional<std::string> cue_notes;
  std::optional<PagePoint> page_position;   // the destination mark
  std::optional<PagePoint> page_position2;  // the second point of the same mark
  PagePoint cue_position;
  std::string cue_description;
  std::map<std::string, Entry> cue_extensions;
  bool operator==(const CueStateOf&) const = default;
};
using CueState = CueStateOf<CueExtensionData>;

// The show root of V0_10_2 to V0_12_1: the five members keep their keys, only their types change.
template <class Cue, class User, class Settings>
struct ShowFileOf {
  std::vector<Cue> cues;
  std::vector<CueCategory> cue_categories;
  std::optional<std::string> default_username;
  std::map<std::string, User> user_settings_by_username;
  Settings settings;
  bool operator==(const ShowFileOf&) const = default;
};
using ShowFile = ShowFileOf<CueState, UserSettings, ShowFileSettings>;

// The four built-in categories with the numeric ids 1 to 4: Lighting, Sound, Audio Visual and
// Stage Management, each starting new cues with a flag.
std::vector<CueCategory> get_default_cue_categories();

// One "__default__" user seeing the four built-in categories, with the default performance
// layout and an empty widgets-window layout (V0_10_2 and V0_10_3).
std::map<std::string, UserSettings> default_user_settings_by_username();

}  // namespace wrenfold::legacy::v0_10_2
