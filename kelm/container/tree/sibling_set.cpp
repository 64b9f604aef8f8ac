/*
 * Stores the children of a parent in one of two forms and picks the form in each operation by
 * testing tree_. While tree_ is null, entries_ holds the sorted children and is searched directly.
 * Once convert_to_tree has run, the B-tree holds them and leaves_ leads from an id to its leaf, so
 * insert and remove must change the tree and the map together. Lookup by index descends by the
 * cached counts, and index_of goes the other way, from the leaf to the count before it.
 */
#include "kelm/container/tree/sibling_set.hpp"

#include <algorithm>

#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

// Two absent keys are equal and an absent key differs from a present one. NodePosition is compared
// through operator< alone, so equal means that neither is below the other.
bool same_key(const std::optional<NodePosition>& a, const std::optional<NodePosition>& b) {
  if (!a || !b) return !a && !b;
  return !(*a < *b) && !(*b < *a);
}

auto by_count = [](const SiblingAgg& a) { return a.count; };

}  // namespace

SiblingAgg& SiblingAgg::operator+=(const SiblingAgg& right) {
  // Aggregates are summed left to right, so the left side keeps its smallest key.
  if (!smallest) smallest = right.smallest;
  // The right side comes later in key order, so its largest key wins, while an empty right side
  // has none and changes nothing. For example, {2, a, c} += {1, d, d} gives {3, a, d}.
  if (right.largest) largest = right.largest;
  count += right.count;
  return *this;
}

bool operator==(const SiblingAgg& a, const SiblingAgg& b) {
  return a.count == b.count && same_key(a.smallest, b.smallest) && same_key(a.largest, b.largest);
}

SiblingSet::const_iterator& SiblingSet::const_iterator::operator++() {
  if (tree_) {
    // Stepping past the last element has to leave leaf_ empty, because an empty leaf_ is what
    // end() holds in tree form.
    leaf_ = tree_->next(*leaf_);
  } else {
    ++entry_;
  }
  return *this;
}

SiblingSet::SiblingSet(const SiblingSet& other) : entries_(other.entries_) {
  if (other.tree_) {
    tree_ = std::make_unique<Tree>(*other.tree_);  // new leaves: the map is rebuilt
    index_leaves();
  }
}

SiblingSet& SiblingSet::operator=(const SiblingSet& other) {
  if (this != &other) {
    // The copy is finished before this set is touched, so a copy that throws leaves the old
    // contents in place.
    SiblingSet copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void SiblingSet::index_leaves() {
  leaves_.clear();
  leaves_.reserve(tree_->size());
  tree_->for_each([&](Leaf leaf, const SiblingEntry& e) { leaves_.emplace(e.id, leaf); });
}

const SiblingEntry& SiblingSet::operator[](std::size_t index) const {
  if (index >= size()) panic("index out of bounds: the sibling set is shorter");
  if (!tree_) return entries_[index];
  // The bounds check above is what allows the result to be dereferenced without a test.
  auto found = tree_->find(index, by_count, Bias::Left);
  return *tree_->get(found->leaf);
}

SiblingSet::const_iterator SiblingSet::begin() const {
  const_iterator it;
  if (tree_) {
    it.tree_ = tree_.get();
    it.leaf_ = tree_->first();
  } else {
    it.entry_ = entries_.data();
  }
  return it;
}

SiblingSet::const_iterator SiblingSet::end() const {
  const_iterator it;
  if (tree_) {
    it.tree_ = tree_.get();
  } else {
    it.entry_ = entries_.data() + entries_.size();
  }
  return it;
}

void SiblingSet::convert_to_tree() {
  tree_ = std::make_unique<Tree>();
  // entries_ is already sorted, so appending one by one keeps the key order without any search.
  for (SiblingEntry& e : entries_) leaves_.emplace(e.id, tree_->push_back(std::move(e)));
  entries_.clear();
  entries_.shrink_to_fit();
}

void SiblingSet::insert(SiblingEntry entry) {
  // With 16 entries present, the 17th insertion converts first and then goes on into the tree
  // branch below.
  if (!tree_ && entries_.size() >= kVectorLimit) convert_to_tree();
  if (!tree_) {
    auto at = std::lower_bound(entries_.begin(), entries_.end(), entry.key,
                               [](const SiblingEntry& e, const NodePosition& k) { return e.key < k; });
    // lower_bound returned the first entry not below the new key; if the new key is not below that
    // entry either, the two are equal.
    if (at != entries_.end() && !(entry.key < at->key)) panic(kUnreachable);  // equal keys
    entries_.insert(at, std::move(entry));
    return;
  }
  // The first element not below the new key: the first subtree whose largest key reaches it.
  const NodePosition& key = entry.key;
  // With subtrees whose largest keys are 10, 20 and 30, a new key of 15 skips the first and
  // descends into the second.
  auto after = tree_->first_where([&](const SiblingAgg& a) { return a.largest && !(*a.largest < key); });
  // Copied now because entry is moved from below; key refers into entry as well and must not be
  // read after the move.
  TreeID id = entry.id;
  Leaf leaf;
  if (after) {
    if (!(key < tree_->get(*after)->key)) panic(kUnreachable);  // equal keys
    leaf = tree_->insert_before(*after, std::move(entry));
  } else {
    // No stored key reaches the new one, so it belongs at the end; this also covers an empty tree.
    leaf = tree_->push_back(std::move(entry));
  }
  // An id may be in the set only once, since a second insertion would redirect the map away from
  // the first leaf.
  leaves_[id] = leaf;
}

void SiblingSet::remove(TreeID id) {
  if (!tree_) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const SiblingEntry& e) { return e.id == id; }),
                   entries_.end());
    return;
  }
  auto it = leaves_.find(id);
  if (it == leaves_.end()) return;
  tree_->remove(it->second);
  leaves_.erase(it);
}

std::optional<std::size_t> SiblingSet::index_of(TreeID id) const {
  if (!tree_) {
    // A linear scan is enough, as the vector form holds at most 16 entries.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].id == id) return i;
    }
    return std::nullopt;
  }
  auto it = leaves_.find(id);
  if (it == leaves_.end()) return std::nullopt;
  // The count of elements before the leaf is the element's index.
  return static_cast<std::size_t>(tree_->prefix(it->second, by_count));
}

bool SiblingSet::check_invariants() const {
  if (!tree_) {
    return std::is_sorted(entries_.begin(), entries_.end(),
                          [](const SiblingEntry& a, const SiblingEntry& b) { return a.key < b.key; });
  }
  if (!tree_->check_invariants() || leaves_.size() != tree_->size()) return false;
  if (!std::is_sorted(begin(), end(), [](const SiblingEntry& a, const SiblingEntry& b) { return a.key < b.key; })) {
    return false;
  }
  // The sizes are equal and map keys are distinct, so if every mapped leaf holds its own id, the
  // map and the tree match one to one.
  for (const auto& [id, leaf] : leaves_) {
    const SiblingEntry* e = tree_->get(leaf);
    if (!e || !(e->id == id)) return false;
  }
  return true;
}

}  // namespace kelm
