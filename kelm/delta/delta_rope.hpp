// A sequence difference as an ordered run of DeltaItems held one per leaf of the shared B-tree,
// with the data and delta lengths of every subtree cached so positions are found by descent.
// Appends and inserts merge with neighbours whenever the item rules allow, keeping deltas
// short. Composition (delta_compose.hpp) rewrites a rope in place.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kelm/btree/btree.hpp"
#include "kelm/delta/delta_item.hpp"

namespace kelm {

struct DeltaLen {
  std::int64_t data_len = 0;
  std::int64_t delta_len = 0;
  DeltaLen& operator+=(const DeltaLen& o) {
    data_len += o.data_len;
    delta_len += o.delta_len;
    return *this;
  }
  friend bool operator==(const DeltaLen& a, const DeltaLen& b) {
    return a.data_len == b.data_len && a.delta_len == b.delta_len;
  }
};

struct DeltaCursor {
  Leaf leaf;
  std::uint64_t offset = 0;
  bool inside = false;
};

template <class V, class A>
class DeltaRope {
 public:
  using Item = DeltaItem<V, A>;
  struct Traits {
    using Agg = DeltaLen;
    static Agg measure(const Item& item) {
      return {static_cast<std::int64_t>(item.data_len()), static_cast<std::int64_t>(item.delta_len())};
    }
  };
  using Tree = BTree<Item, Traits>;

  DeltaRope() = default;
  static DeltaRope from_items(const std::vector<Item>& items) {
    DeltaRope rope;
    for (const Item& item : items) rope.push_merging(item);
    return rope;
  }

  std::uint64_t len() const { return static_cast<std::uint64_t>(tree_.total().data_len); }
  bool is_empty() const { return tree_.empty(); }
  std::vector<Item> items() const {
    std::vector<Item> out;
    tree_.for_each([&](Leaf, const Item& item) { out.push_back(item); });
    return out;
  }
  DeltaRope clone() const { return *this; }

  // ---- appending ---------------------------------------------------------------------
  void append_retain(std::uint64_t len, const A& attr = A{}) {
    if (len == 0) return;
    if (auto last = tree_.last()) {
      const Item& item = *tree_.get(*last);
      if (item.is_retain() && item.attr == attr) {
        tree_.update(*last, [&](Item& it) { it.len += len; });
        return;
      }
    }
    push_merging(Item::retain(len, attr));
  }

  void append_insert(V value, const A& attr = A{}) {
    if (value.length() == 0) return;
    if (auto last = tree_.last()) {
      const Item& item = *tree_.get(*last);
      if (item.is_replace() && item.attr == attr && item.value.can_join(value)) {
        tree_.update(*last, [&](Item& it) { it.value.join_after(value); });
        return;
      }
    }
    push_merging(Item::replace(std::move(value), attr, 0));
  }

  void append_delete(std::uint64_t len) {
    if (len == 0) return;
    if (auto last = tree_.last()) {
      if (tree_.get(*last)->is_replace()) {
        tree_.update(*last, [&](Item& it) { it.del += len; });
        return;
      }
    }
    push_merging(Item::deletion(len));
  }

  void append_item(const Item& item) {
    if (item.is_retain()) return append_retain(item.len, item.attr);
    if (item.value.length() == 0 && item.del == 0) return;
    push_merging(item);
  }

  // ---- positions ---------------------------------------------------------------------
  std::optional<DeltaCursor> find_data_pos(std::uint64_t pos) const {
    auto found = tree_.find(pos, [](const DeltaLen& l) { return static_cast<std::uint64_t>(l.data_len); });
    if (!found) return std::nullopt;
    return DeltaCursor{found->leaf, found->offset, found->inside};
  }

  // Inserts the items so that they start at data position `pos` (at most len()).
  void insert_items_at(std::uint64_t pos, const std::vector<Item>& items) {
    if (tree_.empty()) {
      for (const Item& item : items) push_merging(item);
      return;
    }
    if (items.empty()) return;
    DeltaCursor cursor = *find_data_pos(pos);
    for (std::size_t i = items.size(); i-- > 0;) cursor = insert_at_cursor(cursor, items[i]);
  }

  // ---- access for composition ---------------------------------------------------------
  Tree& tree() { return tree_; }
  const Tree& tree() const { return tree_; }

  // Inserts one item at a cursor: absorbed, merged at a boundary, or placed as a new leaf
  // (splitting the item there). Returns the cursor of the new data.
  DeltaCursor insert_at_cursor(DeltaCursor at, Item item) {
    const Item& x = *tree_.get(at.leaf);
    std::uint64_t x_len = x.delta_len();
    Item probe = x;
    std::optional<Item> refused = probe.try_absorb(at.offset, std::move(item));
    if (!refused) {
      tree_.update(at.leaf, [&](Item& it) { it = std::move(probe); });
      return at;
    }
    Item n = std::move(*refused);
    if (at.offset == 0 && n.mergeable_with(x)) {
      tree_.update(at.leaf, [&](Item& it) { it.merge_before(n); });
      return DeltaCursor{at.leaf, 0, true};
    }
    if (at.offset == x_len && x.mergeable_with(n)) {
      tree_.update(at.leaf, [&](Item& it) { it.merge_after(n); });
      return DeltaCursor{at.leaf, x_len, true};
    }
    if (at.offset > x_len) panic(kUnreachable);
    Leaf placed;
    if (at.offset == 0) {
      placed = tree_.insert_before(at.leaf, std::move(n));
    } else if (at.offset == x_len) {
      placed = tree_.insert_after(at.leaf, std::move(n));
    } else {
      Item tail;
      tree_.update(at.leaf, [&](Item& it) { tail = it.split(at.offset); });
      Leaf tail_leaf = tree_.insert_after(at.leaf, std::move(tail));
      placed = tree_.insert_before(tail_leaf, std::move(n));
    }
    return DeltaCursor{placed, 0, true};
  }

 private:
  // The plain rule: join the last item when mergeable, else a new last leaf.
  void push_merging(const Item& item) {
    if (auto last = tree_.last()) {
      if (tree_.get(*last)->mergeable_with(item)) {
        tree_.update(*last, [&](Item& it) { it.merge_after(item); });
        return;
      }
    }
    tree_.push_back(item);
  }

  Tree tree_;
};

}  // namespace kelm
