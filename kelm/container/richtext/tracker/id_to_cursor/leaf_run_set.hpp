// Which rope leaves hold the units of one insert op run, in unit order: a short list of
// (leaf, length) runs, or, once a run list fragments into many runs, a B-tree of runs with
// per-node length sums so that offset queries and range updates stay logarithmic.
//
//   auto set = kelm::LeafRunSet::single(leaf_a, 10);
//   set.update_range(4, 6, leaf_b);   // units 4 and 5 now lie in leaf_b
//   set.leaf_at(5);                   // leaf_b
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kelm/btree/btree.hpp"

namespace kelm {

struct LeafRun {
  Leaf leaf;
  std::uint32_t len = 0;
  friend bool operator==(const LeafRun&, const LeafRun&) = default;
};

// One re-pointing of units [from, to) of a set to a leaf.
struct LeafRangeUpdate {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  Leaf leaf;
};

class LeafRunSet {
 public:
  // A list form this long turns into the tree form at its next single-range update.
  static constexpr std::size_t kTreeFormRuns = 32;
  // Batch updates of sets up to this many units rebuild the set unit by unit.
  static constexpr std::uint32_t kUnitRebuildLen = 256;

  static LeafRunSet single(Leaf leaf, std::uint32_t len);

  std::uint32_t len() const;
  bool is_tree_form() const { return tree_.has_value(); }
  std::size_t run_count() const { return tree_ ? tree_->size() : runs_.size(); }
  std::vector<LeafRun> runs() const;
  // The leaf holding unit `offset`; an offset past the end is a broken invariant.
  Leaf leaf_at(std::uint32_t offset) const;
  void update_range(std::uint32_t from, std::uint32_t to, Leaf leaf);
  void update_many(const std::vector<LeafRangeUpdate>& updates);

  // List form only: the last run, grown by the units of a one-unit insert into its leaf.
  const LeafRun& last_run() const { return runs_.back(); }
  void grow_last_run(std::uint32_t n);

  // Calls f(run, unit offset of the run) for each run overlapping [lo, hi), in order.
  template <class F>
  void for_each_overlapping(std::uint32_t lo, std::uint32_t hi, F&& f) const {
    if (!tree_) {
      std::uint32_t s = 0;
      for (const LeafRun& r : runs_) {
        if (s >= hi) break;
        if (s + r.len > lo) f(r, s);
        s += r.len;
      }
      return;
    }
    auto found = tree_->find(lo, measure, Bias::Left);
    if (!found) return;
    std::uint32_t s = lo - static_cast<std::uint32_t>(found->offset);
    for (std::optional<Leaf> at = found->leaf; at && s < hi; at = tree_->next(*at)) {
      const LeafRun& r = *tree_->get(*at);
      f(r, s);
      s += r.len;
    }
  }

 private:
  struct Traits {
    using Agg = std::uint64_t;
    static Agg measure(const LeafRun& r) { return r.len; }
  };
  using Tree = BTree<LeafRun, Traits>;
  static std::uint64_t measure(const std::uint64_t& a) { return a; }

  void update_list_range(std::uint32_t from, std::uint32_t to, Leaf leaf);
  void update_tree_range(std::uint32_t from, std::uint32_t to, Leaf leaf);
  // Makes a run boundary at unit `at` of the tree form; the run starting there, if any.
  std::optional<Leaf> split_tree_at(std::uint32_t at);

  std::vector<LeafRun> runs_;
  std::uint32_t len_ = 0;
  std::optional<Tree> tree_;
};

}  // namespace kelm
