/*
 * Adds the jump position to the show settings and converts each user, leaving the cues as they
 * are. carry_forward passes the result to the V0_12_1 overload.
 */
#include "common/migrations/v0_12_0_to_v0_12_1.hpp"

#include "common/migrations/show_conversion.hpp"
#include "common/migrations/v0_12_1_to_v0_12_2.hpp"

namespace wrenfold::migrations {

using namespace legacy;

v0_12_1::ShowFileSettings migrate_settings_v0_12_0_to_v0_12_1(v0_10_2::ShowFileSettings settings) {
  // The follow mode is copied separately below, since the later V0_12_2 settings use the same
  // shared move without having that member.
  auto out = move_shared_settings<v0_12_1::ShowFileSettings>(settings);
  out.performance_cue_follow_mode = settings.performance_cue_follow_mode;
  out.performance_cue_jump_position = 0.0;
  return out;
}

v0_12_1::ShowFile migrate_v0_12_0_to_v0_12_1(v0_12_0::ShowFile show) {
  return convert_show<v0_12_1::ShowFile>(std::move(show), Unchanged{}, &v0_12_1::user_from_v0_12_0,
                                         &migrate_settings_v0_12_0_to_v0_12_1);
}

CurrentShow carry_forward(v0_12_0::ShowFile show) { return carry_forward(migrate_v0_12_0_to_v0_12_1(std::move(show))); }

}  // namespace wrenfold::migrations
