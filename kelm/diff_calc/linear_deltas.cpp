/*
 * Composes list and text ops, one by one, onto a delta rope that the object keeps between calls.
 * Each apply reads the op's content, turns it into an insert or delete by position, or a mark's
 * anchor, and edits the rope at that place. The order of calls therefore matters, since a position
 * counts what earlier ops have already changed. take() hands the rope over in the common order and
 * leaves the object empty for another run. Ops that do not fit come back as decode errors.
 */
#include "kelm/diff_calc/linear_deltas.hpp"

#include <string>

#include "kelm/delta/delta_compose.hpp"
#include "kelm/diff_calc/delta_order.hpp"

namespace kelm {
namespace {

// Counter and Lamport time move together: counter 5 with Lamport 9, advanced by 3, gives counter 8
// with Lamport 12. The counter addition saturates.
IdFull advanced(IdFull id, std::uint64_t n) {
  return IdFull{id.peer, id.lamport + static_cast<Lamport>(n), saturating_counter_add(id.counter, static_cast<Counter>(n))};
}

// An op's own delete, as a delta from the version it was made at.
template <class V, class A>
base::Result<void, KelmError> compose_delete(DeltaRope<V, A>& delta, const ListDelete& del, IdFull id, bool from_start) {
  // The start is checked while still signed: a backward delete of 3 ending at position 1 starts at
  // -1, which the cast below would turn into a huge position.
  const std::int64_t first = delete_start(del.span);
  if (first < 0) return base::Err(KelmError::decode_error("a delete before the start of its sequence"));
  const auto start = static_cast<std::uint64_t>(first);
  // The rope's length is the sequence's length only when the ops begin at the first one. Otherwise
  // the rope may end before the sequence does, and a larger position proves nothing.
  if (from_start && start + del.span.len() > delta.len()) {
    return base::Err(beyond_sequence_end(id, "deletes up to", start + del.span.len(), delta.len()));
  }
  if (del.span.len() > 0) delta_rope_delete_at(delta, start, del.span.len());
  return {};
}

template <class V, class A>
base::Result<void, KelmError> check_insert(const DeltaRope<V, A>& delta, std::uint32_t pos, IdFull id, bool from_start) {
  // A position equal to the length is an append and passes.
  if (from_start && pos > delta.len()) return base::Err(beyond_sequence_end(id, "inserts at", pos, delta.len()));
  return {};
}

}  // namespace

KelmError beyond_sequence_end(IdFull id, std::string_view what, std::uint64_t pos, std::uint64_t len) {
  return KelmError::decode_error("op " + std::to_string(id.counter) + "@" + std::to_string(id.peer) + " " +
                                 std::string(what) + " position " + std::to_string(pos) +
                                 ", past the end of its sequence (length " + std::to_string(len) + ")");
}

SharedStyleOp shared_style_op(const StyleOp& op, IdFull id) {
  auto style = std::make_shared<RichtextStyleOp>();
  style->key = op.key.str();
  style->value = op.value;
  style->info = op.info;
  style->peer = id.peer;
  style->lamport = id.lamport;
  style->counter = id.counter;
  return style;
}

// Position 5 with length 3 removes 5, 6, 7 and starts at 5; position 5 with length -3 removes 3,
// 4, 5 and starts at 5 - 3 + 1 = 3. The sum is made in 64 bits, so it can go below zero for the
// caller to refuse.
std::int64_t delete_start(const CompactDeleteSpan& span) {
  return span.signed_len > 0 ? std::int64_t{span.pos} : std::int64_t{span.pos} + span.signed_len + 1;
}

// Keeps the first p values here and returns the rest under the id of their own first value: a run
// of 5 from counter 10, split at 2, keeps 10 and 11 and returns a tail starting at 12. A split at
// or past the end returns an empty run and changes nothing.
ListSliceWithId ListSliceWithId::split_off(std::uint64_t p) {
  const std::uint32_t n = values.len();
  if (p >= n) return {};
  const auto at = static_cast<std::uint32_t>(p);
  ListSliceWithId tail{values.sub(at, n), advanced(elem_id, p)};
  values = values.sub(0, at);
  return tail;
}

// Adjacent values are not enough: the next run's id must also be this one's advanced by its
// length, or the joined run would give its later values wrong ids. Empty runs never join.
bool ListSliceWithId::can_join(const ListSliceWithId& next) const {
  return values.len() > 0 && next.values.len() > 0 && values.can_join(next.values) &&
         advanced(elem_id, values.len()) == next.elem_id;
}

void ListSliceWithId::join_after(const ListSliceWithId& next) { values.merge(next.values); }

void ListSliceWithId::join_before(const ListSliceWithId& prev) {
  // merge appends, so the joined run is built from the earlier one, whose id then names the first
  // value.
  ValueSlice joined = prev.values;
  joined.merge(values);
  values = std::move(joined);
  elem_id = prev.elem_id;
}

base::Result<void, KelmError> ListLinearDelta::apply(const SlicedOp& slice, bool from_start) {
  const Op op = slice.content_op();
  const IdFull id = slice.id_full_start();
  if (const auto* insert = std::get_if<ListInsert>(&op.content)) {
    WF_TRY_VOID(check_insert(delta_, insert->pos, id, from_start));
    delta_rope_insert_at(delta_, insert->pos, ListSliceWithId{insert->slice, id});
    return {};
  }
  if (const auto* del = std::get_if<ListDelete>(&op.content)) return compose_delete(delta_, *del, id, from_start);
  return base::Err(KelmError::decode_error("a list holds an op of another container kind"));
}

ListRawDiff ListLinearDelta::take() {
  ListRawDiff out;
  // A retain with nothing after it changes nothing, so it is dropped.
  delta_rope_drop_trailing_retains(delta_);
  for (const auto& item : delta_.items()) {
    if (item.is_retain()) {
      out.push_back(ListRawItem::retain(item.len));
      continue;
    }
    // One rope item can carry both an insert and a delete; it is split in two here, and
    // put_in_order settles the final order once all items are out.
    if (item.value.length() > 0) out.push_back(ListRawItem::insert(item.value.values.values(), item.value.elem_id));
    if (item.del > 0) out.push_back(ListRawItem::remove(item.del));
  }
  delta_ = ListSliceDelta();
  put_in_order(out);
  return out;
}

std::optional<StoredStyleStart> style_start_in_store(const OpLog& oplog, ID start) {
  std::optional<ChangeRef> change = oplog.store().get_change(start);
  if (!change) return std::nullopt;
  const Change& c = change->change();
  for (const Op& o : c.ops) {
    const auto* found = o.counter == start.counter ? std::get_if<StyleStart>(&o.content) : nullptr;
    if (!found) continue;
    // The op's Lamport time follows from its offset in the change: if the change starts at counter
    // 10 with Lamport 40, the op at counter 12 has Lamport 42.
    const IdFull id{start.peer, c.lamport + static_cast<Lamport>(o.counter - c.id.counter), o.counter};
    return StoredStyleStart{shared_style_op(*found->op, id), found->op->end};
  }
  return std::nullopt;
}

base::Result<void, KelmError> TextLinearDelta::apply(const OpLog& oplog, const SlicedOp& slice, bool from_start) {
  const Op op = slice.content_op();
  const IdFull id = slice.id_full_start();
  if (const auto* insert = std::get_if<ListInsertText>(&op.content)) {
    WF_TRY_VOID(check_insert(delta_, insert->pos, id, from_start));
    // Checked after the bound, so an empty insert past the end is still refused.
    if (insert->unicode_len == 0) return {};
    delta_rope_insert_at(delta_, insert->pos,
                         ChunkValue::text(TextChunk::make(insert->slice.buffer, insert->slice.start, insert->slice.end, id)));
    return {};
  }
  if (const auto* del = std::get_if<ListDelete>(&op.content)) return compose_delete(delta_, *del, id, from_start);
  if (const auto* start = std::get_if<StyleStart>(&op.content)) {
    SharedStyleOp style = shared_style_op(*start->op, id);
    // Remembered before the anchor goes in, because the insert below moves the style away. Both
    // anchors thus share one style object.
    pending_style_ = StoredStyleStart{style, start->op->end};
    delta_rope_insert_at(delta_, start->op->start, ChunkValue::anchor(std::move(style), AnchorType::Start));
    return {};
  }
  if (std::holds_alternative<StyleEnd>(op.content)) {
    std::optional<StoredStyleStart> pending = std::move(pending_style_);
    // A moved-from optional still counts as holding a value, so without this reset a second end
    // would find a stale start.
    pending_style_.reset();
    // The mark's start came before `from`: the change store still holds it.
    if (!pending) pending = style_start_in_store(oplog, ID{id.peer, id.counter - 1});
    // A peer's history can hold a lone end: refused, not a stop.
    if (!pending) return base::Err(KelmError::decode_error("Unhandled checkout case"));
    // An end at counter 8 pairs only with a start at counter 7 of the same peer.
    if (pending->style->peer != id.peer || pending->style->counter != id.counter - 1) {
      return base::Err(KelmError::decode_error(
          "assertion `left == right` failed: a mark's end follows its start\n  left: " +
          std::to_string(pending->style->counter) + "@" + std::to_string(pending->style->peer) + "\n right: " +
          std::to_string(id.counter - 1) + "@" + std::to_string(id.peer)));
    }
    // The start anchor takes up one position itself. For a mark from 2 to 5 it sits at 2 and
    // pushes what stood at 5 to 6, so the end anchor goes in at 6. Widening first keeps the
    // addition from wrapping.
    delta_rope_insert_at(delta_, std::uint64_t{pending->end} + 1, ChunkValue::anchor(pending->style, AnchorType::End));
    return {};
  }
  return base::Err(KelmError::decode_error("a text holds an op of another container kind"));
}

ChunkDelta TextLinearDelta::take() {
  ChunkDelta out = in_text_order(delta_);
  delta_ = ChunkDelta();
  // A start still waiting here is forgotten; if its end arrives in a later run, it is looked up in
  // the change store.
  pending_style_.reset();
  return out;
}

}  // namespace kelm
