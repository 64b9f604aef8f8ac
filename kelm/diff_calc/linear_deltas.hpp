// The diffs of a list and of a text when `to` continues `from` in one chain (Linear mode): no op
// is concurrent with another, so each op's own small delta, composed in arrival order onto what
// came before, is the diff; no tracker is needed. Composed by position, a text's delta may place
// a deletion on the other side of an insert at its place than a tracker does; it is handed over
// in the order every sequence diff reads in (delta_order.hpp), which tells them apart no more.
//
//   kelm::ListLinearDelta pending;
//   WF_TRY_VOID(pending.apply(slice, from_start));   // each list op between the versions
//   kelm::ListRawDiff diff = pending.take();          // retains, deletes, inserts with their ids
//
// A text keeps the mark whose start it met last until its end arrives (a mark's start and end
// are consecutive ops of one change); an end whose start lies before `from` takes it from the
// change store. from_start says the ops begin at the sequence's first op, so that an op reaching
// past the sequence's end is refused by name, as a replay refuses it.
//
// A mark's end whose start is nowhere, or that does not follow the start it met, is bad history
// rather than a broken invariant: a stored or received history can hold one. The diff is then
// refused with a DecodeError ("Unhandled checkout case", or the equality text with both ids) in
// place of stopping the program.
#pragma once

#include <optional>
#include <utility>

#include "base/result.hpp"
#include "kelm/change/op.hpp"
#include "kelm/container/list/list_diff.hpp"
#include "kelm/container/richtext/state/chunk_delta.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/delta/delta_rope.hpp"
#include "kelm/oplog/history_cache/sliced_op.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm {

// A run of inserted list values with the id of the first one; runs whose values and ids continue
// each other join.
struct ListSliceWithId {
  ValueSlice values = ValueSlice::range(nullptr, 0, 0);
  IdFull elem_id;

  static ListSliceWithId make_empty() { return {}; }
  std::uint64_t length() const { return values.len(); }
  ListSliceWithId split_off(std::uint64_t p);
  bool can_join(const ListSliceWithId& next) const;
  void join_after(const ListSliceWithId& next);
  void join_before(const ListSliceWithId& prev);
  bool try_insert_at(std::uint64_t, const ListSliceWithId&) { return false; }
};

struct ListDeltaAttr {
  bool from_move = false;
  bool is_empty() const { return true; }
  void compose(const ListDeltaAttr&) {}
  friend bool operator==(const ListDeltaAttr&, const ListDeltaAttr&) = default;
};

using ListSliceDelta = DeltaRope<ListSliceWithId, ListDeltaAttr>;

// The first element a delete removes: `pos` forwards, the last of |signed_len| ending at `pos`
// backwards.
std::int64_t delete_start(const CompactDeleteSpan& span);

class ListLinearDelta {
 public:
  base::Result<void, KelmError> apply(const SlicedOp& slice, bool from_start);
  ListRawDiff take();
  const ListSliceDelta& pending() const { return delta_; }

 private:
  ListSliceDelta delta_;
};

// A mark's start as the change store holds it, with the position its end anchor follows.
struct StoredStyleStart {
  SharedStyleOp style;
  std::uint32_t end = 0;
};
std::optional<StoredStyleStart> style_start_in_store(const OpLog& oplog, ID start);

class TextLinearDelta {
 public:
  base::Result<void, KelmError> apply(const OpLog& oplog, const SlicedOp& slice, bool from_start);
  ChunkDelta take();

 private:
  ChunkDelta delta_;
  // The mark whose end is still to come.
  std::optional<StoredStyleStart> pending_style_;
};

// A mark's style as a text's anchors share it: the op's key, value and expansion under its id.
SharedStyleOp shared_style_op(const StyleOp& op, IdFull id);

// The error of an op that reaches past its sequence's end at its own version.
KelmError beyond_sequence_end(IdFull id, std::string_view what, std::uint64_t pos, std::uint64_t len);

}  // namespace kelm
