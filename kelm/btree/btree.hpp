// An ordered B-tree of elements with a cached aggregate per child, shared by every rope of the
// engine (delta ropes, the text rope, the tracker's rope).
//
// Each element sits in a leaf of its own and is named by a generational handle that stays valid
// while the element exists, wherever splits move it. Every inner node caches, per child, the
// aggregate of that child's subtree; the aggregates are refreshed along the path to the root
// after each change, so positions are found by descent in logarithmic time.
//
//   struct Traits { using Agg = std::uint64_t; static Agg measure(const Chunk& c); };
//   kelm::BTree<Chunk, Traits> tree;
//   auto leaf = tree.push_back(chunk);
//   auto hit = tree.find(42, [](const Agg& a) { return a; }, kelm::Bias::Left);
//
// Traits::Agg must be default-constructible as the zero aggregate and support `+=`.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kelm/arena_gen/generational_arena.hpp"

namespace kelm {

using Leaf = ArenaHandle;

// Where a position on the boundary of two elements lands: Left picks the element after the
// boundary (offset 0); Right the element before it (offset = its length), skipping empty ones;
// End the element before it even when that one is empty (the first element for position 0).
enum class Bias { Left, Right, End };

struct FoundLeaf {
  Leaf leaf;
  std::uint64_t offset = 0;
  bool inside = false;  // false when the position fell past the last element's measure
};

template <class Elem, class Traits>
class BTree {
 public:
  using Agg = typename Traits::Agg;
  static constexpr std::size_t kMaxChildren = 12;

  BTree() { root_ = new_node(true); }
  BTree(const BTree& other) : BTree() {
    for (auto l = other.first(); l; l = other.next(*l)) push_back(*other.get(*l));
  }
  BTree& operator=(const BTree& other) {
    if (this != &other) {
      BTree copy(other);
      swap(copy);
    }
    return *this;
  }
  BTree(BTree&&) noexcept = default;
  BTree& operator=(BTree&&) noexcept = default;

  void swap(BTree& other) noexcept {
    std::swap(elems_, other.elems_);
    std::swap(nodes_, other.nodes_);
    std::swap(free_nodes_, other.free_nodes_);
    std::swap(root_, other.root_);
  }

  std::size_t size() const { return elems_.size(); }
  // Live nodes: the inner nodes plus one per element.
  std::size_t node_count() const { return nodes_.size() - free_nodes_.size() + elems_.size(); }
  bool empty() const { return elems_.empty(); }
  Agg total() const { return sum(nodes_[root_]); }

  const Elem* get(Leaf leaf) const {
    const Record* r = elems_.get(leaf);
    return r ? &r->value : nullptr;
  }
  bool contains(Leaf leaf) const { return elems_.contains(leaf); }

  // ---- insertion -----------------------------------------------------------------------
  Leaf push_back(Elem e) {
    std::uint32_t node = rightmost_leaf_node();
    return insert_in_node(node, nodes_[node].children.size(), std::move(e));
  }
  Leaf push_front(Elem e) { return insert_in_node(leftmost_leaf_node(), 0, std::move(e)); }
  Leaf insert_before(Leaf at, Elem e) {
    auto [node, idx] = locate(at);
    return insert_in_node(node, idx, std::move(e));
  }
  Leaf insert_after(Leaf at, Elem e) {
    auto [node, idx] = locate(at);
    return insert_in_node(node, idx + 1, std::move(e));
  }

  // ---- change and removal --------------------------------------------------------------
  // Changes one element in place and refreshes the cached aggregates on its path.
  template <class F>
  void update(Leaf leaf, F&& change) {
    Record& r = *elems_.get(leaf);
    change(r.value);
    auto [node, idx] = locate(leaf);
    Agg before = nodes_[node].aggs[idx];
    Agg after = Traits::measure(r.value);
    nodes_[node].aggs[idx] = after;
    if constexpr (requires(Agg& a, const Agg& b) { a -= b; }) {
      // An aggregate that can be taken back moves by the difference, without summing siblings.
      while (node != root_) {
        std::uint32_t parent = nodes_[node].parent;
        Agg& up = nodes_[parent].aggs[index_in_parent(parent, node)];
        up -= before;
        up += after;
        node = parent;
      }
    } else {
      refresh_up(node);
    }
  }

  std::optional<Elem> remove(Leaf leaf) {
    if (!elems_.contains(leaf)) return std::nullopt;
    auto [node, idx] = locate(leaf);
    erase_child(node, idx);
    std::optional<Record> r = elems_.remove(leaf);
    return std::move(r->value);
  }

  void clear() {
    BTree fresh;
    swap(fresh);
  }

  // ---- navigation ----------------------------------------------------------------------
  std::optional<Leaf> first() const {
    if (empty()) return std::nullopt;
    const Node& n = nodes_[leftmost_leaf_node()];
    return elems_.handle_of(n.children.front());
  }
  std::optional<Leaf> last() const {
    if (empty()) return std::nullopt;
    const Node& n = nodes_[rightmost_leaf_node()];
    return elems_.handle_of(n.children.back());
  }
  std::optional<Leaf> next(Leaf leaf) const { return step(leaf, +1); }
  std::optional<Leaf> prev(Leaf leaf) const { return step(leaf, -1); }
  // Whether two leaves sit under the same inner node.
  bool same_parent(Leaf a, Leaf b) const { return elems_.get(a)->node == elems_.get(b)->node; }

  // Negative, zero or positive as a comes before, is, or comes after b in element order.
  int compare(Leaf a, Leaf b) const {
    std::vector<std::size_t> pa = path_of(a), pb = path_of(b);
    for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
      if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
    }
    return 0;
  }

  template <class F>
  void for_each(F&& f) const {
    for (auto l = first(); l; l = next(*l)) f(*l, *get(*l));
  }

  // ---- measures ------------------------------------------------------------------------
  // Descends by one measure of the aggregate (a function Agg -> uint64).
  template <class M>
  std::optional<FoundLeaf> find(std::uint64_t pos, M&& measure, Bias bias = Bias::Left) const {
    if (empty()) return std::nullopt;
    std::uint32_t node = root_;
    bool inside = true;
    while (true) {
      const Node& n = nodes_[node];
      std::size_t chosen = n.children.size();
      for (std::size_t i = 0; i < n.children.size(); ++i) {
        std::uint64_t m = static_cast<std::uint64_t>(measure(n.aggs[i]));
        bool take = bias == Bias::Left ? pos < m : bias == Bias::Right ? (pos <= m && m > 0) : pos <= m;
        if (take) {
          chosen = i;
          break;
        }
        if (i + 1 == n.children.size()) break;
        pos -= m;
      }
      if (chosen == n.children.size()) {
        chosen = n.children.size() - 1;
        inside = false;
      }
      if (n.leaf) {
        return FoundLeaf{elems_.handle_of(n.children[chosen]), pos, inside};
      }
      node = n.children[chosen];
    }
  }

  // The first element whose aggregate passes `pred` (Agg -> bool), for a predicate that, once it
  // holds for an element, holds for every later one and for every aggregate that ends with such
  // an element (an ordered search: "the subtree's largest key is at least k"). Each level takes
  // its first passing child, so the search is logarithmic.
  template <class P>
  std::optional<Leaf> first_where(P&& pred) const {
    if (empty()) return std::nullopt;
    std::uint32_t node = root_;
    while (true) {
      const Node& n = nodes_[node];
      std::size_t chosen = 0;
      while (chosen < n.children.size() && !pred(n.aggs[chosen])) ++chosen;
      if (chosen == n.children.size()) return std::nullopt;
      if (n.leaf) return elems_.handle_of(n.children[chosen]);
      node = n.children[chosen];
    }
  }

  // The sum of one measure over every element before the leaf.
  template <class M>
  std::uint64_t prefix(Leaf leaf, M&& measure) const {
    std::uint64_t total = 0;
    auto [node, idx] = locate(leaf);
    while (true) {
      const Node& n = nodes_[node];
      for (std::size_t i = 0; i < idx; ++i) total += static_cast<std::uint64_t>(measure(n.aggs[i]));
      if (node == root_) return total;
      std::uint32_t parent = n.parent;
      idx = index_in_parent(parent, node);
      node = parent;
    }
  }

  // Visits, in order, only the elements whose subtrees pass `enter` (Agg -> bool).
  template <class P, class F>
  void visit_where(P&& enter, F&& f) const {
    if (!empty()) visit_node(root_, enter, f);
  }

  // Checks every cached aggregate against a fresh sum; for tests.
  bool check_invariants() const { return check_node(root_); }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  struct Record {
    Elem value;
    std::uint32_t node;
  };
  struct Node {
    bool leaf = true;
    std::uint32_t parent = kNone;
    std::vector<std::uint32_t> children;  // element slots in leaf nodes, node ids otherwise
    std::vector<Agg> aggs;
  };

  static Agg sum(const Node& n) {
    Agg total{};
    for (const Agg& a : n.aggs) total += a;
    return total;
  }

  std::uint32_t new_node(bool leaf) {
    std::uint32_t id;
    if (!free_nodes_.empty()) {
      id = free_nodes_.back();
      free_nodes_.pop_back();
      nodes_[id] = Node{};
    } else {
      id = static_cast<std::uint32_t>(nodes_.size());
      nodes_.emplace_back();
    }
    nodes_[id].leaf = leaf;
    return id;
  }
  void free_node(std::uint32_t id) {
    nodes_[id] = Node{};
    free_nodes_.push_back(id);
  }

  std::uint32_t leftmost_leaf_node() const {
    std::uint32_t n = root_;
    while (!nodes_[n].leaf) n = nodes_[n].children.front();
    return n;
  }
  std::uint32_t rightmost_leaf_node() const {
    std::uint32_t n = root_;
    while (!nodes_[n].leaf) n = nodes_[n].children.back();
    return n;
  }

  std::size_t index_in_parent(std::uint32_t parent, std::uint32_t child) const {
    const auto& c = nodes_[parent].children;
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (c[i] == child) return i;
    }
    return c.size();
  }
  std::pair<std::uint32_t, std::size_t> locate(Leaf leaf) const {
    std::uint32_t node = elems_.get(leaf)->node;
    return {node, index_in_parent(node, leaf.slot)};
  }

  void set_parent(const Node& n, std::uint32_t child, std::uint32_t parent) {
    if (n.leaf) {
      elems_.at_slot(child).node = parent;
    } else {
      nodes_[child].parent = parent;
    }
  }

  Leaf insert_in_node(std::uint32_t node, std::size_t idx, Elem e) {
    Agg agg = Traits::measure(e);
    Leaf leaf = elems_.insert(Record{std::move(e), node});
    if constexpr (requires(Agg& a, const Agg& b) { a -= b; }) {
      // A sum, into a node with room: each ancestor's entry grows by the new element's measure,
      // without adding up its siblings again.
      if (nodes_[node].children.size() < kMaxChildren) {
        insert_child(node, idx, leaf.slot, agg);
        while (node != root_) {
          std::uint32_t parent = nodes_[node].parent;
          nodes_[parent].aggs[index_in_parent(parent, node)] += agg;
          node = parent;
        }
        return leaf;
      }
    }
    insert_child(node, idx, leaf.slot, agg);
    refresh_up(elems_.get(leaf)->node);
    return leaf;
  }

  void insert_child(std::uint32_t node, std::size_t idx, std::uint32_t child, const Agg& agg) {
    Node& n = nodes_[node];
    n.children.insert(n.children.begin() + static_cast<std::ptrdiff_t>(idx), child);
    n.aggs.insert(n.aggs.begin() + static_cast<std::ptrdiff_t>(idx), agg);
    set_parent(nodes_[node], child, node);
    if (nodes_[node].children.size() > kMaxChildren) split(node);
  }

  void split(std::uint32_t node) {
    std::uint32_t right = new_node(nodes_[node].leaf);
    Node& n = nodes_[node];
    Node& r = nodes_[right];
    std::size_t half = n.children.size() / 2;
    r.children.assign(n.children.begin() + static_cast<std::ptrdiff_t>(half), n.children.end());
    r.aggs.assign(n.aggs.begin() + static_cast<std::ptrdiff_t>(half), n.aggs.end());
    n.children.resize(half);
    n.aggs.resize(half);
    for (std::uint32_t c : nodes_[right].children) set_parent(nodes_[right], c, right);
    if (node == root_) {
      std::uint32_t top = new_node(false);
      nodes_[top].children = {node, right};
      nodes_[top].aggs = {sum(nodes_[node]), sum(nodes_[right])};
      nodes_[node].parent = top;
      nodes_[right].parent = top;
      root_ = top;
      return;
    }
    std::uint32_t parent = nodes_[node].parent;
    std::size_t idx = index_in_parent(parent, node);
    nodes_[parent].aggs[idx] = sum(nodes_[node]);
    insert_child(parent, idx + 1, right, sum(nodes_[right]));
  }

  void erase_child(std::uint32_t node, std::size_t idx) {
    Node& n = nodes_[node];
    n.children.erase(n.children.begin() + static_cast<std::ptrdiff_t>(idx));
    n.aggs.erase(n.aggs.begin() + static_cast<std::ptrdiff_t>(idx));
    if (n.children.empty() && node != root_) {
      std::uint32_t parent = n.parent;
      std::size_t at = index_in_parent(parent, node);
      free_node(node);
      erase_child(parent, at);
      return;
    }
    refresh_up(node);
    // A root with a single inner child gives way to that child.
    while (!nodes_[root_].leaf && nodes_[root_].children.size() == 1) {
      std::uint32_t child = nodes_[root_].children.front();
      free_node(root_);
      root_ = child;
      nodes_[root_].parent = kNone;
    }
    if (!nodes_[root_].leaf && nodes_[root_].children.empty()) {
      free_node(root_);
      root_ = new_node(true);
    }
  }

  void refresh_up(std::uint32_t node) {
    while (node != root_) {
      std::uint32_t parent = nodes_[node].parent;
      nodes_[parent].aggs[index_in_parent(parent, node)] = sum(nodes_[node]);
      node = parent;
    }
  }

  std::optional<Leaf> step(Leaf leaf, int dir) const {
    auto [node, idx] = locate(leaf);
    // Climb until a sibling exists in the direction, then descend to its nearest leaf.
    std::size_t i = idx;
    std::uint32_t cur = node;
    while (true) {
      const Node& n = nodes_[cur];
      if (dir > 0 ? i + 1 < n.children.size() : i > 0) {
        i = dir > 0 ? i + 1 : i - 1;
        break;
      }
      if (cur == root_) return std::nullopt;
      std::uint32_t parent = n.parent;
      i = index_in_parent(parent, cur);
      cur = parent;
    }
    while (!nodes_[cur].leaf) {
      cur = nodes_[cur].children[i];
      i = dir > 0 ? 0 : nodes_[cur].children.size() - 1;
    }
    return elems_.handle_of(nodes_[cur].children[i]);
  }

  std::vector<std::size_t> path_of(Leaf leaf) const {
    std::vector<std::size_t> path;
    auto [node, idx] = locate(leaf);
    path.push_back(idx);
    while (node != root_) {
      std::uint32_t parent = nodes_[node].parent;
      path.push_back(index_in_parent(parent, node));
      node = parent;
    }
    return std::vector<std::size_t>(path.rbegin(), path.rend());
  }

  template <class P, class F>
  void visit_node(std::uint32_t node, P& enter, F& f) const {
    const Node& n = nodes_[node];
    for (std::size_t i = 0; i < n.children.size(); ++i) {
      if (!enter(n.aggs[i])) continue;
      if (n.leaf) {
        Leaf l = elems_.handle_of(n.children[i]);
        f(l, *get(l));
      } else {
        visit_node(n.children[i], enter, f);
      }
    }
  }

  bool check_node(std::uint32_t node) const {
    const Node& n = nodes_[node];
    if (n.children.size() != n.aggs.size() || n.children.size() > kMaxChildren) return false;
    for (std::size_t i = 0; i < n.children.size(); ++i) {
      Agg fresh{};
      if (n.leaf) {
        const Record& r = elems_.at_slot(n.children[i]);
        if (r.node != node) return false;
        fresh = Traits::measure(r.value);
      } else {
        const Node& c = nodes_[n.children[i]];
        if (c.parent != node || c.children.empty() || !check_node(n.children[i])) return false;
        fresh = sum(c);
      }
      if (!(fresh == n.aggs[i])) return false;
    }
    return true;
  }

  GenerationalArena<Record> elems_;
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> free_nodes_;
  std::uint32_t root_ = 0;
};

}  // namespace kelm
