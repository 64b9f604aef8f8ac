// Conversions of a show down to an older generation, for the reference repair: it repairs a
// show in the form of the generation whose rules it applies, then carries it back up with the
// migration steps and puts back what the older form could not hold.
#pragma once

#include "common/legacy/v0_12_4/records.hpp"

namespace wrenfold::migrations {

// `landscapePages` becomes `seperatePageOdd`; every other value stays.
legacy::v0_12_2::ShowFile downgrade_v0_12_4_to_v0_12_2(legacy::v0_12_4::ShowFile show);
// The view settings flatten into each user (the Widgets window state becoming the widgets-window
// geometry); the per-user follow settings and the table's column widths are dropped; the show
// settings lose the disabled warning kinds and follow every cue from the top.
legacy::v0_12_1::ShowFile downgrade_v0_12_2_to_v0_12_1(legacy::v0_12_2::ShowFile show);
// The jump position is dropped; each user's CSV export settings keep the layout in use.
legacy::v0_12_0::ShowFile downgrade_v0_12_1_to_v0_12_0(legacy::v0_12_1::ShowFile show);
// Cues keep a page destination as their two page points and lose a cue destination and their
// ignored warning kinds; users lose their export settings.
legacy::v0_11_0::ShowFile downgrade_v0_12_0_to_v0_11_0(legacy::v0_12_0::ShowFile show);

}  // namespace wrenfold::migrations
