// The step from V0_12_0 to V0_12_1: the show settings gain the jump position (0), each user's
// CSV export settings take the two-layout form.
#pragma once

#include "common/legacy/v0_12_1/records.hpp"
#include "common/migrations/later_steps.hpp"

namespace wrenfold::migrations {

legacy::v0_12_1::ShowFileSettings migrate_settings_v0_12_0_to_v0_12_1(legacy::v0_10_2::ShowFileSettings settings);

legacy::v0_12_1::ShowFile migrate_v0_12_0_to_v0_12_1(legacy::v0_12_0::ShowFile show);

CurrentShow carry_forward(legacy::v0_12_0::ShowFile show);

}  // namespace wrenfold::migrations
