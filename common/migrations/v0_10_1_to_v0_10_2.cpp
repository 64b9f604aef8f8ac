#include "common/migrations/convert.hpp"
#include "common/migrations/early_steps.hpp"

namespace wrenfold::migrations {

using namespace legacy;

namespace {

v0_10_2::CueState convert_cue_to_v0_10_2(v0_9_6::CueState cue) {
  v0_10_2::CueState out;
  move_shared_cue_members(cue, out);
  out.page_position = cue.page_position;
  out.page_position2 = cue.page_position2;
  out.cue_extensions = convert_extension_map<v0_10_2::CueExtensionData>(
      std::move(cue.cue_extensions), [](v0_7_1::ClockExtensionData clock) {
        v0_10_2::ClockExtensionData wide;
        if (clock.display_time) wide.display_time = *clock.display_time;
        return wide;
      });
  return out;
}

v0_10_2::ShowFileSettings convert_settings(v0_9_6::ShowFileSettings settings) {
  v0_10_2::ShowFileSettings out;
  out.cue_scale = settings.cue_scale;
  out.cue_destination_scale = settings.cue_destination_scale;
  out.independant_numbers_for_cue_categories = settings.independant_numbers_for_cue_categories;
  out.performance_cue_follow_mode = settings.performance_cue_follow_mode;
  out.network_destinations = std::move(settings.network_destinations);
  // Start values widen to 64 bits.
  out.timers = convert_list<v0_10_2::TimerDefinition>(std::move(settings.timers), [](v0_9_4::TimerDefinition timer) {
    return v0_10_2::TimerDefinition{timer.id,        std::move(timer.name), std::move(timer.color),
                                    timer.direction, timer.starting_at,     timer.allow_negative};
  });
  return out;
}

}  // namespace

// Both generations hold their layouts as the same widget records, so every layout carries over
// as it is (a JSON round trip between them could never fail and fall back to the default).
v0_10_2::ShowFile migrate_v0_10_1_to_v0_10_2(v0_10_0::ShowFile show) {
  static_assert(std::is_same_v<v0_10_2::UserSettings, v0_10_0::UserSettings>);
  v0_10_2::ShowFile out;
  out.cues = convert_list<v0_10_2::CueState>(std::move(show.cues), convert_cue_to_v0_10_2);
  out.cue_categories = std::move(show.cue_categories);
  out.default_username = std::move(show.default_username);
  out.user_settings_by_username = std::move(show.user_settings_by_username);
  out.settings = convert_settings(std::move(show.settings));
  return out;
}

}  // namespace wrenfold::migrations
