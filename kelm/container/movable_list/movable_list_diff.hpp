// How an imported or computed diff changes a movable list, and the list delta that subscribers
// receive: a move shows as an insertion at the new user index marked from_move and a deletion
// at the old one. Under Import the newer id wins a concurrent value change or move.
//
//   WF_TRY_VOID(kelm::movable_list_check_diff(state, diff));
//   kelm::MovableListDelta events = kelm::movable_list_apply_diff_and_convert(state, std::move(diff), mode);
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "base/result.hpp"
#include "kelm/container/map/map_state.hpp"
#include "kelm/container/movable_list/movable_list_state.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/delta/array_vec.hpp"
#include "kelm/delta/delta_rope.hpp"

namespace kelm {

using MovableListDelta = DeltaRope<ArrayVec<KelmValue>, ListDeltaMeta>;

// One item of the list part of an imported diff; positions count list items.
struct MovableListItemDelta {
  enum class Kind : std::uint8_t { Retain, Insert, Delete };
  Kind kind = Kind::Retain;
  std::uint32_t n = 0;        // Retain, Delete
  std::vector<IdFull> ids;    // Insert: one new list item each
};

struct ElementDelta {
  std::optional<IdLp> pos;       // none: the position is unchanged
  KelmValue value;               // meaningful with value_id
  bool value_updated = false;
  std::optional<IdLp> value_id;  // none: the value is unchanged
};

struct CompactIdLpLess {
  bool operator()(const CompactIdLp& a, const CompactIdLp& b) const { return a.to_idlp() < b.to_idlp(); }
};

struct MovableListInnerDelta {
  std::vector<MovableListItemDelta> list;
  // Ordered by id so that every build applies elements in one order.
  std::map<CompactIdLp, ElementDelta, CompactIdLpLess> elements;
};

base::Result<void, KelmError> movable_list_check_diff(const MovableListState& state, const MovableListInnerDelta& diff);
MovableListDelta movable_list_apply_diff_and_convert(MovableListState& state, MovableListInnerDelta diff,
                                                     DiffApplyMode mode);
// The whole content as insertions.
MovableListDelta movable_list_to_diff(const MovableListState& state);

}  // namespace kelm
