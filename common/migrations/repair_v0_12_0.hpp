// The two lowest layers of the reference repair. Each repairs a duplicate of the show in the
// next older form and carries it back up, then gives back what that form cannot hold:
//
//   V0_12_1  the jump position and each user's export settings (by user name);
//   V0_12_0  each cue's destination and ignored warning kinds (cue by cue, so cues that share an
//            identifier keep their own), each user's export settings; a destination naming the
//            cue itself or no cue of the show is dropped.
//
// The V0_12_0 layer then runs the V0_11_0 rules (categories, timers, destinations, stopwatches,
// category visibility) and adds `visible` for every category a user has no entry for. Both
// change the show in place and cannot fail; a repaired show stays as it is on a second run.
//
// What the V0_12_0 layer gives back is more than the older form loses by its own rules (there,
// cues sharing an identifier both take the later one's destination, and every cue's ignored
// warning kinds and each user's export settings come back as defaults): so that two cues never
// trade their data, a repair takes away nothing the user set, and a repaired show stays as it
// is on a second run.
#pragma once

#include "common/legacy/v0_12_1/records.hpp"

namespace wrenfold::migrations {

void sanitize_references(legacy::v0_12_0::ShowFile& show);
void sanitize_references(legacy::v0_12_1::ShowFile& show);

}  // namespace wrenfold::migrations
