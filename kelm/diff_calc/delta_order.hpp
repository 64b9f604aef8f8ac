// Text and list diffs in one order, whatever order their parts arrive in. Two ways of reading
// the same change (a tracker replayed from the walk's start or from the sequence's first op, or
// the ops' own deltas composed one after another) place a deletion on either side of an insert
// at its place; what the change does is the same, and it reads the same way. Between two retains
// a text's deleted units come first, as one delete, and then its inserts in document order; a
// list's inserts come first, in document order, and then its deletes as one (the sequence
// delta's own normal form).
//
//   kelm::TextDeltaInOrder out;
//   out.retain(3); out.insert(ChunkValue::text(chunk)); out.remove(1);
//   kelm::ChunkDelta d = out.take();   // r3 d1 i…; trailing retains dropped
//   kelm::put_in_order(list_diff);     // r3 i… d1 for a list's items, continuing runs joined
#pragma once

#include <cstdint>
#include <vector>

#include "kelm/container/list/list_diff.hpp"
#include "kelm/container/richtext/state/chunk_delta.hpp"

namespace kelm {

class TextDeltaInOrder {
 public:
  void retain(std::uint64_t n);
  void remove(std::uint64_t n);
  void insert(ChunkValue value);
  ChunkDelta take();

 private:
  void flush();

  ChunkDelta delta_;
  std::uint64_t retained_ = 0;
  std::uint64_t deleted_ = 0;
  std::vector<ChunkValue> inserted_;
};

// The same delta in that order.
ChunkDelta in_text_order(const ChunkDelta& delta);
// The list order for a list's items, whose neighbouring inserts that continue each other's ids join
// as well (normalize_list_diff), as a text's runs do.
void put_in_order(ListRawDiff& diff);

// Joins neighbouring retains, neighbouring deletes and inserts whose elements continue each
// other's ids: one change, one form, however the tracker cut its spans.
void normalize_list_diff(ListRawDiff& diff);

}  // namespace kelm
