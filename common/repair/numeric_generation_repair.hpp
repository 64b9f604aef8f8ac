// The reference repair of a show whose identifiers are numbers (V0_12_4 records), the layer the
// repair of a current show runs after converting it down.
//
// The rules were written for the generations V0_11_0 and V0_12_0, in this order:
//   1. a cue whose category names no category gets the first category (none: unchanged);
//   2. an OSC extension row whose destination names no network destination loses it;
//   3. a timer extension row whose timer names no timer gets timer 0;
//   4. a stopwatch widget (both layouts of every user) whose timer names no timer gets timer 0;
//   5. each user's category visibility loses the entries that name no category and gains
//      "visible" for every category it lacks;
//   6. a cue pointing at another cue keeps that destination only when the target cue exists
//      and is not the cue itself; otherwise it has none. Page destinations stay as they are,
//      highlight point included.
// Everything else (warning kinds, export, snapping, follow and window settings, disabled
// warnings) is left exactly as it was: the older generations set those values aside around
// their rules and put them back, so they are never touched here at all.
#pragma once

#include "common/legacy/v0_12_4/types.hpp"

namespace wrenfold::legacy::v0_12_4 {

void sanitize_references(ShowFile& show);

}  // namespace wrenfold::legacy::v0_12_4
