// The migration steps of the early generations, V0_7_1 to V0_10_1, one per version boundary.
//
// Each step takes one generation's show by value and returns the next generation's; none can
// fail. Members a step does not name move over unchanged, in their order. V0_7_5 files hold the
// V0_7_1 show, and V0_10_0 and V0_10_1 files one show type, so those versions share a type.
#pragma once

#include "common/legacy/v0_10_0/types.hpp"
#include "common/legacy/v0_10_2/types.hpp"
#include "common/migrations/later_steps.hpp"

namespace wrenfold::migrations {

// Both versions hold the same show.
legacy::v0_7_1::ShowFile migrate_v0_7_1_to_v0_7_5(legacy::v0_7_1::ShowFile show);

// A cue's vertical position and page number become one page point ({10, position, page}); the
// window's cue scale becomes both scales of the new show settings (1 without a window).
legacy::v0_8_3::ShowFile migrate_v0_7_5_to_v0_8_3(legacy::v0_7_1::ShowFile show);

// The window record splits into the view settings and the show-wide settings; a show without
// one gets the default view (the two default widgets) and the OSC destination stays unset.
legacy::v0_8_5::ShowFile migrate_v0_8_3_to_v0_8_5(legacy::v0_8_3::ShowFile show);

// Category settings gain the page-label switches, both on.
legacy::v0_9_2::ShowFile migrate_v0_8_5_to_v0_9_2(legacy::v0_8_5::ShowFile show);

// The show gets its default timer (0, "Show"); stopwatches and timer extensions refer to it, and
// the widget kinds after `stopwatch` move one place for the digital clock.
legacy::v0_9_3::ShowFile migrate_v0_9_2_to_v0_9_3(legacy::v0_9_2::ShowFile show);

// Timers count up from 0 without negative values; `scrollOnGoNextCue` becomes the follow mode.
legacy::v0_9_4::ShowFile migrate_v0_9_3_to_v0_9_4(legacy::v0_9_3::ShowFile show);

// V0_9_5 only appends widget kinds.
legacy::v0_9_5::ShowFile migrate_v0_9_4_to_v0_9_5(legacy::v0_9_4::ShowFile show);

// The one OSC destination becomes network destination 1 ("Device 1"), which every OSC extension
// then names; the view settings gain an empty widgets-window layout.
legacy::v0_9_6::ShowFile migrate_v0_9_5_to_v0_9_6(legacy::v0_9_5::ShowFile show);

// The view settings become those of the "__default__" user, who sees the categories that were
// visible; categories lose their show-wide switch.
legacy::v0_10_0::ShowFile migrate_v0_9_6_to_v0_10_0(legacy::v0_9_6::ShowFile show);

// The first step of V0_10_0 and V0_10_1 files: clock display times and timer start values widen
// to 64 bits; users, layouts and categories carry over as they are.
legacy::v0_10_2::ShowFile migrate_v0_10_1_to_v0_10_2(legacy::v0_10_0::ShowFile show);

// Every remaining step, from the generation's own on, up to the current schema. The V0_7_1
// show type is also that of V0_7_5 files: its overload starts at the V0_7_5 step, and a V0_7_1
// file takes `migrate_v0_7_1_to_v0_7_5` before it.
CurrentShow carry_forward(legacy::v0_10_0::ShowFile show);
CurrentShow carry_forward(legacy::v0_9_6::ShowFile show);
CurrentShow carry_forward(legacy::v0_9_5::ShowFile show);
CurrentShow carry_forward(legacy::v0_9_4::ShowFile show);
CurrentShow carry_forward(legacy::v0_9_3::ShowFile show);
CurrentShow carry_forward(legacy::v0_9_2::ShowFile show);
CurrentShow carry_forward(legacy::v0_8_5::ShowFile show);
CurrentShow carry_forward(legacy::v0_8_3::ShowFile show);
CurrentShow carry_forward(legacy::v0_7_1::ShowFile show);

}  // namespace wrenfold::migrations
