// Where the content of every op id the text tracker applied is now. The tracker's rope splits
// and merges leaves constantly, so ids are never stored as positions: per peer, entries ordered
// by counter record a cursor - the leaves holding an insert's units, the units a delete removed,
// or the new place of a moved element. The tracker re-points insert cursors whenever rope
// content moves to another leaf, and the rope asks it for the leaf of an insert's origin.
//
//   kelm::IdToCursor index;
//   index.push(kelm::ID{1, 0}, kelm::Cursor::insert(leaf, 5));
//   index.update_insert(kelm::IdSpan(1, 2, 5), right_leaf);   // units 2..4 moved to right_leaf
//   index.leaf_of_id(kelm::ID{1, 3});                          // right_leaf
//   for (auto& piece : index.iter_span(kelm::IdSpan(1, 0, 5))) ...
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kelm/container/richtext/tracker/id_to_cursor/cursor.hpp"

namespace kelm {

class IdToCursor {
 public:
  // An entry appended by push covers at most this many units ...
  static constexpr std::uint32_t kMaxEntryLen = 256;
  // ... and a merge never grows one past this.
  static constexpr std::uint32_t kMaxMergedLen = 255;

  // Records the cursor of the ops starting at id; a peer's ops come in ascending counter order.
  void push(ID id, Cursor cursor);
  // Appends an entry as it is: no merge, no split (the tracker's placeholder for prior content).
  void append_unmerged(ID id, Cursor cursor);
  // The leaf that now holds the unit inserted by this op id (for a move op, the moved element's
  // new place); none for an unknown peer or a counter past the recorded ops.
  std::optional<Leaf> leaf_of_id(ID id) const;
  // Every unit inserted by the ops of the forward span now lies in `leaf`.
  void update_insert(const IdSpan& span, Leaf leaf);
  void update_insert_many(const std::vector<std::pair<IdSpan, Leaf>>& items);
  // Everything recorded for the ids of span, in counter order, clipped to the span.
  CursorPieces iter_span(const IdSpan& span) const;

  const std::vector<CursorEntry>* entries(PeerID peer) const;

 private:
  // Walks the entries covering the forward span and calls f(entry index, from, to).
  template <class F>
  void walk_insert_span(const std::vector<CursorEntry>& entries, const IdSpan& span, F&& f) const;

  std::unordered_map<PeerID, std::vector<CursorEntry>, PeerHash> map_;
};

}  // namespace kelm
