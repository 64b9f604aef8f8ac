// The index against a naive model that maps every inserted unit to its leaf: after any mix of
// pushes (typing, pasting) and single or batched re-pointing, every unit is found at the
// model's leaf, and iteration over any span hands out exactly the model's units in order.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <map>

#include "kelm/container/richtext/tracker/id_to_cursor/id_to_cursor.hpp"
#include "base/testing/uniform_draws.hpp"

using base::testing::uniform_in_range;

namespace kelm {
namespace {

using Model = std::map<std::pair<PeerID, Counter>, Leaf>;

Leaf random_leaf() { return Leaf{*uniform_in_range<std::uint32_t>(0, 6), 0}; }

// A forward span of recorded units of one peer.
IdSpan random_span(PeerID peer, Counter end) {
  Counter a = *uniform_in_range<Counter>(0, end), b = *uniform_in_range<Counter>(0, end);
  if (a > b) std::swap(a, b);
  return IdSpan(peer, a, b + 1);
}

RC_GTEST_PROP(IdToCursorProperties, UnitsAreFoundWhereTheModelPutsThem, ()) {
  IdToCursor index;
  Model model;
  std::map<PeerID, Counter> next;
  const int steps = *rc::gen::inRange(1, 60);
  for (int i = 0; i < steps; ++i) {
    PeerID peer = *uniform_in_range<PeerID>(1, 4);
    Counter& end = next[peer];
    int kind = end == 0 ? 0 : *uniform_in_range(0, 3);
    if (kind == 0) {
      std::uint32_t len = *rc::gen::element<std::uint32_t>(1, 1, 1, 2, 7, 300, 600);
      Leaf leaf = random_leaf();
      index.push(ID{peer, end}, Cursor::insert(leaf, len));
      for (std::uint32_t k = 0; k < len; ++k) model[{peer, end + static_cast<Counter>(k)}] = leaf;
      end += static_cast<Counter>(len);
    } else if (kind == 1) {
      IdSpan span = random_span(peer, end);
      Leaf leaf = random_leaf();
      index.update_insert(span, leaf);
      for (Counter c = span.counter.start; c < span.counter.end; ++c) model[{peer, c}] = leaf;
    } else {
      std::vector<std::pair<IdSpan, Leaf>> items;
      const int n = *rc::gen::inRange(1, 5);
      for (int j = 0; j < n; ++j) {
        auto it = next.begin();
        std::advance(it, *uniform_in_range<std::size_t>(0, next.size()));
        if (it->second == 0) continue;
        items.emplace_back(random_span(it->first, it->second), random_leaf());
      }
      index.update_insert_many(items);
      for (auto& [span, leaf] : items) {
        for (Counter c = span.counter.start; c < span.counter.end; ++c) model[{span.peer, c}] = leaf;
      }
    }
  }
  for (const auto& [id, leaf] : model) RC_ASSERT(index.leaf_of_id(ID{id.first, id.second}) == leaf);
  for (const auto& [peer, end] : next) {
    RC_ASSERT(!index.leaf_of_id(ID{peer, end}).has_value());
    if (end == 0) continue;
    IdSpan span = random_span(peer, end);
    Counter at = span.counter.start;
    for (const CursorPiece& piece : index.iter_span(span)) {
      const auto& ins = std::get<InsertPiece>(piece);
      RC_ASSERT(ins.span.counter.start == at);
      for (Counter c = ins.span.counter.start; c < ins.span.counter.end; ++c) RC_ASSERT((model[{peer, c}] == ins.leaf));
      at = ins.span.counter.end;
    }
    RC_ASSERT(at == span.counter.end);
  }
}

}  // namespace
}  // namespace kelm
