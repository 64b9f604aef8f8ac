// The roots the application deleted travel with the document's snapshots, so that a copy hides
// them while they hold nothing, as its origin does (see kDeletedRootMarkPrefix). Leaving a
// deleted empty root's record out of a whole snapshot was not enough: a trimmed copy that
// replays its kept history showed the root again as an empty one, and one that travels its
// history rebuilds the root's state. The marks add entries that older readers pass over.
//
//   WF_TRY_VOID(carry_deleted_roots(sections, doc.config().roots));   // before writing
//   WF_TRY_VOID(adopt_deleted_roots(views, doc.config().roots));      // once loaded
#pragma once

#include "kelm/doc_state/root_visibility.hpp"
#include "kelm/snapshot/fast_snapshot.hpp"

namespace kelm {

// The marks go into the state section, or into the root table of a snapshot without one.
base::Result<void, KelmEncodeError> carry_deleted_roots(FastSnapshotSections& sections, const RootVisibility& roots);
// Marks the roots that either table of a loaded snapshot names as deleted.
base::Result<void, KelmError> adopt_deleted_roots(const SnapshotSectionViews& sections, RootVisibility& roots);

}  // namespace kelm
