// The current content of one list container: values in order, each with the id of the op that
// inserted it, and a reverse index from every child container to its position. Short lists (at
// most four elements) live in a vector; longer ones in the shared B-tree with element counts.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "kelm/btree/btree.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/core/debug_form.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

struct ListElem {
  KelmValue v;
  IdFull id;
};

// Elem { v: I64(1), id: IdFull { peer: 1, lamport: 0, counter: 0 } }
DebugForm debug_form(const ListElem& elem);

class ListState {
 public:
  static constexpr std::size_t kSmallMax = 4;

  std::uint64_t len() const { return tree_ ? tree_->size() : small_.size(); }
  bool is_small() const { return !tree_; }

  void insert(std::uint64_t index, KelmValue value, IdFull id);
  void insert_many(std::uint64_t index, std::vector<KelmValue> values, IdFull first_id);
  void delete_range(std::uint64_t start, std::uint64_t end);
  KelmValue remove(std::uint64_t index);

  const ListElem* get(std::uint64_t index) const;
  std::optional<IdFull> get_id(std::uint64_t index) const;
  std::optional<std::uint64_t> get_child_index(const ContainerID& child) const;
  std::vector<ContainerID> child_containers() const;
  std::vector<KelmValue> collect_values() const;
  KelmValue get_value() const { return KelmValue::list(collect_values()); }
  template <class F>
  void for_each(F&& f) const {
    if (tree_) {
      tree_->for_each([&](Leaf, const ListElem& e) { f(e); });
    } else {
      for (const ListElem& e : small_) f(e);
    }
  }
  std::uint64_t estimate_size() const;
  bool has_child_index() const { return small_children_ != nullptr || tree_children_ != nullptr; }

 private:
  struct Count {
    using Agg = std::uint64_t;
    static Agg measure(const ListElem&) { return 1; }
  };
  using Tree = BTree<ListElem, Count>;

  void rebuild_small_index();
  void grow();
  void shrink_if_short();
  std::optional<Leaf> leaf_at(std::uint64_t index) const;
  void forget_child(const KelmValue& v);

  std::vector<ListElem> small_;
  std::unique_ptr<std::unordered_map<ContainerID, std::uint64_t, ContainerIDHash>> small_children_;
  std::unique_ptr<Tree> tree_;
  std::unique_ptr<std::unordered_map<ContainerID, Leaf, ContainerIDHash>> tree_children_;
};

}  // namespace kelm
