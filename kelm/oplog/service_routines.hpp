// Small routines the undo stack, the diff calculator, the rope's diff and the graph walk between
// two versions share with the op log.
//
//   kelm::undo_item_estimated_size(value, records, set_capacity, keys, name_of, &counts);
//   kelm::remove_nodes_ending_in_span(pending, taken);   // drops pending nodes `taken` covers
//   kelm::merge_adjacent_rope_entries(entries);          // one entry per maximal run
//   kelm::reset_calc_state_for_mode(state, mode);
//
// None of them takes a lock; each works in place on what its caller hands it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kelm/core/internal_string.hpp"
#include "kelm/core/kelm_value.hpp"
#include "kelm/core/size_estimate.hpp"
#include "kelm/oplog/dag/dag_node.hpp"

namespace kelm {

// ---- undo items ----

// The counts an undo item's optional shared record keeps.
struct UndoSharedCounts {
  std::uint64_t c = 0;
  std::uint64_t e = 0;
};

// The value's bytes beyond its 24-byte record plus 96, and the shared record's 88 + 8 c (c >= 2) + e.
std::uint64_t undo_value_and_shared_size(const KelmValue& value, const UndoSharedCounts* shared);

// Estimated bytes of an undo item: its value; 80 per reserved record slot and 24 per record
// plus its name; 32 per slot the key set can hold without growing and 24 per member plus its
// name; and its shared record. name_of(x) gives the interned name an element carries, or null.
template <class Records, class Keys, class NameOf>
std::uint64_t undo_item_estimated_size(const KelmValue& value, const Records& records, std::uint64_t key_capacity,
                                       const Keys& keys, NameOf name_of, const UndoSharedCounts* shared) {
  std::uint64_t records_size = saturating_mul(80, records.capacity());
  for (const auto& r : records) {
    const InternalString* name = name_of(r);
    records_size = saturating_add(records_size, saturating_add(24, name ? name->size() : 0));
  }
  std::uint64_t keys_size = saturating_mul(32, key_capacity);
  for (const auto& k : keys) {
    const InternalString* name = name_of(k);
    keys_size = saturating_add(keys_size, saturating_add(24, name ? name->size() : 0));
  }
  return saturating_add(saturating_add(undo_value_and_shared_size(value, shared), records_size), keys_size);
}

// ---- graph walk between two versions ----

// Drops, in place and in order, the pending nodes of taken's peer whose last counter lies in
// taken's counter span. True when any was dropped (the walk then recomputes its smallest
// pending lamport).
bool remove_nodes_ending_in_span(std::vector<DagNodePtr>& pending, const DagNode& taken);

// ---- the rope's diff ----

struct RopeDiffEntry {
  std::uint32_t k0 = 0;
  std::uint32_t k1 = 0;
  PeerID peer = 0;
  Counter start = 0;  // backward when start > end
  Counter end = 0;
  std::uint16_t status = 0;
  std::optional<bool> flag;
  friend bool operator==(const RopeDiffEntry&, const RopeDiffEntry&) = default;
};

// Entries already sorted by (k1, k0): neighbours with one key, peer, status and flag whose
// counter ranges continue each other become one entry, in place.
void merge_adjacent_rope_entries(std::vector<RopeDiffEntry>& entries);

// ---- diff calculator state ----

// A per-container calculator state that is absent or in one of two forms, each with its list.
template <class Entry>
struct TwoFormCalcState {
  enum class Form : std::uint8_t { First, Second };
  Form form = Form::First;
  std::vector<Entry> entries;
};

// Modes 0 and 1 drop the state, 2 starts the second form and 3 the first, each empty.
template <class Entry>
void reset_calc_state_for_mode(std::optional<TwoFormCalcState<Entry>>& state, std::uint8_t mode) {
  state.reset();
  using Form = typename TwoFormCalcState<Entry>::Form;
  if (mode == 2) state = TwoFormCalcState<Entry>{Form::Second, {}};
  if (mode == 3) state = TwoFormCalcState<Entry>{Form::First, {}};
}

}  // namespace kelm
