// The change-summary record of one local op, read from its container's state before the op
// changes it: how to take that op back.
//
//   auto record = kelm::capture_change_summary_record(state, idx, hint);
//   WF_TRY_VOID(state_apply(op));
//   record ? push_change_summary_record(summary, *record) : summary.turn_off();
//
// Only list, text, map and counter ops are summed up; a style op, a movable-list or tree op, or
// a map entry holding a child container or bytes has no record, and the transaction then keeps
// no summary.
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
