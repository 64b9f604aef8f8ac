// A cue's extension map rebuilt in the form of the next generation, for the migration steps
// V0_7_5 to V0_8_3, V0_9_2 to V0_9_3 and V0_9_3 to V0_9_4. Keys stay as they are (nothing here
// compares a key with the kind stored under it); each extension is converted by its kind, and
// the kinds a row does not name are carried over unchanged.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "common/legacy/v0_9_4/types.hpp"

namespace wrenfold::migrations {

// The one timer the V0_9_3 step gives every show; older stopwatches and timer extensions name it.
inline constexpr std::uint32_t kDefaultTimerId = 0;

// A flag gains a note that is none.
std::map<std::string, legacy::v0_8_3::CueExtensionData> migrate_cue_extension_map_v0_7_5_to_v0_8_3(
    std::map<std::string, legacy::v0_7_1::CueExtensionData> extensions);
// Every timer names timer 0, the one timer the same step gives the show.
std::map<std::string, legacy::v0_9_3::CueExtensionData> migrate_cue_extension_map_v0_9_2_to_v0_9_3(
    std::map<std::string, legacy::v0_8_3::CueExtensionData> extensions);
// A timer's display time widens to a signed 64-bit number (the same value, never negative).
std::map<std::string, legacy::v0_9_4::CueExtensionData> migrate_cue_extension_map_v0_9_3_to_v0_9_4(
    std::map<std::string, legacy::v0_9_3::CueExtensionData> extensions);

}  // namespace wrenfold::migrations
