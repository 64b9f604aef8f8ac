// The change-summary record of one local op, read from its container's state before the op
// changes it: how to take that op back.
//
//   auto record = kelm::capture_change_summary_record(state, idx, hint);
//   WF_TRY_VOID(state_apply(op));
//   record ? push_change_summary_record(summary, *record) : summary.turn_off();
//
// List, movable-list, text, map, counter and tree ops are summed up; a style op, or a map entry
// holding a child container or bytes, has no record, and the transaction then keeps no summary.
//
// Design note: a movable-list op is recorded as the list delta that takes it back on the list's
// visible sequence (an insert deleted, a deleted range or an old value inserted again, a moved
// element put back where it was) rather than as a record of element ids completed by the list
// state: the summary then reverts a movable list as it reverts a list, with the same folding.
#pragma once

#include <optional>

#include "kelm/arena/container_idx.hpp"
#include "kelm/container_state/container_state.hpp"
#include "kelm/txn/change_summary.hpp"
#include "kelm/txn/event_hint.hpp"

namespace kelm {

std::optional<ChangeSummaryRecord> capture_change_summary_record(ContainerState& state, ContainerIdx container,
                                                                 const EventHint& hint);

}  // namespace kelm
