// The step from V0_10_2 to V0_10_3: each extension of a cue becomes a list of one under its key.
#pragma once

#include "common/legacy/v0_10_3/records.hpp"
#include "common/migrations/later_steps.hpp"

namespace wrenfold::migrations {

legacy::v0_10_3::ShowFile migrate_v0_10_2_to_v0_10_3(legacy::v0_10_2::ShowFile show);

// Runs every step from V0_10_2 to the current schema.
CurrentShow carry_forward(legacy::v0_10_2::ShowFile show);

}  // namespace wrenfold::migrations
