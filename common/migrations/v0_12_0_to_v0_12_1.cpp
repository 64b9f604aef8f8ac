#include "common/migrations/v0_12_0_to_v0_12_1.hpp"

#include "common/migrations/show_conversion.hpp"
#include "common/migrations/v0_12_1_to_v0_12_2.hpp"

namespace wrenfold::migrations {

using namespace legacy;

v0_12_1::ShowFileSettings migrate_settings_v0_12_0_to_v0_12_1(v0_10_2::ShowFileSettings settings) {
  v0_12_1::ShowFileSettings out;
  out.cue_scale = settings.cue_scale;
  out.cue_destination_scale = settings.cue_destination_scale;
  out.independant_numbers_for_cue_categories = settings.independant_numbers_for_cue_categories;
  out.performance_cue_follow_mode = settings.performance_cue_follow_mode;
  out.performance_cue_jump_position = 0.0;
  out.network_destinations = std::move(settings.network_destinations);
  out.timers = std::move(settings.timers);
  return out;
}

v0_12_1::ShowFile migrate_v0_12_0_to_v0_12_1(v0_12_0::ShowFile show) {
  return convert_show<v0_12_1::ShowFile>(std::move(show), Unchanged{}, &v0_12_1::user_from_v0_12_0,
                                         &migrate_settings_v0_12_0_to_v0_12_1);
}

CurrentShow carry_forward(v0_12_0::ShowFile show) { return carry_forward(migrate_v0_12_0_to_v0_12_1(std::move(show))); }

}  // namespace wrenfold::migrations
