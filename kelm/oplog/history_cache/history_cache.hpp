// HistoryCache: ordered indexes of the ops whose effect at an arbitrary version cannot be read
// off a sequence tracker — map sets, movable-list moves and sets, tree moves — so that what a
// map key, a movable-list element or a tree held at any version is answered without replaying
// the history.
//
//   kelm::SharedHistoryCache shared;                          // one per op log
//   shared.handle_new_change(change);                        // every change the op log accepts
//   auto guard = shared.lock();                              // the history-cache lock
//   auto changed = guard->map_values_between(store, map, keys, from_vv, to_vv);
//   auto pos = guard->element_position_at(store, elem, vv);  // the op that placed it
//   auto tree = guard->tree_cache(tree_idx);                 // the tree's ops for the tree diff
//
// The indexes are built on first use by visiting every stored change, and grow with every new
// change from then on. A trimmed history also reads the state at its shallow root: movable-list
// elements and tree nodes when an index is built, each map the first time it is queried.
// Reading that state can fail (corrupt stored bytes): the query then fails with the error and
// leaves no half-built index behind.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "base/result.hpp"
#include "kelm/oplog/change_store/change_store.hpp"
#include "kelm/oplog/history_cache/map_op_index.hpp"
#include "kelm/oplog/history_cache/movable_list_op_index.hpp"
#include "kelm/oplog/history_cache/shallow_root_state.hpp"
#include "kelm/oplog/history_cache/tree_op_cache.hpp"

namespace kelm {

struct CheckoutIndex {
  MapOpIndex map;
  MovableListOpIndex movable_list;
};

// A map value at a version with the op that set it; value none: that op deleted the key.
struct HistoryMapValue {
  std::optional<KelmValue> value;
  IdLp idlp;
};
// A key whose visible value differs between two versions; value none: the key disappears.
struct MapValueChange {
  InternalString key;
  std::optional<HistoryMapValue> value;
};

struct ElementValue {
  KelmValue value;
  IdLp idlp;
};

// The move (or delete) that put a tree node where it stood at the shallow root.
std::shared_ptr<const TreeOpData> tree_op_at_root(const ShallowTreeNode& node);

class HistoryCache {
 public:
  // Present only for a trimmed history.
  void set_shallow_root_state(std::shared_ptr<ShallowRootState> state) { shallow_root_state_ = std::move(state); }
  // What the ops before the root made, read from the shallow-root state under its lock (see
  // ShallowRootState); empty without a shallow root, or for a container it does not hold.
  base::Result<std::vector<ShallowListItem>, KelmError> shallow_list_elements_in_span(ContainerIdx list,
                                                                                     ShallowSpan span) const;
  base::Result<std::vector<RichtextElement>, KelmError> shallow_text_chunks_in_span(ContainerIdx text,
                                                                                    ShallowSpan span) const;
  base::Result<std::vector<RichtextElement>, KelmError> shallow_text_chunks(ContainerIdx text) const;
  base::Result<std::optional<std::pair<SharedStyleOp, std::uint64_t>>, KelmError> shallow_style_start(
      ContainerIdx text, ID anchor) const;
  base::Result<std::vector<ShallowListElement>, KelmError> shallow_movable_list_elements(ContainerIdx list) const;
  base::Result<std::vector<ShallowTreeNode>, KelmError> shallow_tree_nodes(ContainerIdx tree) const;

  bool has_checkout_index() const { return checkout_index_.has_value(); }
  bool has_import_index() const { return import_index_.has_value(); }
  const CheckoutIndex* checkout_index() const { return checkout_index_ ? &*checkout_index_ : nullptr; }

  // Creates and fills whichever index is missing.
  base::Result<void, KelmError> ensure_indexes(const ChangeStore& store);
  // Records every stored change, then the shallow-root elements and nodes, into the flagged
  // indexes that exist.
  base::Result<void, KelmError> fill(const ChangeStore& store, bool for_checkout, bool for_import);
  // Records the ops of one change into the flagged indexes that exist.
  void record_change_ops(const Change& change, bool for_checkout, bool for_import);
  // A change the op log accepted: recorded into every index that exists.
  void record_new_change(const Change& change) {
    if (checkout_index_ || import_index_) record_change_ops(change, has_checkout_index(), has_import_index());
  }

  void map_index_insert(const SlicedOp& op);
  void map_index_insert_seeded(ContainerIdx container, const ShallowMapEntry& entry);
  void movable_list_index_insert(const SlicedOp& op);
  // Seeds a map from the shallow-root state the first time it is needed.
  base::Result<void, KelmError> seed_map(ContainerIdx map);

  // The keys whose visible value differs between from and to (keys the index never saw are
  // left out), in the order of keys.
  base::Result<std::vector<MapValueChange>, KelmError> map_values_between(
      const ChangeStore& store, ContainerIdx map, const std::vector<InternalString>& keys, const VersionVector& from,
      const VersionVector& to);
  // The op that placed the element at v: its last visible move, else its creation (none when
  // that is not in v either).
  base::Result<std::optional<IdFull>, KelmError> element_position_at(const ChangeStore& store, CompactIdLp element,
                                                                     const VersionVector& v);
  // The element's value at v: its last visible set, else its insert's value when in v.
  base::Result<std::optional<ElementValue>, KelmError> element_value_at(const ChangeStore& store,
                                                                        CompactIdLp element, const VersionVector& v);
  // The tree's op cache, or null when the import index has no op of that tree.
  std::shared_ptr<TreeOpCache> tree_cache(ContainerIdx tree) const;

  // Drops the checkout index and forgets which maps were seeded; the next use rebuilds it.
  void free_checkout_index();
  // Drops both indexes (the history they were built from was rolled back).
  void clear();

 private:
  base::Result<void, KelmError> seed_from_shallow_root(bool for_checkout, bool for_import);
  void record_op(const SlicedOp& op, bool for_checkout, bool for_import);

  std::optional<CheckoutIndex> checkout_index_;
  std::optional<ImportIndex> import_index_;
  std::shared_ptr<ShallowRootState> shallow_root_state_;
  std::set<ContainerIdx> seeded_maps_;
};

// The history cache behind its lock.
class SharedHistoryCache {
 public:
  class Guard {
   public:
    HistoryCache* operator->() const { return cache_; }
    HistoryCache& operator*() const { return *cache_; }

   private:
    friend class SharedHistoryCache;
    Guard(std::mutex& mutex, HistoryCache& cache) : lock_(mutex), cache_(&cache) {}
    std::unique_lock<std::mutex> lock_;
    HistoryCache* cache_;
  };

  Guard lock() { return Guard(mutex_, cache_); }
  // Only maps, movable lists and trees are indexed: typing into a text takes no lock here.
  void handle_new_change(const Change& change) {
    if (touches_indexed_kinds(change)) lock()->record_new_change(change);
  }
  static bool touches_indexed_kinds(const Change& change);

 private:
  std::mutex mutex_;
  HistoryCache cache_;
};

}  // namespace kelm
