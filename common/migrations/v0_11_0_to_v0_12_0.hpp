// The step from V0_11_0 to V0_12_0: a cue's two page points become one destination (the mark
// with its second point as the highlight), cues gain the list of ignored warning kinds, users
// the default export settings.
#pragma once

#include "common/legacy/v0_12_0/records.hpp"
#include "common/migrations/later_steps.hpp"

namespace wrenfold::migrations {

// A cue with a destination mark points at it, its second point kept as the highlight (the
// older form's second point is exactly that); a cue without one has no destination.
legacy::v0_12_0::CueState migrate_cue_v0_11_0_to_v0_12_0(legacy::v0_11_0::CueState cue);

legacy::v0_12_0::ShowFile migrate_v0_11_0_to_v0_12_0(legacy::v0_11_0::ShowFile show);

CurrentShow carry_forward(legacy::v0_11_0::ShowFile show);

}  // namespace wrenfold::migrations
