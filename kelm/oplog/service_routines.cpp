// Small routines shared with the op log (see service_routines.hpp).
//
// merge_adjacent_rope_entries never lets a backward run of two or more ids take a follower:
// growing it at its far end would name ids the run does not hold (a run 5, 4 followed by 3 would
// read as 5..3 while its end moved the other way), so the rope's diff would delete or restore the
// wrong characters. Such runs stay as they are and the follower starts an entry of its own.
#include "kelm/oplog/service_routines.hpp"

#include <algorithm>
#include <cstdlib>

namespace kelm {

std::uint64_t undo_value_and_shared_size(const KelmValue& value, const UndoSharedCounts* shared) {
  const std::uint64_t v = estimate_value_size(value);
  std::uint64_t size = saturating_add(v > 24 ? v - 24 : 0, 96);
  if (shared) {
    std::uint64_t record = 88;
    if (shared->c >= 2) record = saturating_add(record, saturating_mul(8, shared->c));
    size = saturating_add(size, saturating_add(record, shared->e));
  }
  return size;
}

bool remove_nodes_ending_in_span(std::vector<DagNodePtr>& pending, const DagNode& taken) {
  const std::int64_t end = std::int64_t(taken.cnt) + std::int64_t(taken.len);
  const auto kept_end = std::remove_if(pending.begin(), pending.end(), [&](const DagNodePtr& n) {
    const Counter last = n->ctr_last();
    return n->peer == taken.peer && taken.cnt <= last && std::int64_t(last) < end;
  });
  const bool removed = kept_end != pending.end();
  pending.erase(kept_end, pending.end());
  return removed;
}

namespace {

Counter normalized_end(const RopeDiffEntry& e) { return e.start < e.end ? e.end : e.start + 1; }
Counter normalized_start(const RopeDiffEntry& e) { return e.start < e.end ? e.start : e.end + 1; }

// A backward run of two or more ids cannot grow at its far end and still name the same ids, so
// it never takes a follower.
bool continues(const RopeDiffEntry& k, const RopeDiffEntry& x) {
  if (std::int64_t(k.start) - std::int64_t(k.end) >= 2) return false;
  return k.k0 == x.k0 && k.k1 == x.k1 && k.flag == x.flag && k.status == x.status && k.peer == x.peer &&
         normalized_end(k) == normalized_start(x);
}

}  // namespace

void merge_adjacent_rope_entries(std::vector<RopeDiffEntry>& entries) {
  if (entries.size() < 2) return;
  std::size_t last = 0;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    RopeDiffEntry& k = entries[last];
    const RopeDiffEntry& x = entries[i];
    if (continues(k, x)) {
      const std::int64_t x_len = std::llabs(std::int64_t(x.end) - std::int64_t(x.start));
      k.end = saturating_counter_add(normalized_end(k), x_len);
    } else {
      entries[++last] = x;
    }
  }
  entries.resize(last + 1);
}

}  // namespace kelm
