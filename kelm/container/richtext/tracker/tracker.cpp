/*
 * Places ops in the rope and records in the index which op id led to which leaf or deleted ids.
 * Checkout turns the version difference into id ranges, looks these up in the index and hands the
 * rope one list of status updates. Any rope change can split leaves, so each one is followed by
 * reindex_leaves; otherwise the next lookup would return a stale leaf. applied_ holds what has
 * been recorded and is only raised, while current_ is the version the plain statuses show. Insert,
 * remove and move read positions against the current statuses, so check out the op's own version
 * first.
 */
#include "kelm/container/richtext/tracker/tracker.hpp"

#include <algorithm>
#include <unordered_set>

#include "kelm/core/panic.hpp"

namespace kelm {

Tracker::Tracker() {
  FugueSpan unknown;
  unknown.id = IdFull{kPeerIdMax, 0xFFFFFFFFu, 0};
  unknown.content = RichtextChunk::unknown(kUnknownLen);
  Leaf leaf = rope_.push(unknown);
  // The placeholder is indexed like an insert under counters from 0, so deletes of old units can
  // find their leaves by id. Neither version vector is raised for it.
  index_.append_unmerged(ID{kPeerIdMax, 0}, Cursor::insert(leaf, kUnknownLen));
}

// Only moves an entry up, so replaying an old op cannot lower a version, and an end of 0 adds no
// entry.
void Tracker::raise(VersionVector& v, PeerID peer, Counter end) {
  if (end > 0 && v.get_or_zero(peer) < end) v.insert(peer, end);
}

LeafOfId Tracker::leaf_of_id() const {
  return [this](ID id) { return index_.leaf_of_id(id); };
}

void Tracker::reindex_leaves(const std::vector<Leaf>& leaves) {
  auto span_of = [&](Leaf leaf) {
    const FugueSpan* s = rope_.tree().get(leaf);
    if (!s) panic(kUnwrapNone);
    return IdSpan(s->id.peer, s->id.counter, saturating_counter_add(s->id.counter, s->rle_len()));
  };
  if (leaves.empty()) return;
  if (leaves.size() == 1) {
    index_.update_insert(span_of(leaves[0]), leaves[0]);
    return;
  }
  std::vector<std::pair<IdSpan, Leaf>> items;
  std::unordered_set<std::uint64_t> seen;
  for (Leaf leaf : leaves) {
    // The same leaf may be listed twice. The key holds slot and generation together, so a reused
    // slot still counts as a different leaf.
    if (!seen.insert((std::uint64_t{leaf.slot} << 32) | leaf.generation).second) continue;
    items.emplace_back(span_of(leaf), leaf);
  }
  index_.update_insert_many(items);
}

void Tracker::insert(IdFull op, std::uint64_t pos, RichtextChunk content, bool update_versions) {
  if (op.peer == kPeerIdMax) op.lamport = 0xFFFFFFFFu;
  FugueSpan span;
  span.id = op;
  span.content = content;
  RopeInsertResult placed = rope_.insert(pos, span, leaf_of_id());
  index_.push(op.id(), Cursor::insert(placed.leaf, content.len()));
  // Inserting at 5 in a fresh tracker cuts the placeholder and leaves three leaves, so part of its
  // ids now live in a new leaf.
  reindex_leaves(placed.split);
  if (update_versions) {
    Counter end = saturating_counter_add(op.counter, content.len());
    raise(current_, op.peer, end);
    raise(applied_, op.peer, end);
  }
}

// Leaves current_ as it is; callers raise it afterwards.
void Tracker::forward_now(PeerID peer, Counter from, Counter to) {
  std::vector<SpanStatusUpdate> updates;
  if (from < to) forward(IdSpan(peer, from, to), updates);
  reindex_leaves(rope_.update(std::move(updates), false));
}

void Tracker::insert_unit(IdFull op, std::uint64_t pos, RichtextChunk content) {
  // The op is already recorded, so only its status has to come back. With applied at 5 and current
  // at 0, op counter 2 forwards [0, 3), earlier ops of the peer included, and current becomes 3.
  if (applied_.get_or_zero(op.peer) > op.counter) {
    Counter cur = current_.get_or_zero(op.peer);
    if (op.counter < 0 || current_.empty() || cur <= op.counter) {
      forward_now(op.peer, cur, saturating_counter_add(op.counter, 1));
    }
    raise(current_, op.peer, saturating_counter_add(op.counter, 1));
    return;
  }
  insert(op, pos, content, true);
}

void Tracker::remove(ID op, ID target, std::uint64_t pos, std::uint64_t len, bool reversed) {
  if (len == 0) return;
  PeerID p = op.peer;
  Counter c = op.counter;
  Counter last = saturating_counter_add(c, static_cast<std::int64_t>(len) - 1);
  Counter u = applied_.get_or_zero(p);
  if (c < u) {
    Counter cur = current_.get_or_zero(p);
    if (cur <= last) forward_now(p, cur, saturating_counter_add(c, static_cast<std::int64_t>(len)));
    if (last < u) {
      raise(current_, p, saturating_counter_add(last, 1));
      return;
    }
    // Part of the delete is already recorded. For counter 0, length 5 and applied 2, k is 2: three
    // units remain from counter 2, and a target of 1 becomes 3. A reversed delete took its last
    // units first, so its target start stays. pos stays in both cases, as the units already
    // deleted no longer take up positions.
    auto k = static_cast<std::uint64_t>(u - c);
    len -= k;
    if (!reversed) target.counter = saturating_counter_add(target.counter, static_cast<std::int64_t>(k));
    c = u;
  }
  std::vector<IdSpan> removed;
  std::vector<Leaf> split = rope_.remove(target, pos, len, reversed, [&](const FugueSpan& s) {
    removed.push_back(span_id_range(s, reversed));
    if (s.id.peer == kPeerIdMax) deleted_unknown_ = true;
  });
  Counter r = c;
  // Op counters go to the removed pieces in the order the rope reported them: pieces of 2 and 3
  // units from counter 2 start at 2 and 4. Each entry stores target ids rather than a leaf, so
  // later splits of the target don't outdate it.
  for (const IdSpan& s : removed) {
    index_.push(ID{p, r}, Cursor::remove(s));
    r = saturating_counter_add(r, s.atom_len());
  }
  reindex_leaves(split);
  Counter end = saturating_counter_add(c, static_cast<std::int64_t>(len));
  raise(current_, p, end);
  raise(applied_, p, end);
}

void Tracker::move_item(IdFull op, ID deleted_id, std::uint64_t from_pos, std::uint64_t to_pos) {
  if (applied_.get_or_zero(op.peer) > op.counter) {
    Counter cur = current_.get_or_zero(op.peer);
    if (op.counter < 0 || current_.empty() || cur <= op.counter) {
      forward_now(op.peer, cur, saturating_counter_add(op.counter, 1));
    }
    raise(current_, op.peer, saturating_counter_add(op.counter, 1));
    return;
  }
  std::optional<ID> taken;
  reindex_leaves(rope_.remove(deleted_id, from_pos, 1, false, [&](const FugueSpan& s) {
    // The index entry needs the id of the removed unit, so that a retreat can bring that unit
    // back.
    taken = ID{s.id.peer, s.id.counter};
    if (s.id.peer == kPeerIdMax) deleted_unknown_ = true;
  }));
  if (op.peer == kPeerIdMax) op.lamport = 0xFFFFFFFFu;
  FugueSpan anchor;
  anchor.id = op;
  anchor.content = RichtextChunk::move_anchor();
  RopeInsertResult placed = rope_.insert(to_pos, anchor, leaf_of_id());
  reindex_leaves(placed.split);
  if (!taken) panic(kUnwrapNone);
  index_.push(op.id(), Cursor::move(*taken, placed.leaf));
  if (op.counter < 0x7FFFFFFF) {
    raise(current_, op.peer, op.counter + 1);
    raise(applied_, op.peer, op.counter + 1);
  }
}

// Changes only the delete count; nullopt leaves the future flag alone. Because it is a count, a
// unit deleted by two concurrent ops stays hidden when one of them is retreated: 2 - 1 = 1.
// Targets must be inserted units or move anchors, hence the panic on a delete record.
void Tracker::touch_targets(const IdSpan& target, std::int16_t delta, std::vector<SpanStatusUpdate>& out,
                            bool* visited) const {
  for (const CursorPiece& piece : index_.iter_span(target)) {
    if (visited) *visited = true;
    if (auto* ins = std::get_if<InsertPiece>(&piece)) {
      out.push_back({ins->leaf, ins->span, delta, std::nullopt});
    } else if (auto* mv = std::get_if<MovePiece>(&piece)) {
      out.push_back({mv->to, IdSpan(mv->id.peer, mv->id.counter, mv->id.counter + 1), delta, std::nullopt});
    } else {
      panic("internal error: entered unreachable code");
    }
  }
}

void Tracker::retreat(const IdSpan& span, std::vector<SpanStatusUpdate>& out) const {
  for (const CursorPiece& piece : index_.iter_span(span)) {
    if (auto* ins = std::get_if<InsertPiece>(&piece)) {
      out.push_back({ins->leaf, ins->span, 0, true});
    } else if (auto* del = std::get_if<DeletePiece>(&piece)) {
      touch_targets(del->target, -1, out);
    } else {
      const auto& mv = std::get<MovePiece>(piece);
      bool visited = false;
      touch_targets(IdSpan(mv.from.peer, mv.from.counter, mv.from.counter + 1), -1, out, &visited);
      // A move always has a source unit, so finding none means the index no longer matches the
      // rope.
      if (!visited) panic("assertion failed: visited");
      out.push_back({mv.to, IdSpan(mv.id.peer, mv.id.counter, mv.id.counter + 1), 0, true});
    }
  }
}

void Tracker::forward(const IdSpan& span, std::vector<SpanStatusUpdate>& out) const {
  for (const CursorPiece& piece : index_.iter_span(span)) {
    if (auto* ins = std::get_if<InsertPiece>(&piece)) {
      out.push_back({ins->leaf, ins->span, 0, false});
    } else if (auto* del = std::get_if<DeletePiece>(&piece)) {
      touch_targets(del->target, 1, out);
    } else {
      const auto& mv = std::get<MovePiece>(piece);
      touch_targets(IdSpan(mv.from.peer, mv.from.counter, mv.from.counter + 1), 1, out);
      out.push_back({mv.to, IdSpan(mv.id.peer, mv.id.counter, mv.id.counter + 1), 0, false});
    }
  }
}

void Tracker::checkout(const VersionVector& version, bool on_diff_status) {
  if (on_diff_status) rope_.clear_diff_status();
  // Both versions keep their entries sorted by peer; the current one changes only at the end.
  std::vector<SpanStatusUpdate> updates;
  updates.reserve(8);  // a checkout between neighbouring versions moves a few spans
  // A peer absent from the target counts as 0. From {1: 4, 2: 2} to {1: 3}, this retreats [3, 4)
  // of peer 1 and [0, 2) of peer 2.
  for (const auto& [peer, end] : current_) {
    Counter t = std::max<Counter>(0, version.get_or_zero(peer));
    if (end > 0 && t < end) retreat(IdSpan(peer, t, end), updates);
  }
  for (const auto& [peer, end] : version) {
    Counter w = std::max<Counter>(0, current_.get_or_zero(peer));
    if (end > 0 && w < end) forward(IdSpan(peer, w, end), updates);
  }
  // On diff status the plain statuses still show the start version, so current_ must stay there
  // too.
  if (!on_diff_status) current_ = version;
  reindex_leaves(rope_.update(std::move(updates), on_diff_status));
}

// Pass the version of the preceding diff checkout. With any other, current_ would disagree with
// the statuses and the next checkout would move the wrong ops.
void Tracker::settle_diff_status(const VersionVector& version) {
  rope_.adopt_diff_status();
  current_ = version;
}

}  // namespace kelm
