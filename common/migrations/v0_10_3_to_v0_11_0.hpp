// The step from V0_10_3 to V0_11_0: each user's list of visible categories becomes a visibility
// for every category of the show, and the layouts take the kind list with the timer list.
#pragma once

#include "common/legacy/v0_11_0/records.hpp"
#include "common/migrations/later_steps.hpp"

namespace wrenfold::migrations {

legacy::v0_11_0::ShowFile migrate_v0_10_3_to_v0_11_0(legacy::v0_10_3::ShowFile show);

CurrentShow carry_forward(legacy::v0_10_3::ShowFile show);

}  // namespace wrenfold::migrations
