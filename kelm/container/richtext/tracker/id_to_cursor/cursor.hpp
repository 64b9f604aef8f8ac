// What the text tracker recorded for a run of op ids: where an insert's units now lie, which
// units a delete removed (in the order it visited them), or where a moved element went.
#pragma once

#include <cstdint>
#include <variant>

#include <boost/container/small_vector.hpp>

#include "kelm/container/richtext/tracker/id_to_cursor/leaf_run_set.hpp"
#include "kelm/core/ids.hpp"

namespace kelm {

struct InsertCursor {
  LeafRunSet set;
};
// Delete op unit k removed target unit k, counted in the target's own direction.
struct DeleteCursor {
  IdSpan target;
};
struct MoveCursor {
  ID from;  // the moved element's unit before the move
  Leaf to;  // the leaf of its new place
};

struct Cursor {
  std::variant<InsertCursor, DeleteCursor, MoveCursor> v;

  static Cursor insert(Leaf leaf, std::uint32_t len) { return Cursor{InsertCursor{LeafRunSet::single(leaf, len)}}; }
  static Cursor remove(IdSpan target) { return Cursor{DeleteCursor{target}}; }
  static Cursor move(ID from, Leaf to) { return Cursor{MoveCursor{from, to}}; }

  // The number of op counters covered.
  std::uint32_t rle_len() const;
  // Whether `next`, recorded for the ops right after this cursor's, can join it.
  bool can_merge(const Cursor& next) const;
  void merge(const Cursor& next);
};

struct CursorEntry {
  Counter counter = 0;
  Cursor cursor;
};

// Iteration results, clipped to the queried ids.
struct InsertPiece {
  IdSpan span;  // the queried peer, forward
  Leaf leaf;
};
struct DeletePiece {
  IdSpan target;  // keeps the target's direction
};
struct MovePiece {
  ID id;  // the move op
  ID from;
  Leaf to;
};
using CursorPiece = std::variant<InsertPiece, DeletePiece, MovePiece>;
// A span of one transaction mostly maps to one or two pieces: kept inline, off the heap.
using CursorPieces = boost::container::small_vector<CursorPiece, 2>;

// Id spans as delete cursors join them: the same peer, the second continuing the first in its
// direction; a one-unit span joins in either direction.
bool id_span_can_merge(const IdSpan& s, const IdSpan& o);
IdSpan id_span_merge(const IdSpan& s, const IdSpan& o);

}  // namespace kelm
