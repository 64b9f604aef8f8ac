#include "kelm/container/richtext/tracker/crdt_rope.hpp"

#include <algorithm>

#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

auto active = [](const TrackerCache& c) { return static_cast<std::uint64_t>(c.active_len); };
auto non_future = [](const TrackerCache& c) { return static_cast<std::uint64_t>(c.non_future_len); };

}  // namespace

void CrdtRope::index_leaf(Leaf leaf) {
  const FugueSpan& s = *tree_.get(leaf);
  index_[s.id.peer][s.id.counter] = leaf;
}

void CrdtRope::unindex_start(PeerID peer, Counter start) {
  auto it = index_.find(peer);
  if (it != index_.end()) it->second.erase(start);
}

std::optional<std::pair<Leaf, std::uint32_t>> CrdtRope::leaf_of_id(PeerID peer, Counter counter) const {
  auto it = index_.find(peer);
  if (it == index_.end()) return std::nullopt;
  auto at = it->second.upper_bound(counter);
  if (at == it->second.begin()) return std::nullopt;
  --at;
  const FugueSpan* s = tree_.get(at->second);
  if (!s || !s->contains(peer, counter)) return std::nullopt;
  return std::make_pair(at->second, static_cast<std::uint32_t>(counter - s->id.counter));
}

Leaf CrdtRope::push(const FugueSpan& span) {
  if (auto last = tree_.last(); last && tree_.get(*last)->can_merge(span)) {
    tree_.update(*last, [&](FugueSpan& s) { s.merge_right(span); });
    return *last;
  }
  Leaf leaf = tree_.push_back(span);
  index_leaf(leaf);
  return leaf;
}

Leaf CrdtRope::split(Leaf leaf, std::uint32_t offset) {
  FugueSpan right;
  tree_.update(leaf, [&](FugueSpan& s) {
    right = s.slice(offset, s.rle_len());
    s = s.slice(0, offset);
  });
  Leaf r = tree_.insert_after(leaf, right);
  index_leaf(r);
  return r;
}

CrdtRope::Cursor CrdtRope::active_query(std::uint64_t pos, Bias bias) const {
  auto found = tree_.find(pos, active, bias);
  if (!found) panic(kUnwrapNone);
  const FugueSpan& s = *tree_.get(found->leaf);
  auto offset = s.is_activated() ? static_cast<std::uint32_t>(found->offset) : 0u;
  return Cursor{found->leaf, offset};
}

std::optional<CrdtRope::Cursor> CrdtRope::first_non_future(Cursor at) const {
  if (tree_.total().non_future_len == 0) return std::nullopt;
  const FugueSpan& here = *tree_.get(at.leaf);
  if (!here.is_future() && at.offset < here.rle_len()) return at;
  auto next = tree_.next(at.leaf);
  for (int i = 0; i < 3 && next; ++i, next = tree_.next(*next)) {
    const FugueSpan& s = *tree_.get(*next);
    if (!s.is_future() && s.rle_len() > 0) return Cursor{*next, 0};
  }
  std::uint64_t p = tree_.prefix(at.leaf, non_future) + (here.is_future() ? 0 : at.offset);
  if (p >= static_cast<std::uint64_t>(tree_.total().non_future_len)) return std::nullopt;
  auto found = tree_.find(p, non_future, Bias::Left);
  if (!found || !found->inside) panic("internal error: entered unreachable code: non-future rank must exist");
  return Cursor{found->leaf, static_cast<std::uint32_t>(found->offset)};
}

OptCompactId CrdtRope::unit_origin_left(Cursor at) const {
  const FugueSpan& s = *tree_.get(at.leaf);
  if (at.offset == 0) return s.origin_left;
  return compact_id(s.id.peer, saturating_counter_add(s.id.counter, std::int64_t{at.offset} - 1));
}

int CrdtRope::compare_positions(const std::optional<Cursor>& a, const std::optional<Cursor>& b) const {
  if (!a || !b) return a ? -1 : b ? 1 : 0;
  if (a->leaf != b->leaf) return tree_.compare(a->leaf, b->leaf);
  return a->offset < b->offset ? -1 : a->offset > b->offset ? 1 : 0;
}

Leaf CrdtRope::insert_at(Cursor at, const FugueSpan& span) {
  const FugueSpan& x = *tree_.get(at.leaf);
  if (at.offset == 0 && span.can_merge(x)) {
    Counter old_start = x.id.counter;
    PeerID peer = x.id.peer;
    tree_.update(at.leaf, [&](FugueSpan& s) { s.merge_left(span); });
    unindex_start(peer, old_start);
    index_leaf(at.leaf);
    return at.leaf;
  }
  if (at.offset == x.rle_len() && x.can_merge(span)) {
    tree_.update(at.leaf, [&](FugueSpan& s) { s.merge_right(span); });
    return at.leaf;
  }
  Leaf placed;
  if (at.offset == 0) {
    placed = tree_.insert_before(at.leaf, span);
  } else if (at.offset == x.rle_len()) {
    placed = tree_.insert_after(at.leaf, span);
  } else {
    Leaf right = split(at.leaf, at.offset);
    placed = tree_.insert_before(right, span);
  }
  index_leaf(placed);
  return placed;
}

Leaf CrdtRope::insert(std::uint64_t pos, FugueSpan span) {
  if (tree_.empty()) {
    if (pos != 0) panic("assertion `left == right` failed");
    return push(span);
  }
  Cursor start = active_query(pos, Bias::End);
  const FugueSpan& l = *tree_.get(start.leaf);
  if (start.offset == 0) {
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
  if (e_from >= l.rle_len()) {
    e_leaf = tree_.next(start.leaf);
    e_from = 0;
  }
  while (e_leaf) {
    const FugueSpan& whole = *tree_.get(*e_leaf);
    if (!whole.is_future()) break;
    FugueSpan e = e_from == 0 ? whole : whole.slice(e_from, whole.rle_len());
    Cursor e_end{*e_leaf, whole.rle_len()};
    bool go_on = true;
    bool differs = e.origin_left != span.origin_left;
    if (differs && (!e.origin_left || !in_visited(*e.origin_left))) break;
    visited.push_back({e.id.peer, e.id.counter, saturating_counter_add(e.id.counter, e.rle_len())});
    if (differs) {
      if (!scanning) insert_pos = e_end;
    } else {
      bool tie = false;
      if (e.origin_right == span.origin_right) {
        tie = true;
      } else {
        std::optional<Cursor> e_parent;
        if (e.origin_right) {
          if (auto at = leaf_of_id(e.origin_right->peer(), e.origin_right->counter())) {
            Cursor c{at->first, at->second};
            if (unit_origin_left(c) == span.origin_left) e_parent = c;
          }
        }
        int cmp = compare_positions(e_parent, right_parent);
        if (cmp < 0) {
          scanning = true;
        } else if (cmp > 0) {
          scanning = false;
          insert_pos = e_end;
        } else {
          tie = true;
        }
      }
      if (tie) {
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
  return insert_at(insert_pos, span);
}

void CrdtRope::delete_piece(Leaf leaf, ID& target, const std::function<void(const FugueSpan&)>& notify) {
  const FugueSpan& s = *tree_.get(leaf);
  if (!s.is_activated()) panic("assertion failed: elem.is_activated()");
  if (notify) notify(s);
  std::uint32_t len = s.rle_len();
  tree_.update(leaf, [&](FugueSpan& piece) {
    piece.status.delete_times = 1;
    if (piece.is_unknown() && piece.id.lamport == 0xFFFFFFFFu) {
      if (unknown_real_ids_.size() >= 0xFFFFFFFFu) panic("unknown_real_ids overflow");
      piece.id.lamport = static_cast<Lamport>(unknown_real_ids_.size());
      unknown_real_ids_.push_back({target.peer, target.counter, piece.id.counter});
    }
  });
  target.counter = saturating_counter_add(target.counter, len);
}

void CrdtRope::remove(ID target, std::uint64_t pos, std::uint64_t len, bool reversed,
                      const std::function<void(const FugueSpan&)>& notify) {
  if (len == 0) return;
  if (reversed && len > 1) {
    for (std::uint64_t j = len; j-- > 0;) {
      remove(ID{target.peer, saturating_counter_add(target.counter, static_cast<std::int64_t>(j))}, pos + j, 1, false,
             notify);
    }
    return;
  }
  Cursor at = active_query(pos, Bias::Left);
  std::uint64_t left = len;
  std::optional<Leaf> leaf = at.leaf;
  std::uint32_t offset = at.offset;
  while (left > 0) {
    if (!leaf) panic(kUnwrapNone);
    const FugueSpan& s = *tree_.get(*leaf);
    if (!s.is_activated() || offset >= s.rle_len()) {
      leaf = tree_.next(*leaf);
      offset = 0;
      continue;
    }
    auto take = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, s.rle_len() - offset));
    Leaf piece = offset > 0 ? split(*leaf, offset) : *leaf;
    if (take < tree_.get(piece)->rle_len()) split(piece, take);
    delete_piece(piece, target, notify);
    left -= take;
    leaf = tree_.next(piece);
    offset = 0;
  }
}

void CrdtRope::update(const std::vector<SpanStatusUpdate>& updates, bool on_diff_status) {
  for (const SpanStatusUpdate& u : updates) {
    Counter lo = u.start <= u.end ? u.start : saturating_counter_add(u.end, 1);
    Counter hi = u.start <= u.end ? u.end : saturating_counter_add(u.start, 1);
    Counter c = lo;
    while (c < hi) {
      auto at = leaf_of_id(u.peer, c);
      if (!at) panic(kUnwrapNone);
      Leaf leaf = at->first;
      if (at->second > 0) leaf = split(leaf, at->second);
      const FugueSpan& s = *tree_.get(leaf);
      std::int64_t room = std::int64_t{s.rle_len()};
      std::int64_t want = std::int64_t{hi} - c;
      if (want < room) split(leaf, static_cast<std::uint32_t>(want));
      std::uint32_t n = tree_.get(leaf)->rle_len();
      tree_.update(leaf, [&](FugueSpan& piece) {
        if (!on_diff_status) {
          if (u.set_future) piece.status.future = *u.set_future;
          piece.status.delete_times = static_cast<std::int16_t>(piece.status.delete_times + u.delete_times_delta);
          return;
        }
        if (!piece.diff_status.has_value) {
          piece.diff_status = OptionalStatus{true, piece.status.future, piece.status.delete_times};
        }
        if (u.set_future) piece.diff_status.future = *u.set_future;
        piece.diff_status.delete_times =
            static_cast<std::int16_t>(piece.diff_status.delete_times + u.delete_times_delta);
      });
      c = saturating_counter_add(c, n);
    }
  }
}

void CrdtRope::clear_diff_status() {
  std::vector<Leaf> changed;
  tree_.visit_where([](const TrackerCache& c) { return c.changed > 0; },
                    [&](Leaf leaf, const FugueSpan&) { changed.push_back(leaf); });
  for (Leaf leaf : changed) tree_.update(leaf, [](FugueSpan& s) { s.diff_status = OptionalStatus{}; });
}

std::optional<std::pair<ID, std::uint32_t>> CrdtRope::id_at(std::uint64_t pos) const {
  if (pos >= active_len()) return std::nullopt;
  Cursor at = active_query(pos, Bias::Left);
  const FugueSpan& s = *tree_.get(at.leaf);
  if (!s.is_activated() || at.offset >= s.rle_len()) return std::nullopt;
  ID id{s.id.peer, saturating_counter_add(s.id.counter, at.offset)};
  if (s.is_unknown() && s.id.lamport != 0xFFFFFFFFu && s.id.lamport < unknown_real_ids_.size()) {
    const UnknownRealId& row = unknown_real_ids_[s.id.lamport];
    id = ID{row.peer, saturating_counter_add(row.counter, std::int64_t{s.id.counter} + at.offset - row.base)};
  }
  return std::make_pair(id, s.rle_len() - at.offset);
}

}  // namespace kelm
