/*
 * Maps op ids to what the tracker recorded for them, as one list of entries per peer. Lookups find
 * their first entry by binary search on the counter, so ids of a peer must be added in rising
 * order; nothing here sorts them. As spans move between leaves, the update functions rewrite the
 * leaves inside existing insert entries, leaving the entries' counters in place. Updates demand
 * that the whole span is covered, while iter_span passes over gaps.
 */
#include "kelm/container/richtext/tracker/id_to_cursor/id_to_cursor.hpp"

#include <algorithm>
#include <map>

#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

// The index of the entry with the greatest counter <= c; 0 when c is below every entry.
std::size_t entry_at_or_before(const std::vector<CursorEntry>& entries, std::int64_t c) {
  // With entries at 0, 10 and 15, counter 12 finds 15 as the first greater one and so yields index
  // 1. The caller must still check that the entry reaches that far.
  auto it = std::upper_bound(entries.begin(), entries.end(), c,
                             [](std::int64_t v, const CursorEntry& e) { return v < e.counter; });
  return it == entries.begin() ? 0 : static_cast<std::size_t>(it - entries.begin()) - 1;
}

// Computed in 64 bits so that an entry near the top of the counter range does not overflow.
std::int64_t entry_end(const CursorEntry& e) { return std::int64_t{e.counter} + e.cursor.rle_len(); }

InsertCursor& insert_of(CursorEntry& e, std::string_view move_text) {
  if (std::holds_alternative<MoveCursor>(e.cursor.v)) panic(move_text);
  auto* ins = std::get_if<InsertCursor>(&e.cursor.v);
  if (!ins) panic("internal error: entered unreachable code");
  return *ins;
}

}  // namespace

const std::vector<CursorEntry>* IdToCursor::entries(PeerID peer) const {
  auto it = map_.find(peer);
  return it == map_.end() ? nullptr : &it->second;
}

// Keeps the cursor as its own entry even where push would have joined or cut it.
void IdToCursor::append_unmerged(ID id, Cursor cursor) { map_[id.peer].push_back(CursorEntry{id.counter, std::move(cursor)}); }

void IdToCursor::push(ID id, Cursor cursor) {
  std::vector<CursorEntry>& entries = map_[id.peer];
  if (!entries.empty()) {
    CursorEntry& last = entries.back();
    // Joining needs adjacent counters as well as matching cursors, since an entry stores just its
    // first counter and offsets are counted from there.
    if (entry_end(last) == id.counter && last.cursor.can_merge(cursor) &&
        last.cursor.rle_len() + cursor.rle_len() <= kMaxMergedLen) {
      last.cursor.merge(cursor);
      return;
    }
  }
  auto* ins = std::get_if<InsertCursor>(&cursor.v);
  // A long insert is cut into several entries, all naming the same leaf. If kMaxEntryLen were 4,
  // ten units from counter 20 would become entries at 20, 24 and 28 with lengths 4, 4 and 2.
  if (ins && !ins->set.is_tree_form() && ins->set.len() > kMaxEntryLen) {
    if (ins->set.run_count() != 1) panic("assertion failed: set.set.len() == 1");
    Leaf leaf = ins->set.last_run().leaf;
    std::uint32_t len = ins->set.len();
    for (std::uint32_t k = 0; k < len; k += kMaxEntryLen) {
      std::uint32_t n = std::min(kMaxEntryLen, len - k);
      entries.push_back(CursorEntry{saturating_counter_add(id.counter, k), Cursor::insert(leaf, n)});
    }
    return;
  }
  entries.push_back(CursorEntry{id.counter, std::move(cursor)});
}

// Absent for an unknown peer and for a counter past the end of the entry found. A counter below
// the peer's first entry, or one that belongs to a delete, panics instead.
std::optional<Leaf> IdToCursor::leaf_of_id(ID id) const {
  const std::vector<CursorEntry>* entries = this->entries(id.peer);
  if (!entries || entries->empty()) return std::nullopt;
  if (id.counter < entries->front().counter) panic("index out of bounds");
  const CursorEntry& e = (*entries)[entry_at_or_before(*entries, id.counter)];
  std::int64_t offset = std::int64_t{id.counter} - e.counter;
  if (offset >= e.cursor.rle_len()) return std::nullopt;
  if (auto* ins = std::get_if<InsertCursor>(&e.cursor.v)) return ins->set.leaf_at(static_cast<std::uint32_t>(offset));
  if (auto* mv = std::get_if<MoveCursor>(&e.cursor.v)) {
    if (offset != 0) panic("assertion failed: pos == 0");
    return mv->to;
  }
  panic("internal error: entered unreachable code");
}

// Calls f with an entry index and a range relative to that entry. With entries covering 0..10 and
// 10..15, span 7..12 gives (0, 7, 10) and then (1, 0, 2). The span must run forward.
template <class F>
void IdToCursor::walk_insert_span(const std::vector<CursorEntry>& entries, const IdSpan& span, F&& f) const {
  if (entries.empty()) panic(kUnwrapNone);
  std::int64_t cur = span.counter.start, end = span.counter.end;
  for (std::size_t i = entry_at_or_before(entries, cur); i < entries.size() && cur < end; ++i) {
    const CursorEntry& e = entries[i];
    std::uint32_t len = e.cursor.rle_len();
    if (cur >= entry_end(e)) break;
    std::int64_t from = cur - e.counter;
    if (from < 0) break;  // a gap before the span: not covered
    std::int64_t to = std::min<std::int64_t>(end - e.counter, len);
    if (from > to) panic("assertion failed: from <= to");
    if (to > len) panic("assertion failed: to <= self.rle_len()");
    f(i, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to));
    cur = e.counter + to;
  }
  // An uncovered rest is a broken invariant; by then f has already run for the covered part.
  if (cur != end) panic("assertion `left == right` failed");
}

void IdToCursor::update_insert(const IdSpan& span, Leaf leaf) {
  auto it = map_.find(span.peer);
  if (it == map_.end()) panic(kUnwrapNone);
  std::vector<CursorEntry>& entries = it->second;
  walk_insert_span(entries, span, [&](std::size_t i, std::uint32_t from, std::uint32_t to) {
    insert_of(entries[i], "internal error: entered unreachable code: update_insert on Move").set.update_range(from, to, leaf);
  });
}

// Collects the ranges that fall into one entry and hands them to its leaf set in a single call,
// instead of changing the set once per item.
void IdToCursor::update_insert_many(const std::vector<std::pair<IdSpan, Leaf>>& items) {
  if (items.empty()) return;
  if (items.size() == 1) {
    update_insert(items[0].first, items[0].second);
    return;
  }
  std::map<PeerID, std::vector<const std::pair<IdSpan, Leaf>*>> by_peer;
  for (const auto& item : items) by_peer[item.first.peer].push_back(&item);
  for (auto& [peer, peer_items] : by_peer) {
    auto it = map_.find(peer);
    if (it == map_.end()) panic(kUnwrapNone);
    std::vector<CursorEntry>& entries = it->second;
    // Indices stay valid between collecting and applying, because neither step adds or removes
    // entries.
    std::map<std::size_t, std::vector<LeafRangeUpdate>> per_entry;
    for (const auto* item : peer_items) {
      walk_insert_span(entries, item->first, [&](std::size_t i, std::uint32_t from, std::uint32_t to) {
        if (from < to) per_entry[i].push_back(LeafRangeUpdate{from, to, item->second});
      });
    }
    for (auto& [i, updates] : per_entry) {
      insert_of(entries[i], "internal error: entered unreachable code: update_insert_many on Move").set.update_many(updates);
    }
  }
}

CursorPieces IdToCursor::iter_span(const IdSpan& span) const {
  CursorPieces out;
  // Taking the lower bound and the normalized end lets a reversed span be queried too; pieces come
  // out in rising op order either way.
  std::int64_t lo = span.counter.min(), hi = span.counter.norm_end();
  const std::vector<CursorEntry>* entries = this->entries(span.peer);
  if (!entries || entries->empty() || lo >= hi) return out;
  for (std::size_t i = entry_at_or_before(*entries, lo); i < entries->size(); ++i) {
    const CursorEntry& e = (*entries)[i];
    if (e.counter >= hi) break;
    std::int64_t len = e.cursor.rle_len();
    // The search may return an entry that ends before lo, when lo falls in a gap.
    if (entry_end(e) <= lo) continue;
    if (auto* ins = std::get_if<InsertCursor>(&e.cursor.v)) {
      auto from = static_cast<std::uint32_t>(std::max<std::int64_t>(lo - e.counter, 0));
      auto to = static_cast<std::uint32_t>(std::min<std::int64_t>(hi - e.counter, len));
      ins->set.for_each_overlapping(from, to, [&](const LeafRun& run, std::uint32_t s) {
        // s is where the run starts within the entry. For an entry at 100, a run at offset 4 of
        // length 6 and query 102..107, from is 2 and to is 7, so the piece covers 104..107.
        std::uint32_t a = std::max(from, s), b = std::min(to, s + run.len);
        out.push_back(InsertPiece{IdSpan(span.peer, e.counter + static_cast<Counter>(a), e.counter + static_cast<Counter>(b)),
                                  run.leaf});
      });
    } else if (auto* del = std::get_if<DeleteCursor>(&e.cursor.v)) {
      std::int64_t from = std::clamp<std::int64_t>(lo - e.counter, 0, len);
      std::int64_t to = std::clamp<std::int64_t>(hi - e.counter, 0, len);
      if (from != to) {
        // Op offsets select target units in the target's own direction: if ops 20..23 removed 9,
        // 8, 7, querying 21..23 slices 1..3 and yields 8, 7.
        out.push_back(DeletePiece{IdSpan(del->target.peer, del->target.counter.slice(static_cast<std::uint32_t>(from),
                                                                                     static_cast<std::uint32_t>(to)))});
      }
    } else {
      // A move covers one counter, so an entry that gets here lies wholly inside the query and
      // needs no clipping.
      const auto& mv = std::get<MoveCursor>(e.cursor.v);
      out.push_back(MovePiece{ID{span.peer, e.counter}, mv.from, mv.to});
    }
  }
  return out;
}

}  // namespace kelm
