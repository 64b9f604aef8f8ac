// The step from V0_11_0 to V0_12_0: a cue's destination mark becomes its destination, without a
// highlight (a second page point is dropped), cues gain the list of ignored warning kinds, users
// the default export settings.
#pragma once

#include "common/legacy/v0_12_0/records.hpp"
#include "common/migrations/later_steps.hpp"

namespace wrenfold::migrations {

// A cue with a destination mark points at it; a cue without one has no destination.
legacy::v0_12_0::CueState migrate_cue_v0_11_0_to_v0_12_0(legacy::v0_11_0::CueState cue);

legacy::v0_12_0::ShowFile migrate_v0_11_0_to_v0_12_0(legacy::v0_11_0::ShowFile show);

CurrentShow carry_forward(legacy::v0_11_0::ShowFile show);

}  // namespace wrenfold::migrations
