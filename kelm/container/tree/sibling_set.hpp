// SiblingSet: the children of one tree parent, ordered by NodePosition.
//
//   kelm::SiblingSet set;
//   set.insert({key, id});          // in key order; an equal key is a broken invariant
//   set[3].id;                      // the fourth child
//   set.index_of(id);               // its position, or nothing
//   for (const kelm::SiblingEntry& e : set) { ... }
//
// A small set is a sorted vector. The insertion that finds 16 entries already there moves them
// into an ordered B-tree first (counted nodes that cache their smallest and largest key, and a
// map from TreeID to the element's leaf), so that parents with many children keep insertion,
// removal, index_of and indexing logarithmic. A set never goes back to the vector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "kelm/btree/btree.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/fractional_index/fractional_index.hpp"

namespace kelm {

// A node's sort key among its siblings: position bytes, then lamport, then peer.
struct NodePosition {
  FractionalIndex position = FractionalIndex::default_key();
  IdLp idlp;
  friend bool operator<(const NodePosition& a, const NodePosition& b) {
    if (a.position != b.position) return a.position < b.position;
    if (a.idlp.lamport != b.idlp.lamport) return a.idlp.lamport < b.idlp.lamport;
    return a.idlp.peer < b.idlp.peer;
  }
};

struct SiblingEntry {
  NodePosition key;
  TreeID id;
};

struct TreeIdHash {
  std::size_t operator()(TreeID id) const { return static_cast<std::size_t>(id_hash(id.id())); }
};

// What every B-tree node caches about the elements below it; the keys share their bytes with
// the elements.
struct SiblingAgg {
  std::uint64_t count = 0;
  std::optional<NodePosition> smallest;
  std::optional<NodePosition> largest;
  SiblingAgg& operator+=(const SiblingAgg& right);
  friend bool operator==(const SiblingAgg& a, const SiblingAgg& b);
};

struct SiblingTraits {
  using Agg = SiblingAgg;
  static Agg measure(const SiblingEntry& e) { return SiblingAgg{1, e.key, e.key}; }
};

class SiblingSet {
 public:
  static constexpr std::size_t kVectorLimit = 16;
  using Tree = BTree<SiblingEntry, SiblingTraits>;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = SiblingEntry;
    using difference_type = std::ptrdiff_t;
    using pointer = const SiblingEntry*;
    using reference = const SiblingEntry&;

    const_iterator() = default;
    reference operator*() const { return tree_ ? *tree_->get(*leaf_) : *entry_; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++();
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.entry_ == b.entry_ && a.leaf_ == b.leaf_;
    }

   private:
    friend class SiblingSet;
    const SiblingEntry* entry_ = nullptr;  // vector form
    const Tree* tree_ = nullptr;           // B-tree form
    std::optional<Leaf> leaf_;
  };

  SiblingSet() = default;
  SiblingSet(const SiblingSet& other);
  SiblingSet& operator=(const SiblingSet& other);
  SiblingSet(SiblingSet&&) noexcept = default;
  SiblingSet& operator=(SiblingSet&&) noexcept = default;

  std::size_t size() const { return tree_ ? tree_->size() : entries_.size(); }
  bool empty() const { return size() == 0; }
  bool in_tree_form() const { return tree_ != nullptr; }
  // The entry at index; the index must be below size().
  const SiblingEntry& operator[](std::size_t index) const;
  const_iterator begin() const;
  const_iterator end() const;
  // A copy of the entries in order, for callers that keep them as a vector.
  operator std::vector<SiblingEntry>() const { return {begin(), end()}; }

  // Inserts in key order; an entry with an equal key is a broken invariant.
  void insert(SiblingEntry entry);
  // Removes the child; an absent child is ignored.
  void remove(TreeID id);
  std::optional<std::size_t> index_of(TreeID id) const;
  // For tests: the B-tree's cached aggregates agree with its elements, and the leaf map with both.
  bool check_invariants() const;

 private:
  void convert_to_tree();
  void index_leaves();

  std::vector<SiblingEntry> entries_;  // vector form: sorted by key
  std::unique_ptr<Tree> tree_;
  std::unordered_map<TreeID, Leaf, TreeIdHash> leaves_;
};

}  // namespace kelm
