// The change-summary record of one local op, read from its container's state before the op
// changes it: how to take that op back.
//
//   auto record = kelm::capture_change_summary_record(state, idx, hint);
//   WF_TRY_VOID(state_apply(op));
//   record ? push_change_summary_record(summary, *record) : summary.turn_off();
//
// List, movable-list, text, map, counter and tree ops are summed up; a style op, a map entry
// holding a child container or bytes, or a movable-list delete of more than 64 elements has no
// record, and the transaction then keeps no summary. A movable-list record is completed from the
// list once the op is applied (complete_movable_list_record).
#pragma once

#include <optional>

#include "kelm/arena/container_idx.hpp"
#include "kelm/container_state/container_state.hpp"
#include "kelm/txn/change_summary.hpp"
#include "kelm/txn/event_hint.hpp"

namespace kelm {

// How a movable-list record names its list: the id, and whether a path from a root reaches it.
struct RecordedList {
  ContainerID id;
  bool reachable = false;
};

// `list` names a movable list's container (no record without it).
std::optional<ChangeSummaryRecord> capture_change_summary_record(ContainerState& state, ContainerIdx container,
                                                                 const EventHint& hint,
                                                                 const std::optional<RecordedList>& list = std::nullopt);

// After the op: the elements an insert made join `ids`, the element a set or a move left at its
// index becomes `current`. False when they are not where the op put them.
bool complete_movable_list_record(MovableListRecord& record, const MovableListState& list);

}  // namespace kelm
