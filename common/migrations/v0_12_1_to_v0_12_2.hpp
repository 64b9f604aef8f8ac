// The step from V0_12_1 to V0_12_2: each user's view state moves under `viewSettings` (the
// widgets-window geometry becoming the closed Widgets window state), the follow mode and jump
// position move from the show to every user, and the show settings gain the disabled warning
// kinds (none).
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
