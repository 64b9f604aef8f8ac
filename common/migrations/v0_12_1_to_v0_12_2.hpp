// The step from V0_12_1 to V0_12_2: each user's view state moves under `viewSettings` (the
// widgets-window geometry becoming the closed Widgets window state), the show's follow mode and
// jump position are dropped, every user starting on "alwaysFollow" at 0.0, and the show settings
// gain the disabled warning kinds (none).
#pragma once

#include "common/legacy/v0_12_2/records.hpp"
#include "common/migrations/later_steps.hpp"

namespace wrenfold::migrations {

legacy::v0_12_2::UserSettings migrate_user_v0_12_1_to_v0_12_2(legacy::v0_12_1::UserSettings user);

legacy::v0_12_2::ShowFile migrate_v0_12_1_to_v0_12_2(legacy::v0_12_1::ShowFile show);

CurrentShow carry_forward(legacy::v0_12_1::ShowFile show);

}  // namespace wrenfold::migrations
