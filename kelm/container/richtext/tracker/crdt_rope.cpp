/*
 * Keeps the spans of a text in a tree, in document order, and works out where concurrent inserts
 * go. Positions given to insert, remove and id_at count active units only, while deleted and
 * future spans stay in the tree with their status. An insert finds its left and right origins and
 * then scans the future spans between them for its place. Status updates arrive by leaf and id
 * span, and can go to a separate diff status that is later cleared or adopted. Cutting a span
 * moves ids to new leaves, so methods that cut report those leaves.
 */
#include "kelm/container/richtext/tracker/crdt_rope.hpp"

#include <algorithm>

#include <boost/container/small_vector.hpp>

#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

// The two measures by which the tree is searched: units that are active, and units that are not
// future.
auto active = [](const TrackerCache& c) { return static_cast<std::uint64_t>(c.active_len); };
auto non_future = [](const TrackerCache& c) { return static_cast<std::uint64_t>(c.non_future_len); };

}  // namespace

// Joins the last span when it continues it, so the returned leaf may be one that already existed.
Leaf CrdtRope::push(const FugueSpan& span) {
  if (auto last = tree_.last(); last && tree_.get(*last)->can_merge(span)) {
    tree_.update(*last, [&](FugueSpan& s) { s.merge_right(span); });
    return *last;
  }
  return tree_.push_back(span);
}

Leaf CrdtRope::split(Leaf leaf, std::uint32_t offset, std::vector<Leaf>& made) {
  FugueSpan right;
  tree_.update(leaf, [&](FugueSpan& s) {
    // The right part must be copied out before s is cut. For length 5 and offset 2, the old leaf
    // keeps 0..2 and the new one gets 2..5.
    right = s.slice(offset, s.rle_len());
    s = s.slice(0, offset);
  });
  Leaf r = tree_.insert_after(leaf, right);
  made.push_back(r);
  return r;
}

CrdtRope::Cursor CrdtRope::active_query(std::uint64_t pos, Bias bias) const {
  auto found = tree_.find(pos, active, bias);
  if (!found) panic(kUnwrapNone);
  const FugueSpan& s = *tree_.get(found->leaf);
  // A span that is not active adds nothing to the active count, so the found offset has no meaning
  // in it and the cursor goes to its start.
  auto offset = s.is_activated() ? static_cast<std::uint32_t>(found->offset) : 0u;
  return Cursor{found->leaf, offset};
}

// Finds the first unit at or after the cursor that is not future, from cheap to costly: the
// cursor's own span, then up to three following leaves, then a search by rank.
std::optional<CrdtRope::Cursor> CrdtRope::first_non_future(Cursor at) const {
  if (tree_.total().non_future_len == 0) return std::nullopt;
  const FugueSpan& here = *tree_.get(at.leaf);
  if (!here.is_future() && at.offset < here.rle_len()) return at;
  auto next = tree_.next(at.leaf);
  for (int i = 0; i < 3 && next; ++i, next = tree_.next(*next)) {
    const FugueSpan& s = *tree_.get(*next);
    if (!s.is_future() && s.rle_len() > 0) return Cursor{*next, 0};
  }
  // The rank wanted is the number of non-future units before the cursor. If it equals the total,
  // none follows.
  std::uint64_t p = tree_.prefix(at.leaf, non_future) + (here.is_future() ? 0 : at.offset);
  if (p >= static_cast<std::uint64_t>(tree_.total().non_future_len)) return std::nullopt;
  auto found = tree_.find(p, non_future, Bias::Left);
  if (!found || !found->inside) panic("internal error: entered unreachable code: non-future rank must exist");
  return Cursor{found->leaf, static_cast<std::uint32_t>(found->offset)};
}

OptCompactId CrdtRope::unit_origin_left(Cursor at) const {
  const FugueSpan& s = *tree_.get(at.leaf);
  // Only the first unit of a span carries the stored origin; each later one has the unit before it
  // as its left origin. In a span starting at counter 10, offset 3 gives 12.
  if (at.offset == 0) return s.origin_left;
  return compact_id(s.id.peer, saturating_counter_add(s.id.counter, std::int64_t{at.offset} - 1));
}

int CrdtRope::compare_positions(const std::optional<Cursor>& a, const std::optional<Cursor>& b) const {
  // A missing position sorts after every present one, as if it were the end of the text.
  if (!a || !b) return a ? -1 : b ? 1 : 0;
  if (a->leaf != b->leaf) return tree_.compare(a->leaf, b->leaf);
  return a->offset < b->offset ? -1 : a->offset > b->offset ? 1 : 0;
}

Leaf CrdtRope::insert_at(Cursor at, const FugueSpan& span, std::vector<Leaf>& made) {
  const FugueSpan& x = *tree_.get(at.leaf);
  // Joining a neighbour is tried before adding a leaf. Strictly inside a span neither join
  // applies, so the span is cut and the new one goes between the halves.
  if (at.offset == 0 && span.can_merge(x)) {
    tree_.update(at.leaf, [&](FugueSpan& s) { s.merge_left(span); });
    return at.leaf;
  }
  if (at.offset == x.rle_len() && x.can_merge(span)) {
    tree_.update(at.leaf, [&](FugueSpan& s) { s.merge_right(span); });
    return at.leaf;
  }
  if (at.offset == 0) return tree_.insert_before(at.leaf, span);
  if (at.offset == x.rle_len()) return tree_.insert_after(at.leaf, span);
  Leaf right = split(at.leaf, at.offset, made);
  return tree_.insert_before(right, span);
}

// The position decides the origins, and the origins decide the place: the final spot can lie
// further right than the cursor, past future spans that sort first.
RopeInsertResult CrdtRope::insert(std::uint64_t pos, FugueSpan span, const LeafOfId& leaf_of_id) {
  if (tree_.empty()) {
    if (pos != 0) panic("assertion `left == right` failed");
    return RopeInsertResult{push(span), {}};
  }
  Cursor start = active_query(pos, Bias::End);
  const FugueSpan& l = *tree_.get(start.leaf);
  if (start.offset == 0) {
    // The left origin is then the last unit of the previous leaf: counter 4 with length 3 gives 6.
    // At the very start of the tree the span keeps the origin it came with.
    if (auto prev = tree_.prev(start.leaf)) {
      const FugueSpan& p = *tree_.get(*prev);
      if (p.rle_len() == 0) panic("assertion failed: left_node.elem().rle_len() > 0");
      span.origin_left = compact_id(p.id.peer, saturating_counter_add(p.id.counter, std::int64_t{p.rle_len()} - 1));
    }
  } else {
    if (start.offset > l.rle_len()) panic("assertion failed: left_node.elem().rle_len() >= start.offset()");
    span.origin_left = compact_id(l.id.peer, saturating_counter_add(l.id.counter, std::int64_t{start.offset} - 1));
  }
  std::optional<Cursor> right = first_non_future(start);
  std::optional<Cursor> right_parent;
  if (right) {
    const FugueSpan& r = *tree_.get(right->leaf);
    span.origin_right = compact_id(r.id.peer, saturating_counter_add(r.id.counter, right->offset));
    // The right origin counts as right parent only if it has the same left origin as the new span.
    // Inside a span this holds by itself, since the unit before it is that left origin. Otherwise
    // the parent stays empty and compares as the end.
    if (right->offset > 0 || r.origin_left == span.origin_left) right_parent = right;
  }

  // The Fugue scan over the future units after the cursor.
  struct Visited {
    PeerID peer;
    Counter start, end;
  };
  std::vector<Visited> visited;
  auto in_visited = [&](const CompactId& id) {
    return std::any_of(visited.begin(), visited.end(), [&](const Visited& v) {
      return v.peer == id.peer() && id.counter() >= v.start && id.counter() < v.end;
    });
  };
  Cursor insert_pos = start;
  bool scanning = false;
  std::optional<Leaf> e_leaf = start.leaf;
  std::uint32_t e_from = start.offset;
  // A cursor at the end of its span has nothing left to scan there, so the scan starts with the
  // next leaf.
  if (e_from >= l.rle_len()) {
    e_leaf = tree_.next(start.leaf);
    e_from = 0;
  }
  while (e_leaf) {
    const FugueSpan& whole = *tree_.get(*e_leaf);
    // The scan covers future spans only; the first other span ends it.
    if (!whole.is_future()) break;
    FugueSpan e = e_from == 0 ? whole : whole.slice(e_from, whole.rle_len());
    Cursor e_end{*e_leaf, whole.rle_len()};
    bool go_on = true;
    bool differs = e.origin_left != span.origin_left;
    // A span whose left origin is neither ours nor one already visited lies outside the subtrees
    // being compared, so the search is over.
    if (differs && (!e.origin_left || !in_visited(*e.origin_left))) break;
    visited.push_back({e.id.peer, e.id.counter, saturating_counter_add(e.id.counter, e.rle_len())});
    if (differs) {
      // A descendant of a visited span goes with its ancestor: the place moves past it, unless the
      // ancestor's own order is still open.
      if (!scanning) insert_pos = e_end;
    } else {
      bool tie = false;
      if (e.origin_right == span.origin_right) {
        tie = true;
      } else {
        std::optional<Cursor> e_parent;
        if (e.origin_right) {
          if (auto at = leaf_of_id(e.origin_right->to_id())) {
            const FugueSpan& holder = *tree_.get(*at);
            Cursor c{*at, static_cast<std::uint32_t>(e.origin_right->counter() - holder.id.counter)};
            // The same test as for right_parent: the unit counts only if it shares the new span's
            // left origin.
            if (unit_origin_left(c) == span.origin_left) e_parent = c;
          }
        }
        int cmp = compare_positions(e_parent, right_parent);
        if (cmp < 0) {
          // This sibling's right parent lies before ours, so the place is held where it is until a
          // later sibling settles whether to move past both.
          scanning = true;
        } else if (cmp > 0) {
          scanning = false;
          insert_pos = e_end;
        } else {
          tie = true;
        }
      }
      if (tie) {
        // Equal origins are ordered by peer, smaller first. With peers 1 and 2 at one spot, 1
        // stops before 2's span and 2 moves past 1's, so both orders of arrival give the same
        // text.
        if (e.id.peer > span.id.peer) {
          go_on = false;
        } else {
          scanning = false;
          insert_pos = e_end;
        }
      }
    }
    if (!go_on) break;
    e_leaf = tree_.next(*e_leaf);
    e_from = 0;
  }
  RopeInsertResult result;
  result.leaf = insert_at(insert_pos, span, result.split);
  return result;
}

void CrdtRope::delete_piece(Leaf leaf, ID& target, const std::function<void(const FugueSpan&)>& notify) {
  const FugueSpan& s = *tree_.get(leaf);
  if (!s.is_activated()) panic("assertion failed: elem.is_activated()");
  // Called before the change, so the callback still sees the span as active.
  if (notify) notify(s);
  std::uint32_t len = s.rle_len();
  tree_.update(leaf, [&](FugueSpan& piece) {
    piece.status.delete_times = 1;
    // An unknown span has no real ids of its own. On its first deletion the target's ids are
    // stored in a table row and the lamport field is reused as the row number, which id_at reads
    // back. The largest value means no row yet, so the size check keeps it from becoming a row
    // number.
    if (piece.is_unknown() && piece.id.lamport == 0xFFFFFFFFu) {
      if (unknown_real_ids_.size() >= 0xFFFFFFFFu) panic("unknown_real_ids overflow");
      piece.id.lamport = static_cast<Lamport>(unknown_real_ids_.size());
      unknown_real_ids_.push_back({target.peer, target.counter, piece.id.counter});
    }
  });
  // The next piece of the same removal continues with the ids after this one.
  target.counter = saturating_counter_add(target.counter, len);
}

std::vector<Leaf> CrdtRope::remove(ID target, std::uint64_t pos, std::uint64_t len, bool reversed,
                                   const std::function<void(const FugueSpan&)>& notify) {
  std::vector<Leaf> made;
  if (len == 0) return made;
  if (!reversed || len == 1) {
    remove_forward(target, pos, len, notify, made);
    return made;
  }
  // Works from right to left, one unit at a time, so that a removal does not shift the positions
  // still to come. With pos 5, target counter 10 and len 3, it removes 7 as 12, then 6 as 11, then
  // 5 as 10.
  for (std::uint64_t j = len; j-- > 0;) {
    remove_forward(ID{target.peer, saturating_counter_add(target.counter, static_cast<std::int64_t>(j))}, pos + j, 1,
                   notify, made);
  }
  return made;
}

void CrdtRope::remove_forward(ID target, std::uint64_t pos, std::uint64_t len,
                              const std::function<void(const FugueSpan&)>& notify, std::vector<Leaf>& made) {
  Cursor at = active_query(pos, Bias::Left);
  std::uint64_t left = len;
  std::optional<Leaf> leaf = at.leaf;
  std::uint32_t offset = at.offset;
  while (left > 0) {
    if (!leaf) panic(kUnwrapNone);
    const FugueSpan& s = *tree_.get(*leaf);
    // Spans that are not active are stepped over without counting towards len.
    if (!s.is_activated() || offset >= s.rle_len()) {
      leaf = tree_.next(*leaf);
      offset = 0;
      continue;
    }
    auto take = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, s.rle_len() - offset));
    // Status belongs to a whole span, so the part to delete is cut free first, front and then
    // back. In a span of 10 with offset 3 and 4 units to take, the pieces are 3, 4 and 3, and the
    // middle one is deleted.
    Leaf piece = offset > 0 ? split(*leaf, offset, made) : *leaf;
    if (take < tree_.get(piece)->rle_len()) split(piece, take, made);
    delete_piece(piece, target, notify);
    left -= take;
    leaf = tree_.next(piece);
    offset = 0;
  }
}

namespace {

// The counters lo..hi an update covers, however its span is written.
std::pair<std::int64_t, std::int64_t> normalized(const IdSpan& span) {
  return {span.counter.min(), span.counter.norm_end()};
}

// This is not document order; it only brings the updates of one leaf together.
bool leaf_before(const SpanStatusUpdate& a, const SpanStatusUpdate& b) {
  if (a.leaf.slot != b.leaf.slot) return a.leaf.slot < b.leaf.slot;
  return a.leaf.generation < b.leaf.generation;
}

}  // namespace

std::vector<Leaf> CrdtRope::update(std::vector<SpanStatusUpdate> updates, bool on_diff_status) {
  std::vector<Leaf> made;
  // Short lists use an insertion sort. Like stable_sort it keeps updates of one leaf in the order
  // given, which matters because a later set_future overrides an earlier one.
  if (updates.size() <= 20) {
    for (std::size_t i = 1; i < updates.size(); ++i) {
      for (std::size_t j = i; j > 0 && leaf_before(updates[j], updates[j - 1]); --j) std::swap(updates[j], updates[j - 1]);
    }
  } else {
    std::stable_sort(updates.begin(), updates.end(), leaf_before);
  }
  // Neighbours that continue each other become one update, in place.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < updates.size(); ++k) {
    const SpanStatusUpdate& u = updates[k];
    if (kept > 0) {
      SpanStatusUpdate& m = updates[kept - 1];
      auto [mlo, mhi] = normalized(m.span);
      auto [ulo, uhi] = normalized(u.span);
      // Only an update that makes the same change and starts exactly where the last one ends is
      // joined: 3..5 and 5..8 become 3..8.
      if (m.leaf == u.leaf && m.set_future == u.set_future && m.delete_times_delta == u.delete_times_delta &&
          m.span.peer == u.span.peer && mhi == ulo) {
        m.span = IdSpan(m.span.peer, static_cast<Counter>(mlo), static_cast<Counter>(uhi));
        continue;
      }
    }
    if (kept != k) updates[kept] = u;
    ++kept;
  }
  updates.erase(updates.begin() + static_cast<std::ptrdiff_t>(kept), updates.end());
  const std::vector<SpanStatusUpdate>& merged = updates;
  for (std::size_t i = 0; i < merged.size();) {
    std::size_t j = i + 1;
    while (j < merged.size() && merged[j].leaf == merged[i].leaf) ++j;
    // All updates of a leaf go in together: once the leaf is cut, its later units live in new
    // leaves and a separate call would not find them under this one.
    update_leaf(merged[i].leaf, merged.data() + i, merged.data() + j, on_diff_status, made);
    i = j;
  }
  return made;
}

void CrdtRope::update_leaf(Leaf leaf, const SpanStatusUpdate* first, const SpanStatusUpdate* last,
                           bool on_diff_status, std::vector<Leaf>& made) {
  const FugueSpan& span = *tree_.get(leaf);
  const std::int64_t len = span.rle_len(), base = span.id.counter;
  struct Range {
    std::int64_t from, to;
    const SpanStatusUpdate* update;
  };
  // A leaf mostly takes one update: its ranges and cuts stay off the heap.
  boost::container::small_vector<Range, 2> ranges;
  bool partial = false;
  for (const SpanStatusUpdate* u = first; u != last; ++u) {
    auto [lo, hi] = normalized(u->span);
    // Turns counters into offsets inside the leaf and trims them to it. With base 10 and length 5,
    // an update of 12..20 becomes 2..5; one that misses the leaf becomes empty and is dropped.
    std::int64_t from = std::clamp<std::int64_t>(lo - base, 0, len);
    std::int64_t to = std::clamp<std::int64_t>(hi - base, 0, len);
    if (from >= to) continue;
    ranges.push_back({from, to, u});
    partial = partial || from > 0 || to < len;
  }
  if (ranges.empty()) return;
  auto apply = [&](FugueSpan& piece, const SpanStatusUpdate& u) {
    if (!on_diff_status) {
      if (u.set_future) piece.status.future = *u.set_future;
      piece.status.delete_times = static_cast<std::int16_t>(piece.status.delete_times + u.delete_times_delta);
      return;
    }
    // The first change to the diff status starts from a copy of the real one, so deltas add to the
    // current count and the real status stays as it was.
    if (!piece.diff_status.has_value) {
      piece.diff_status = OptionalStatus{true, piece.status.future, piece.status.delete_times};
    }
    if (u.set_future) piece.diff_status.future = *u.set_future;
    piece.diff_status.delete_times = static_cast<std::int16_t>(piece.diff_status.delete_times + u.delete_times_delta);
  };
  // Every update covers the whole span (the common case: a span is what an op made): changed in
  // place, with no piece cut and copied.
  if (!partial) {
    tree_.update(leaf, [&](FugueSpan& s) {
      for (const Range& r : ranges) apply(s, *r.update);
    });
    return;
  }
  // Each range end becomes a cut, so a piece lies wholly inside or wholly outside each range.
  // Length 10 with ranges 2..5 and 4..8 gives cuts 0, 2, 4, 5, 8, 10, and the piece 4..5 takes
  // both updates.
  boost::container::small_vector<std::int64_t, 6> cuts{0, len};
  for (const Range& r : ranges) {
    cuts.push_back(r.from);
    cuts.push_back(r.to);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  // A copy, because the leaf that span refers to is overwritten by the first piece while later
  // pieces are still to be sliced.
  const FugueSpan whole = span;
  Leaf at = leaf;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    FugueSpan piece = whole.slice(static_cast<std::uint32_t>(cuts[k]), static_cast<std::uint32_t>(cuts[k + 1]));
    for (const Range& r : ranges) {
      if (r.from <= cuts[k] && cuts[k + 1] <= r.to) apply(piece, *r.update);
    }
    // The first piece stays in the old leaf and each later one goes after the piece before it,
    // which keeps the text order.
    if (k == 0) {
      tree_.update(leaf, [&](FugueSpan& s) { s = piece; });
    } else {
      at = tree_.insert_after(at, piece);
      made.push_back(at);
    }
  }
}

void CrdtRope::clear_diff_status() {
  for_each_with_diff_status([](FugueSpan& s) { s.diff_status = OptionalStatus{}; });
}

// Makes the diff status the real one and empties it, for the spans that have one; the others keep
// their status.
void CrdtRope::adopt_diff_status() {
  for_each_with_diff_status([](FugueSpan& s) {
    s.status = SpanStatus{s.diff_status.future, s.diff_status.delete_times};
    s.diff_status = OptionalStatus{};
  });
}

template <class F>
void CrdtRope::for_each_with_diff_status(const F& change) {
  boost::container::small_vector<Leaf, 8> changed;
  // The cached count lets the visit pass over subtrees with no changed span. Leaves are gathered
  // first and changed afterwards, so the tree is not altered while it is being walked.
  tree_.visit_where([](const TrackerCache& c) { return c.changed > 0; },
                    [&](Leaf leaf, const FugueSpan&) { changed.push_back(leaf); });
  for (Leaf leaf : changed) tree_.update(leaf, change);
}

// Also returns how many units of the span remain from pos on, so a caller can take the run in one
// go.
std::optional<std::pair<ID, std::uint32_t>> CrdtRope::id_at(std::uint64_t pos) const {
  if (pos >= active_len()) return std::nullopt;
  Cursor at = active_query(pos, Bias::Left);
  const FugueSpan& s = *tree_.get(at.leaf);
  if (!s.is_activated() || at.offset >= s.rle_len()) return std::nullopt;
  ID id{s.id.peer, saturating_counter_add(s.id.counter, at.offset)};
  if (s.is_unknown() && s.id.lamport != 0xFFFFFFFFu && s.id.lamport < unknown_real_ids_.size()) {
    const UnknownRealId& row = unknown_real_ids_[s.id.lamport];
    // The row maps the counter it was made with to a real id. With base 100 and real counter 20, a
    // unit at counter 103 gives 23.
    id = ID{row.peer, saturating_counter_add(row.counter, std::int64_t{s.id.counter} + at.offset - row.base)};
  }
  return std::make_pair(id, s.rle_len() - at.offset);
}

}  // namespace kelm
