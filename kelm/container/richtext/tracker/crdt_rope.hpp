// Every unit the text tracker knows of, in document order, as FugueSpans on the shared B-tree -
// deleted units and units not yet inserted at the tracker's version included. New inserts are
// placed among concurrent ones by the Fugue rule, so replicas that replay one history in any
// causal order agree on the order of units.
//
// Positions given to the rope are positions among activated (visible) units.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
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
  friend bool operator==(const TrackerCache&, const TrackerCache&) = default;
};

struct UnknownRealId {
  PeerID peer;
  Counter counter;
  Counter base;
};

// A status change of the units of one id span (written reversed when start > end).
struct SpanStatusUpdate {
  PeerID peer;
  Counter start;
  Counter end;
  std::int16_t delete_times_delta = 0;
  std::optional<bool> set_future;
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
  Leaf insert(std::uint64_t pos, FugueSpan span);
  // Deletes `len` activated units from `pos`; the unit at pos + j is named target + j by the op.
  // Reversed deletes remove the last unit first. `notify` sees every deleted piece in order.
  void remove(ID target, std::uint64_t pos, std::uint64_t len, bool reversed,
              const std::function<void(const FugueSpan&)>& notify);
  // Applies status changes to the spans holding the given ids; with on_diff_status the change
  // goes to each span's diff status (seeded from its status) and its status stays.
  void update(const std::vector<SpanStatusUpdate>& updates, bool on_diff_status);
  void clear_diff_status();
  // The real id of the activated unit at pos and the units left in its span.
  std::optional<std::pair<ID, std::uint32_t>> id_at(std::uint64_t pos) const;

  std::uint64_t active_len() const { return static_cast<std::uint64_t>(tree_.total().active_len); }
  const Tree& tree() const { return tree_; }
  const std::vector<UnknownRealId>& unknown_real_ids() const { return unknown_real_ids_; }
  // The leaf and offset of the unit with this id (unknown content by its placeholder counters).
  std::optional<std::pair<Leaf, std::uint32_t>> leaf_of_id(PeerID peer, Counter counter) const;

 private:
  struct Cursor {
    Leaf leaf;
    std::uint32_t offset;
  };
  Cursor active_query(std::uint64_t pos, Bias bias) const;
  std::optional<Cursor> first_non_future(Cursor at) const;
  // Cuts the span at `offset` (strictly inside) and returns the leaf of the right part.
  Leaf split(Leaf leaf, std::uint32_t offset);
  Leaf insert_at(Cursor at, const FugueSpan& span);
  void index_leaf(Leaf leaf);
  void unindex_start(PeerID peer, Counter start);
  // Document order of two unit positions; an absent position comes after every unit.
  int compare_positions(const std::optional<Cursor>& a, const std::optional<Cursor>& b) const;
  OptCompactId unit_origin_left(Cursor at) const;
  void delete_piece(Leaf leaf, ID& target, const std::function<void(const FugueSpan&)>& notify);

  Tree tree_;
  std::vector<UnknownRealId> unknown_real_ids_;
  // Per peer, the first counter of each span -> its leaf.
  std::unordered_map<PeerID, std::map<Counter, Leaf>> index_;
};

}  // namespace kelm
