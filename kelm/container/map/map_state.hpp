// The current state of one map container: for every key ever written, the value or a deletion
// (tombstone) with the Lamport time and peer of the op that wrote it. Imports resolve concurrent
// writes by (lamport, peer); keys iterate in unsigned byte order.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kelm/container/map/map_entry_store.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

// The internal map diff: per key the new entry, or none to drop the entry (checkout only).
using MapDelta = std::unordered_map<std::string, std::optional<MapValue>>;

struct ResolvedMapValue {
  std::optional<KelmValue> value;
  IdLp idlp;
};
// The event form, in key order.
using ResolvedMapDelta = std::map<std::string, ResolvedMapValue>;

enum class DiffApplyMode : std::uint8_t { Checkout, Import, ImportGreaterUpdates, Linear };

using MapJournalEntry = std::vector<std::pair<std::string, std::optional<MapValue>>>;

class MapState {
 public:
  const KelmValue* get(const std::string& key) const;
  const MapValue* entry(const std::string& key) const;
  std::uint64_t present_len() const { return store_.present_len(); }
  std::size_t entry_count() const { return store_.len(); }

  std::optional<MapValue> insert(const std::string& key, MapValue value);
  std::optional<MapValue> remove(const std::string& key);

  // A local write (a value) or delete (none); returns the child containers it made unreachable.
  std::vector<ContainerID> apply_local_set(const std::string& key, std::optional<KelmValue> value, IdLp op);
  ResolvedMapDelta apply_diff_and_convert(const MapDelta& diff, DiffApplyMode mode);
  void apply_diff(const MapDelta& diff, DiffApplyMode mode) { (void)apply_diff_and_convert(diff, mode); }
  ResolvedMapDelta to_diff() const;
  MapJournalEntry journal_entry(const MapDelta& diff) const;
  void undo_journal_entry(const MapJournalEntry& entry);

  KelmValue to_value() const;
  std::vector<ContainerID> child_containers() const;
  // Every entry in key order (encoders).
  template <class Visit>
  void for_each_entry(Visit&& visit) const {
    store_.for_each(visit);
  }
  std::optional<std::string> key_of_child(const ContainerID& id) const;

 private:
  MapEntryStore store_;
};

}  // namespace kelm
