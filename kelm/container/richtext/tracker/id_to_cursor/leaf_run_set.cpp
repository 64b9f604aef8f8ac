/*
 * Maps each unit of one insert run to its leaf, first as a plain list of runs and then as a B-tree
 * once a range update finds 32 runs in the list. `tree_` decides which form is live: while it is
 * set, `runs_` stays empty and `len_` is not read. Range updates split runs but never join equal
 * neighbours; the rebuild in `update_many` does join them, and it returns the set to list form.
 */
#include "kelm/container/richtext/tracker/id_to_cursor/leaf_run_set.hpp"

#include "kelm/core/panic.hpp"

namespace kelm {

LeafRunSet LeafRunSet::single(Leaf leaf, std::uint32_t len) {
  LeafRunSet set;
  set.runs_.push_back(LeafRun{leaf, len});
  set.len_ = len;
  return set;
}

std::uint32_t LeafRunSet::len() const { return tree_ ? static_cast<std::uint32_t>(tree_->total()) : len_; }

std::vector<LeafRun> LeafRunSet::runs() const {
  if (!tree_) return runs_;
  std::vector<LeafRun> out;
  tree_->for_each([&](Leaf, const LeafRun& r) { out.push_back(r); });
  return out;
}

Leaf LeafRunSet::leaf_at(std::uint32_t offset) const {
  if (tree_) {
    auto found = tree_->find(offset, measure, Bias::Left);
    if (!found || !found->inside) panic(kUnwrapNone);
    return tree_->get(found->leaf)->leaf;
  }
  std::uint32_t sum = 0;
  for (const LeafRun& r : runs_) {
    sum += r.len;
    if (sum > offset) return r.leaf;
  }
  panic(kUnwrapNone);
}

void LeafRunSet::grow_last_run(std::uint32_t n) {
  runs_.back().len += n;
  len_ += n;
}

void LeafRunSet::update_range(std::uint32_t from, std::uint32_t to, Leaf leaf) {
  // This looks at the run count before the edit, so a list of 31 runs may grow to 33 and convert
  // only on the next call, even if that call's range is empty.
  if (!tree_ && runs_.size() >= kTreeFormRuns) {
    tree_.emplace();
    for (const LeafRun& r : runs_) tree_->push_back(r);
    runs_.clear();
  }
  if (from == to) return;
  if (tree_) {
    update_tree_range(from, to, leaf);
  } else {
    update_list_range(from, to, leaf);
  }
}

// The run containing `from` emits the whole new run, and later overlapped runs add just what
// sticks out past `to`. With 3 units in A and 5 in B, updating [2, 6) gives A 2, new 4, B 2.
void LeafRunSet::update_list_range(std::uint32_t from, std::uint32_t to, Leaf leaf) {
  std::vector<LeafRun> out;
  out.reserve(runs_.size() + 2);
  std::uint32_t s = 0;
  for (const LeafRun& r : runs_) {
    std::uint32_t e = s + r.len;
    if (e <= from || s >= to) {
      out.push_back(r);
    } else {
      if (s <= from) {
        if (from > s) out.push_back(LeafRun{r.leaf, from - s});
        out.push_back(LeafRun{leaf, to - from});
      }
      if (e > to) out.push_back(LeafRun{r.leaf, e - to});
    }
    s = e;
  }
  runs_ = std::move(out);
}

std::optional<Leaf> LeafRunSet::split_tree_at(std::uint32_t at) {
  auto found = tree_->find(at, measure, Bias::Left);
  if (!found || !found->inside) return std::nullopt;
  if (found->offset == 0) return found->leaf;
  auto head = static_cast<std::uint32_t>(found->offset);
  // Cutting a run of 10 units at 3 leaves 3 in place and inserts a run of 7 after it, so the total
  // length stays the same.
  LeafRun tail = *tree_->get(found->leaf);
  tail.len -= head;
  tree_->update(found->leaf, [&](LeafRun& r) { r.len = head; });
  return tree_->insert_after(found->leaf, tail);
}

// Both cuts come before the walk, because the walk re-points whole runs and would otherwise change
// units outside the range.
void LeafRunSet::update_tree_range(std::uint32_t from, std::uint32_t to, Leaf leaf) {
  std::optional<Leaf> first = split_tree_at(from);
  // A `to` past the end means the tree's end.
  split_tree_at(to);
  std::uint32_t s = from;
  for (std::optional<Leaf> at = first; at && s < to; at = tree_->next(*at)) {
    std::uint32_t n = tree_->get(*at)->len;
    tree_->update(*at, [&](LeafRun& r) { r.leaf = leaf; });
    s += n;
  }
}

void LeafRunSet::update_many(const std::vector<LeafRangeUpdate>& updates) {
  if (updates.size() == 1) {
    update_range(updates[0].from, updates[0].to, updates[0].leaf);
    return;
  }
  std::uint32_t n = len();
  if (n > kUnitRebuildLen) {
    for (const LeafRangeUpdate& u : updates) update_range(u.from, u.to, u.leaf);
    return;
  }
  // Written in order, a later update wins where ranges overlap. The old runs are cleared only
  // after every index has been checked.
  std::vector<Leaf> units;
  units.reserve(n);
  for (const LeafRun& r : runs()) units.insert(units.end(), r.len, r.leaf);
  for (const LeafRangeUpdate& u : updates) {
    for (std::uint32_t i = u.from; i < u.to; ++i) {
      if (i >= units.size()) panic("index out of bounds");
      units[i] = u.leaf;
    }
  }
  runs_.clear();
  for (Leaf l : units) {
    if (!runs_.empty() && runs_.back().leaf == l) {
      ++runs_.back().len;
    } else {
      runs_.push_back(LeafRun{l, 1});
    }
  }
  len_ = n;
  tree_.reset();
}

}  // namespace kelm
