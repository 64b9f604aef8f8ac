// The step from V0_12_1 to V0_12_2: each user's view state moves under `viewSettings` (the
// widgets-window geometry becoming the closed Widgets window state), the follow mode and jump
// position move from the show to every user, and the show settings gain the disabled warning
// kinds (none).
//
// The follow mode and jump position were the show's until V0_12_1 and are each user's from
// V0_12_2. Dropping the show's values and giving every user "alwaysFollow" and 0.0 would lose
// the choice stored in the file at its first opening (a show run page by page would open
// following every cue, with nothing to tell the user); each user starts from the show's values
// instead, the jump position kept within 0 to 1 as the V0_12_2 reader keeps it.
#pragma once

#include "common/legacy/v0_12_2/records.hpp"
#include "common/migrations/later_steps.hpp"

namespace wrenfold::migrations {

// `follow_mode` and `jump_position` are the show's, which each user keeps as its own.
legacy::v0_12_2::UserSettings migrate_user_v0_12_1_to_v0_12_2(legacy::v0_12_1::UserSettings user,
                                                               legacy::v0_9_4::PerformanceCueFollowMode follow_mode,
                                                               double jump_position);

legacy::v0_12_2::ShowFile migrate_v0_12_1_to_v0_12_2(legacy::v0_12_1::ShowFile show);

CurrentShow carry_forward(legacy::v0_12_1::ShowFile show);

}  // namespace wrenfold::migrations
