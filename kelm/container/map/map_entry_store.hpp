// MapEntryStore: what a map container's state holds per key, kept small for small maps.
//
//   kelm::MapEntryStore store;
//   auto old = store.insert(kelm::InternalString("k"), kelm::MapEntry{value, peer, lamport});
//   store.get(kelm::InternalString("k"));       // the entry, or null
//   store.key_of_child(child_id);               // the key whose value is that child container
//   store.present_len();                        // keys whose value is present (not deleted)
//
// Up to four keys live in a sorted vector and up to four child containers in a plain vector;
// the fifth distinct one moves each into an ordered tree or a hash map for good.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kelm/core/container_id.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/internal_string.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

struct MapEntry {
  std::optional<KelmValue> value;  // none: the key was deleted
  PeerID peer = 0;
  Lamport lamport = 0;
  IdLp idlp() const { return IdLp{peer, lamport}; }
  friend bool operator==(const MapEntry&, const MapEntry&) = default;
};

class MapEntryStore {
 public:
  static constexpr std::size_t kSmallMax = 4;

  // The previous entry of the key, if any; the child index and the present count follow.
  std::optional<MapEntry> insert(const InternalString& key, MapEntry entry);
  // Drops the key altogether (not a deletion mark).
  std::optional<MapEntry> remove(const InternalString& key);
  const MapEntry* get(const InternalString& key) const;
  std::optional<InternalString> key_of_child(const ContainerID& child) const;

  std::size_t len() const { return large_ ? tree_.size() : small_.size(); }
  std::uint64_t present_len() const { return present_; }
  bool is_large() const { return large_; }
  bool child_index_is_large() const { return children_large_; }

  // Every entry in ascending key order.
  void for_each(const std::function<void(const InternalString&, const MapEntry&)>& visit) const;

 private:
  void index_child(const ContainerID& child, const InternalString& key);
  void unindex_child(const ContainerID& child);
  void count_change(const std::optional<MapEntry>& old, const MapEntry* now);

  bool large_ = false;
  std::vector<std::pair<InternalString, MapEntry>> small_;
  std::map<InternalString, MapEntry> tree_;

  bool children_large_ = false;
  std::vector<std::pair<ContainerID, InternalString>> small_children_;
  std::unordered_map<ContainerID, InternalString> children_;

  std::uint64_t present_ = 0;
};

}  // namespace kelm
