// Every unit the text tracker knows of, in document order, as FugueSpans on the shared B-tree -
// deleted units and units not yet inserted at the tracker's version included. New inserts are
// placed among concurrent ones by the Fugue rule, so replicas that replay one history in any
// causal order agree on the order of units.
//
// Positions given to the rope are positions among activated (visible) units.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "kelm/btree/btree.hpp"
#include "kelm/container/richtext/tracker/fugue_span.hpp"

namespace kelm {

struct TrackerCache {
  std::int32_t active_len = 0;
  std::int32_t changed = 0;
  std::int32_t non_future_len = 0;
  TrackerCache& operator+=(const TrackerCache& o) {
    active_len += o.active_len;
    changed += o.changed;
    non_future_len += o.non_future_len;
    return *this;
  }
  // A span's status change then moves its ancestors' sums by the difference, without adding up
  // their siblings again.
  TrackerCache& operator-=(const TrackerCache& o) {
    active_len -= o.active_len;
    changed -= o.changed;
    non_future_len -= o.non_future_len;
    return *this;
  }
  friend bool operator==(const TrackerCache&, const TrackerCache&) = default;
};

struct UnknownRealId {
  PeerID peer;
  Counter counter;
  Counter base;
};

// A status change of the units of one id span (written reversed when start > end) that lie in
// one leaf.
struct SpanStatusUpdate {
  Leaf leaf;
  IdSpan span;
  std::int16_t delete_times_delta = 0;
  std::optional<bool> set_future;
};

// The leaf that now holds the unit of an op id (the id-to-cursor index answers it).
using LeafOfId = std::function<std::optional<Leaf>(ID)>;

struct RopeInsertResult {
  Leaf leaf;                // the new span's leaf, or the leaf it merged into
  std::vector<Leaf> split;  // leaves made by splitting existing spans
};

class CrdtRope {
 public:
  struct Traits {
    using Agg = TrackerCache;
    static Agg measure(const FugueSpan& s) {
      auto n = static_cast<std::int32_t>(s.rle_len());
      return {s.is_activated() ? n : 0, s.diff_status.has_value ? 1 : 0, s.is_future() ? 0 : n};
    }
  };
  using Tree = BTree<FugueSpan, Traits>;

  // Appends, merging into the last span when it continues it.
  Leaf push(const FugueSpan& span);
  // Places a span (origins absent; the rope fills them in) at an activated position.
  RopeInsertResult insert(std::uint64_t pos, FugueSpan span, const LeafOfId& leaf_of_id);
  // Deletes `len` activated units from `pos`; the unit at pos + j is named target + j by the op.
  // Reversed deletes remove the last unit first. `notify` sees every deleted piece in order.
  // Returns the leaves made by splitting.
  std::vector<Leaf> remove(ID target, std::uint64_t pos, std::uint64_t len, bool reversed,
                           const std::function<void(const FugueSpan&)>& notify);
  // Applies status changes to the spans of the named leaves; with on_diff_status the change goes
  // to each span's diff status (seeded from its status) and its status stays. Returns the
  // leaves made by splitting.
  std::vector<Leaf> update(std::vector<SpanStatusUpdate> updates, bool on_diff_status);
  void clear_diff_status();
  // Every span with a diff status takes it as its status and drops it.
  void adopt_diff_status();
  // The real id of the activated unit at pos and the units left in its span.
  std::optional<std::pair<ID, std::uint32_t>> id_at(std::uint64_t pos) const;

  std::uint64_t active_len() const { return static_cast<std::uint64_t>(tree_.total().active_len); }
  const Tree& tree() const { return tree_; }
  const std::vector<UnknownRealId>& unknown_real_ids() const { return unknown_real_ids_; }

 private:
  struct Cursor {
    Leaf leaf;
    std::uint32_t offset;
  };
  Cursor active_query(std::uint64_t pos, Bias bias) const;
  // Applies change to every span that has a diff status.
  template <class F>
  void for_each_with_diff_status(const F& change);
  std::optional<Cursor> first_non_future(Cursor at) const;
  // Cuts the span at `offset` (strictly inside) and returns the leaf of the right part, which
  // is also appended to `made`.
  Leaf split(Leaf leaf, std::uint32_t offset, std::vector<Leaf>& made);
  Leaf insert_at(Cursor at, const FugueSpan& span, std::vector<Leaf>& made);
  // Applies one leaf's group of updates, splitting its span at every range boundary.
  void update_leaf(Leaf leaf, const SpanStatusUpdate* first, const SpanStatusUpdate* last, bool on_diff_status,
                   std::vector<Leaf>& made);
  // Document order of two unit positions; an absent position comes after every unit.
  int compare_positions(const std::optional<Cursor>& a, const std::optional<Cursor>& b) const;
  OptCompactId unit_origin_left(Cursor at) const;
  void delete_piece(Leaf leaf, ID& target, const std::function<void(const FugueSpan&)>& notify);
  void remove_forward(ID target, std::uint64_t pos, std::uint64_t len,
                      const std::function<void(const FugueSpan&)>& notify, std::vector<Leaf>& made);

  Tree tree_;
  std::vector<UnknownRealId> unknown_real_ids_;
};

}  // namespace kelm
