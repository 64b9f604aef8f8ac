// MapEntryStore: what a map container's state holds per key, kept small for small maps.
//
//   kelm::MapEntryStore store;
//   auto old = store.insert(kelm::InternalString("k"), kelm::MapValue{value, lamport, peer});
//   store.get("k");                    // the entry, or null
//   store.key_of_child(child_id);      // the key whose value is that child container
//   store.present_len();               // keys whose value is present (not deleted)
//
// Up to four keys live in a sorted vector and up to four child containers in a plain vector;
// the fifth distinct one moves each into an ordered tree or a hash map for good.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kelm/core/container_id.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/internal_string.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

// One key's entry: the value (none: the key was deleted) and the writer's Lamport time and peer.
struct MapValue {
  std::optional<KelmValue> value;
  Lamport lamp = 0;
  PeerID peer = 0;
  IdLp idlp() const { return IdLp{peer, lamp}; }
  friend bool operator==(const MapValue&, const MapValue&) = default;
};

class MapEntryStore {
 public:
  static constexpr std::size_t kSmallMax = 4;

  // The previous entry of the key, if any; the child index and the present count follow.
  std::optional<MapValue> insert(const InternalString& key, MapValue entry);
  // Drops the key altogether (not a deletion mark).
  std::optional<MapValue> remove(std::string_view key);
  const MapValue* get(std::string_view key) const;
  std::optional<InternalString> key_of_child(const ContainerID& child) const;

  std::size_t len() const { return large_ ? tree_.size() : small_.size(); }
  std::uint64_t present_len() const { return present_; }
  bool is_large() const { return large_; }
  bool child_index_is_large() const { return children_large_; }

  // Every entry in ascending key order (unsigned bytes).
  template <class Visit>
  void for_each(Visit&& visit) const {
    if (large_) {
      for (const auto& [key, entry] : tree_) visit(key, entry);
    } else {
      for (const auto& [key, entry] : small_) visit(key, entry);
    }
  }

 private:
  struct KeyLess {
    using is_transparent = void;
    bool operator()(const InternalString& a, const InternalString& b) const { return a.view() < b.view(); }
    bool operator()(const InternalString& a, std::string_view b) const { return a.view() < b; }
    bool operator()(std::string_view a, const InternalString& b) const { return a < b.view(); }
  };
  using SmallEntries = std::vector<std::pair<InternalString, MapValue>>;
  SmallEntries::iterator small_position(std::string_view key);

  void index_child(const ContainerID& child, const InternalString& key);
  void unindex_child(const ContainerID& child);
  void count_change(const std::optional<MapValue>& old, const MapValue* now);

  bool large_ = false;
  SmallEntries small_;
  std::map<InternalString, MapValue, KeyLess> tree_;

  bool children_large_ = false;
  std::vector<std::pair<ContainerID, InternalString>> small_children_;
  std::unordered_map<ContainerID, InternalString> children_;

  std::uint64_t present_ = 0;
};

}  // namespace kelm
