/*
 * Keeps an ordered list in one of two forms and moves it between them as its length crosses
 * kSmallMax. A null tree_ means small_ and small_children_ hold the content; otherwise tree_ and
 * tree_children_ do. Inserting a fifth element runs grow, and removals that leave four or fewer
 * run shrink_if_short, so between public calls the length alone decides the form. The vector form
 * stores child positions and recomputes them after an edit, while the tree form stores leaves and
 * counts a position only when asked.
 */
#include "kelm/container/list/list_state.hpp"

#include <limits>
#include <string>

#include "kelm/core/panic.hpp"

namespace kelm {

DebugForm debug_form(const ListElem& elem) {
  return DebugForm::record("Elem", {{"v", DebugForm::atom(debug_string(elem.v))}, {"id", DebugForm::atom(debug_string(elem.id))}});
}
namespace {

auto by_count = [](const std::uint64_t& n) { return n; };

// A missing map costs nothing; otherwise the cost follows the entries the table has room for, not
// those it holds. With 13 buckets, a load factor of 1 and 2 entries this gives 40 * 13 + 32 = 552.
template <class Map>
std::uint64_t index_term(const Map& map) {
  if (!map) return 0;
  auto room = static_cast<std::uint64_t>(static_cast<double>(map->bucket_count()) * map->max_load_factor());
  return 40 * std::max<std::uint64_t>(room, map->size()) + 32;
}

}  // namespace

// An insert or erase shifts the later elements, so positions are recomputed from scratch; at most
// four elements make that cheap. If a container stood twice, its later position would win.
void ListState::rebuild_small_index() {
  if (small_children_) small_children_->clear();
  for (std::uint64_t p = 0; p < small_.size(); ++p) {
    if (!small_[p].v.is_container()) continue;
    if (!small_children_) small_children_ = std::make_unique<decltype(small_children_)::element_type>();
    (*small_children_)[small_[p].v.as_container()] = p;
  }
  // An emptied map is dropped, because has_child_index tests the pointer and index_term charges
  // for a map that exists.
  if (small_children_ && small_children_->empty()) small_children_.reset();
}

void ListState::grow() {
  std::vector<ListElem> elems = std::move(small_);
  small_.clear();
  small_children_.reset();
  tree_ = std::make_unique<Tree>();
  for (ListElem& e : elems) {
    bool child = e.v.is_container();
    // The id is read first, since the element is moved into the tree on the next line.
    ContainerID id = child ? e.v.as_container() : ContainerID();
    Leaf leaf = tree_->push_back(std::move(e));
    if (child) {
      if (!tree_children_) tree_children_ = std::make_unique<decltype(tree_children_)::element_type>();
      (*tree_children_)[id] = leaf;
    }
  }
}

void ListState::shrink_if_short() {
  if (!tree_ || tree_->size() > kSmallMax) return;
  std::vector<ListElem> elems;
  tree_->for_each([&](Leaf, const ListElem& e) { elems.push_back(e); });
  tree_.reset();
  tree_children_.reset();
  small_ = std::move(elems);
  rebuild_small_index();
}

std::optional<Leaf> ListState::leaf_at(std::uint64_t index) const {
  auto found = tree_->find(index, by_count, Bias::Left);
  if (!found || !found->inside) return std::nullopt;
  return found->leaf;
}

void ListState::insert(std::uint64_t index, KelmValue value, IdFull id) {
  std::uint64_t n = len();
  if (index > n) panic("Index " + std::to_string(index) + " out of range. The length is " + std::to_string(n));
  if (!tree_) {
    if (small_.size() < kSmallMax) {
      small_.insert(small_.begin() + static_cast<std::ptrdiff_t>(index), ListElem{std::move(value), id});
      rebuild_small_index();
      return;
    }
    grow();
  }
  bool child = value.is_container();
  ContainerID cid = child ? value.as_container() : ContainerID();
  Leaf leaf;
  // No leaf stands at index n to insert before, so an append is a case of its own.
  if (index == n) {
    leaf = tree_->push_back(ListElem{std::move(value), id});
  } else {
    leaf = tree_->insert_before(*leaf_at(index), ListElem{std::move(value), id});
  }
  if (child) {
    if (!tree_children_) tree_children_ = std::make_unique<decltype(tree_children_)::element_type>();
    (*tree_children_)[cid] = leaf;
  }
}

// Ids run on from first_id: with {7, 10, 20} the value at offset 2 gets {7, 12, 22}. Each value
// goes through insert, so the form may change midway.
void ListState::insert_many(std::uint64_t index, std::vector<KelmValue> values, IdFull first_id) {
  for (std::size_t k = 0; k < values.size(); ++k) {
    IdFull id{first_id.peer, first_id.lamport + static_cast<Lamport>(k),
              static_cast<Counter>(first_id.counter + static_cast<Counter>(k))};
    insert(index + k, std::move(values[k]), id);
  }
}

void ListState::forget_child(const KelmValue& v) {
  if (!v.is_container() || !tree_children_) return;
  tree_children_->erase(v.as_container());
  if (tree_children_->empty()) tree_children_.reset();
}

void ListState::delete_range(std::uint64_t start, std::uint64_t end) {
  if (start > end) panic("assertion failed: start <= end");
  if (end > len()) panic("assertion failed: end <= len");
  if (!tree_) {
    small_.erase(small_.begin() + static_cast<std::ptrdiff_t>(start), small_.begin() + static_cast<std::ptrdiff_t>(end));
    rebuild_small_index();
    return;
  }
  if (end - start == 1) {
    remove(start);
    return;
  }
  if (start == end) return;
  std::optional<Leaf> leaf = leaf_at(start);
  for (std::uint64_t i = start; i < end && leaf; ++i) {
    // The successor is fetched before the removal, while the leaf it is reached from is still in
    // the tree.
    std::optional<Leaf> next = tree_->next(*leaf);
    std::optional<ListElem> e = tree_->remove(*leaf);
    forget_child(e->v);
    leaf = next;
  }
  // Shrinking waits until the loop is over, because it destroys the tree the leaves belong to.
  shrink_if_short();
}

KelmValue ListState::remove(std::uint64_t index) {
  if (!tree_) {
    if (index >= small_.size()) panic("assertion failed: index < len");
    KelmValue v = std::move(small_[index].v);
    small_.erase(small_.begin() + static_cast<std::ptrdiff_t>(index));
    rebuild_small_index();
    return v;
  }
  std::optional<Leaf> leaf = leaf_at(index);
  if (!leaf) panic(kUnwrapNone);
  KelmValue v = std::move(tree_->remove(*leaf)->v);
  forget_child(v);
  shrink_if_short();
  return v;
}

const ListElem* ListState::get(std::uint64_t index) const {
  if (!tree_) return index < small_.size() ? &small_[index] : nullptr;
  auto leaf = leaf_at(index);
  return leaf ? tree_->get(*leaf) : nullptr;
}

std::optional<IdFull> ListState::get_id(std::uint64_t index) const {
  const ListElem* e = get(index);
  if (!e) return std::nullopt;
  return e->id;
}

std::optional<std::uint64_t> ListState::get_child_index(const ContainerID& child) const {
  if (!tree_) {
    if (!small_children_) return std::nullopt;
    auto it = small_children_->find(child);
    if (it == small_children_->end() || it->second >= small_.size()) return std::nullopt;
    return it->second;
  }
  if (!tree_children_) return std::nullopt;
  auto it = tree_children_->find(child);
  if (it == tree_children_->end() || !tree_->contains(it->second)) return std::nullopt;
  // The number of elements before the leaf is its position, so edits in front of it need no update
  // of the map.
  return tree_->prefix(it->second, by_count);
}

std::vector<ContainerID> ListState::child_containers() const {
  std::vector<ContainerID> out;
  for_each([&](const ListElem& e) {
    if (e.v.is_container()) out.push_back(e.v.as_container());
  });
  return out;
}

std::vector<KelmValue> ListState::collect_values() const {
  std::vector<KelmValue> out;
  out.reserve(len());
  for_each([&](const ListElem& e) { out.push_back(e.v); });
  return out;
}

std::uint64_t ListState::estimate_size() const {
  std::uint64_t total = 0;
  auto extra = [](const KelmValue& v) {
    std::uint64_t s = estimate_value_size(v);
    return s > 24 ? s - 24 : 0;
  };
  if (!tree_) {
    for (const ListElem& e : small_) total += extra(e.v);
    // Capacity is charged rather than size, with a minimum of one slot, so a new list comes to 40
    // + 0 + 104 = 144.
    total += 40 * std::max<std::uint64_t>(1, small_.capacity()) + index_term(small_children_);
  } else {
    tree_->for_each([&](Leaf, const ListElem& e) { total += extra(e.v) + 56; });
    total += index_term(tree_children_);
  }
  // The last addition saturates instead of wrapping round to a small number.
  if (total > std::numeric_limits<std::uint64_t>::max() - 104) return std::numeric_limits<std::uint64_t>::max();
  return total + 104;
}

}  // namespace kelm
