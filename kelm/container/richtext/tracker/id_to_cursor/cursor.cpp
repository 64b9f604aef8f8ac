/*
 * Measures and joins the records kept for runs of op ids. Inserts join while their units stay in
 * one leaf, deletes join while their targets continue in one direction, and moves never join. Each
 * merge expects that its can_merge counterpart returned true.
 */
#include "kelm/container/richtext/tracker/id_to_cursor/cursor.hpp"

#include "kelm/core/panic.hpp"

namespace kelm {

std::uint32_t Cursor::rle_len() const {
  if (auto* ins = std::get_if<InsertCursor>(&v)) return ins->set.len();
  if (auto* del = std::get_if<DeleteCursor>(&v)) return del->target.atom_len();
  return 1;
}

bool id_span_can_merge(const IdSpan& s, const IdSpan& o) {
  if (s.peer != o.peer) return false;
  std::uint32_t sl = s.atom_len(), ol = o.atom_len();
  Counter a = s.counter.start;
  if (sl > 1) {
    if (o.counter.start != s.counter.end) return false;
    return ol <= 1 || s.counter.is_forward() == o.counter.is_forward();
  }
  // Two single units fix the direction by their order: 5 then 6 runs forward, 5 then 4 runs
  // backward.
  if (ol <= 1) return o.counter.start == a + 1 || o.counter.start == a - 1;
  return o.counter.is_forward() ? o.counter.start == a + 1 : o.counter.start == a - 1;
}

IdSpan id_span_merge(const IdSpan& s, const IdSpan& o) {
  std::uint32_t sl = s.atom_len(), ol = o.atom_len();
  Counter a = s.counter.start;
  // A single unit may be written in either direction, so its own end is not used: 7 down to 5
  // followed by unit 4 ends at 3.
  if (sl > 1 && ol == 1) return IdSpan(s.peer, a, s.counter.is_forward() ? o.counter.start + 1 : o.counter.start - 1);
  if (sl == 1 && ol == 1) return IdSpan(s.peer, a, o.counter.start == a + 1 ? a + 2 : a - 2);
  return IdSpan(s.peer, a, o.counter.end);
}

bool Cursor::can_merge(const Cursor& next) const {
  auto* a = std::get_if<InsertCursor>(&v);
  auto* b = std::get_if<InsertCursor>(&next.v);
  if (a && b) {
    if (a->set.is_tree_form() || b->set.is_tree_form()) return false;
    // One more unit in the last run's leaf just lengthens that run, which is what merge does.
    return b->set.len() == 1 && b->set.runs().front().leaf == a->set.last_run().leaf;
  }
  auto* da = std::get_if<DeleteCursor>(&v);
  auto* db = std::get_if<DeleteCursor>(&next.v);
  return da && db && id_span_can_merge(da->target, db->target);
}

void Cursor::merge(const Cursor& next) {
  auto* a = std::get_if<InsertCursor>(&v);
  auto* b = std::get_if<InsertCursor>(&next.v);
  if (a && b) {
    if (b->set.len() != 1) panic("assertion failed: b.len == 1");
    a->set.grow_last_run(b->set.runs().front().len);
    return;
  }
  auto* da = std::get_if<DeleteCursor>(&v);
  auto* db = std::get_if<DeleteCursor>(&next.v);
  if (!da || !db) panic("internal error: entered unreachable code");
  da->target = id_span_merge(da->target, db->target);
}

}  // namespace kelm
