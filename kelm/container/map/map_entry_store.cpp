/*
 * Keeps one entry per key, an index from child container to key, and a count of the keys that hold
 * a value. insert and remove touch all three, and they take the displaced entry as the evidence
 * for what to unindex and how to adjust the count. Entries and child index each have their own
 * flag for which form is live, so one can be large while the other is still small.
 */
#include "kelm/container/map/map_entry_store.hpp"

#include <algorithm>

namespace kelm {
namespace {

const ContainerID* child_of(const MapValue& e) {
  return e.value && e.value->is_container() ? &e.value->as_container() : nullptr;
}

}  // namespace

// Gives the first slot whose key is not less than the wanted one, so callers must still compare
// keys: with a and c stored, asking for b lands on c, which is also where b has to be inserted.
MapEntryStore::SmallEntries::iterator MapEntryStore::small_position(std::string_view key) {
  return std::lower_bound(small_.begin(), small_.end(), key,
                          [](const auto& pair, std::string_view k) { return pair.first.view() < k; });
}

void MapEntryStore::index_child(const ContainerID& child, const InternalString& key) {
  if (children_large_) {
    children_[child] = key;
    return;
  }
  // A known child only gets its key replaced, so a rewrite never uses up a slot or triggers the
  // switch to the hash map.
  for (auto& [id, k] : small_children_) {
    if (id == child) {
      k = key;
      return;
    }
  }
  if (small_children_.size() < kSmallMax) {
    small_children_.emplace_back(child, key);
    return;
  }
  children_.reserve(kSmallMax + 1);
  for (auto& pair : small_children_) children_.emplace(std::move(pair.first), std::move(pair.second));
  small_children_.clear();
  // From here lookups and erasures use only the hash map, so the four old rows must already have
  // been moved over.
  children_large_ = true;
  children_[child] = key;
}

void MapEntryStore::unindex_child(const ContainerID& child) {
  if (children_large_) {
    children_.erase(child);
    return;
  }
  auto it = std::find_if(small_children_.begin(), small_children_.end(),
                         [&](const auto& pair) { return pair.first == child; });
  if (it != small_children_.end()) small_children_.erase(it);
}

// Only a change between having a value and having none moves the count; a missing entry and a
// deletion mark count alike. Value to value, or mark to mark, leaves it as it was.
void MapEntryStore::count_change(const std::optional<MapValue>& old, const MapValue* now) {
  const bool was = old && old->value.has_value();
  const bool is = now && now->value.has_value();
  if (was && !is) --present_;
  if (!was && is) ++present_;
}

std::optional<MapValue> MapEntryStore::insert(const InternalString& key, MapValue entry) {
  // Must come before the entry is moved into storage, because the child is read from it here.
  if (const ContainerID* child = child_of(entry)) index_child(*child, key);
  std::optional<MapValue> old;
  const MapValue* stored = nullptr;
  if (!large_) {
    auto it = small_position(key.view());
    if (it != small_.end() && it->first == key) {
      old = std::exchange(it->second, std::move(entry));
      stored = &it->second;
    } else if (small_.size() < kSmallMax) {
      stored = &small_.emplace(it, key, std::move(entry))->second;
    } else {
      // A fifth distinct key moves the four stored ones to the tree; the new entry is still
      // unstored and is placed by the tree branch below.
      for (auto& pair : small_) tree_.emplace(std::move(pair.first), std::move(pair.second));
      small_.clear();
      large_ = true;
    }
  }
  if (large_ && !stored) {
    auto [it, fresh] = tree_.try_emplace(key);
    // An existing node means the key was there before, so its entry is handed back; a fresh node
    // holds just a default entry, which is not reported.
    if (!fresh) old = std::move(it->second);
    it->second = std::move(entry);
    stored = &it->second;
  }
  if (old) {
    const ContainerID* old_child = child_of(*old);
    const ContainerID* now_child = child_of(*stored);
    // The new child is already indexed at this point. If old and new are the same container,
    // unindexing the old one would erase that live row.
    if (old_child && !(now_child && *now_child == *old_child)) unindex_child(*old_child);
  }
  count_change(old, stored);
  return old;
}

std::optional<MapValue> MapEntryStore::remove(std::string_view key) {
  std::optional<MapValue> old;
  if (large_) {
    auto it = tree_.find(key);
    if (it == tree_.end()) return std::nullopt;
    old = std::move(it->second);
    tree_.erase(it);
  } else {
    auto it = small_position(key);
    if (it == small_.end() || it->first.view() != key) return std::nullopt;
    old = std::move(it->second);
    small_.erase(it);
  }
  if (const ContainerID* child = child_of(*old)) unindex_child(*child);
  count_change(old, nullptr);
  return old;
}

// The pointer refers into the store and can dangle after the next insert or remove, since vector
// elements shift or move to the tree.
const MapValue* MapEntryStore::get(std::string_view key) const {
  if (large_) {
    auto it = tree_.find(key);
    return it == tree_.end() ? nullptr : &it->second;
  }
  auto it = std::lower_bound(small_.begin(), small_.end(), key,
                             [](const auto& pair, std::string_view k) { return pair.first.view() < k; });
  return it != small_.end() && it->first.view() == key ? &it->second : nullptr;
}

std::optional<InternalString> MapEntryStore::key_of_child(const ContainerID& child) const {
  if (children_large_) {
    auto it = children_.find(child);
    if (it == children_.end()) return std::nullopt;
    return it->second;
  }
  for (const auto& [id, key] : small_children_) {
    if (id == child) return key;
  }
  return std::nullopt;
}

}  // namespace kelm
