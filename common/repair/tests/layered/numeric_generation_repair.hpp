// The upper two layers of the reference repair of a show whose identifiers are numbers, on the
// V0_12_4 and V0_12_2 records (the lower layers are in common/migrations/repair_v0_12_0.hpp).
//
// Each layer keeps aside what the next older generation cannot hold, converts a copy of the show
// down, repairs it there, carries it back up with the migration step and puts the kept values
// back on the users that are still there (by user name):
//   V0_12_4  each user's `printWithCues` (V0_12_2 lacks "landscapePages");
//   V0_12_2  each user's CSV export settings, snapping, follow mode and jump position, the whole
//            `documentWindowStates` map and the table's column widths, and the show's disabled
//            warning kinds.
// The rules that apply at the bottom: a cue naming no category gets the first one (none:
// unchanged), timer and stopwatch references naming no timer become timer 0, OSC rows naming no
// network destination lose it, category visibility follows the category list, and a cue
// destination naming the cue itself or no cue goes. Everything else comes back as it was.
#pragma once

#include "common/legacy/v0_12_4/types.hpp"

namespace wrenfold::migrations {

void sanitize_references(legacy::v0_12_4::ShowFile& show);
void sanitize_references(legacy::v0_12_2::ShowFile& show);

}  // namespace wrenfold::migrations
