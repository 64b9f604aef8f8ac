// Many children under one parent: insertion in key order, removal and lookups by index must stay
// logarithmic per child, so the time per run grows as n log n.
//
// The children get keys of one fixed length, inserted in scattered order, so that what is
// measured is the sibling set and not the length of generated keys (appending after the last
// key lengthens keys by a byte every 127 children).
#include <benchmark/benchmark.h>

#include "kelm/container/tree/tree_state.hpp"

namespace kelm {
namespace {

FractionalIndex scattered_key(std::uint32_t i) {
  const std::uint32_t k = i * 2654435761u;  // a bijection of 32-bit numbers
  return FractionalIndex::from_bytes({static_cast<std::uint8_t>(k >> 24), static_cast<std::uint8_t>(k >> 16),
                                      static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k), 0x80});
}

void create_and_index_children(benchmark::State& state) {
  const auto n = static_cast<Counter>(state.range(0));
  std::vector<FractionalIndex> keys;
  for (Counter i = 0; i < n; ++i) keys.push_back(scattered_key(static_cast<std::uint32_t>(i)));
  for (auto _ : state) {
    TreeState tree(1);
    const TreeParentId root = TreeParentId::root();
    for (Counter i = 0; i < n; ++i) {
      auto moved = tree.move_node(TreeID{1, i}, root, IdFull{1, static_cast<Lamport>(i), i}, keys[i], true);
      if (!moved.ok()) state.SkipWithError("move refused");
    }
    const SiblingSet& children = tree.children(root);
    std::size_t found = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (tree.index_of(children[i].id) == i) ++found;
    }
    if (found != static_cast<std::size_t>(n)) state.SkipWithError("index lookup disagrees");
    // Moving every child under another parent empties the set one removal at a time.
    for (Counter i = 0; i < n; ++i) {
      auto moved = tree.move_node(TreeID{1, i}, TreeParentId::deleted(), IdFull{1, static_cast<Lamport>(n + i), n + i},
                                  std::nullopt, false);
      benchmark::DoNotOptimize(moved);
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(create_and_index_children)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
}  // namespace kelm

BENCHMARK_MAIN();
