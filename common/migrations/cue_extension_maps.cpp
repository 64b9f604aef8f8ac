/*
 * Each function hands `convert_extension_map` one lambda for the single kind whose record changes.
 * The lambda's parameter type does the choosing: an extension of that kind goes through the
 * lambda, and the other kinds fall to `Unchanged`.
 */
#include "common/migrations/cue_extension_maps.hpp"

#include "common/migrations/convert.hpp"

namespace wrenfold::migrations {

using namespace legacy;

std::map<std::string, v0_8_3::CueExtensionData> migrate_cue_extension_map_v0_7_5_to_v0_8_3(
    std::map<std::string, v0_7_1::CueExtensionData> extensions) {
  return convert_extension_map<v0_8_3::CueExtensionData>(std::move(extensions), [](v0_7_1::FlagExtensionData flag) {
    return v0_8_3::FlagExtensionData{flag.flagged, std::nullopt};
  });
}

std::map<std::string, v0_9_3::CueExtensionData> migrate_cue_extension_map_v0_9_2_to_v0_9_3(
    std::map<std::string, v0_8_3::CueExtensionData> extensions) {
  // The identifier written here has to be that of the timer the show receives in the same step, or
  // the extension would name no timer.
  return convert_extension_map<v0_9_3::CueExtensionData>(std::move(extensions), [](v0_7_1::TimerExtensionData timer) {
    return v0_9_3::TimerExtensionData{timer.command, timer.display_time, kDefaultTimerId};
  });
}

std::map<std::string, v0_9_4::CueExtensionData> migrate_cue_extension_map_v0_9_3_to_v0_9_4(
    std::map<std::string, v0_9_3::CueExtensionData> extensions) {
  return convert_extension_map<v0_9_4::CueExtensionData>(std::move(extensions), [](v0_9_3::TimerExtensionData timer) {
    v0_9_4::TimerExtensionData out;
    out.command = timer.command;
    // Without a display time the new record keeps its initial value.
    if (timer.display_time) out.display_time = *timer.display_time;
    out.timer_id = timer.timer_id;
    return out;
  });
}

}  // namespace wrenfold::migrations
