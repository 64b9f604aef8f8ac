// The sequence delta of a list: inserted runs are values with the id of their first element.
//
//   kelm::ListSeqDelta d;
//   d.push(kelm::ListSeqDelta::Entry::insert_run(kelm::SliceWithId{slice, id}));
//
// Two inserted runs join only when the second continues the first in ids (Lamport time and
// counter) and in the same shared value arena, so a joined run is still one arena range. They
// must also be of one peer, a repair of ours: a joined run names its elements by its first id
// alone, and runs of two peers whose counters and times happen to meet would give the second
// peer's elements ids the first peer never made.
#pragma once

#include <cstdint>

#include "kelm/change/op.hpp"
#include "kelm/delta/array_vec.hpp"
#include "kelm/delta/seq_delta.hpp"

namespace kelm {

struct SliceWithId {
  ValueSlice values = ValueSlice::range(nullptr, 0, 0);
  IdFull elem_id;

  std::uint64_t len() const { return values.len(); }
  bool try_append(const SliceWithId& next);
  SliceWithId split_front(std::uint64_t n);
  friend bool operator==(const SliceWithId& a, const SliceWithId& b) {
    return a.elem_id == b.elem_id && a.values == b.values;
  }
};

using ListSeqDelta = SeqDelta<SliceWithId, ListDeltaMeta>;

}  // namespace kelm
