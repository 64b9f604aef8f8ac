/*
 * Keeps map sets in one ordered set, where the records of a key in a container lie next to each
 * other from oldest to newest. Key strings are interned to small numbers, so a query first turns
 * its key into a number with key_index and then passes that to last_visible.
 */
#include "kelm/oplog/history_cache/map_op_index.hpp"

#include <tuple>

#include "kelm/core/panic.hpp"

namespace kelm {

bool MapOpRecord::visible_at(const VersionVector& vv) const {
  // The vector holds exclusive ends: an op with counter 4 is visible once its peer's entry is at
  // least 5.
  if (const auto* in_store = std::get_if<MapValueInStore>(&value)) return vv.get_or_zero(peer) > in_store->counter;
  return true;
}

bool MapOpIndex::Order::operator()(const MapOpRecord& a, const MapOpRecord& b) const {
  // Keys compare by interned number, so they sort by first appearance, not alphabetically. Peer
  // breaks ties between equal lamports, so the same op wins in whatever order they arrived.
  return std::make_tuple(a.container.to_u32(), a.key, a.lamport, a.peer) <
         std::make_tuple(b.container.to_u32(), b.key, b.lamport, b.peer);
}

std::uint32_t MapOpIndex::intern_key(const InternalString& key) {
  auto [it, inserted] = key_to_index_.try_emplace(key, static_cast<std::uint32_t>(keys_.size()));
  if (inserted) keys_.push_back(key);
  return it->second;
}

std::optional<std::uint32_t> MapOpIndex::key_index(const InternalString& key) const {
  auto it = key_to_index_.find(key);
  if (it == key_to_index_.end()) return std::nullopt;
  return it->second;
}

void MapOpIndex::insert(const SlicedOp& op) {
  const auto* map_op = std::get_if<MapOp>(&op.op().content);
  if (!map_op) panic(kUnreachable);
  MapOpRecord record;
  record.value = MapValueInStore{op.counter_start()};
  record.peer = op.peer;
  record.container = op.op().container;
  record.key = intern_key(map_op->op->key);
  record.lamport = op.lamport_start();
  ops_.insert(std::move(record));
}

void MapOpIndex::insert_seeded(ContainerIdx container, const InternalString& key, std::optional<KelmValue> value,
                               PeerID peer, Lamport lamport) {
  MapOpRecord record;
  record.value = MapValueInline{std::make_shared<const std::optional<KelmValue>>(std::move(value))};
  record.peer = peer;
  record.container = container;
  record.key = intern_key(key);
  record.lamport = lamport;
  ops_.insert(std::move(record));
}

const MapOpRecord* MapOpIndex::last_visible(ContainerIdx container, std::uint32_t key, const VersionVector& vv) const {
  MapOpRecord top;
  top.container = container;
  top.key = key;
  top.lamport = ~Lamport(0);
  top.peer = ~PeerID(0);
  // Starts just past the key's largest possible record and steps down. With lamports 3, 7 and 9
  // and a vv that lacks only the last, it returns 7. A seeded record always ends the scan.
  for (auto it = ops_.upper_bound(top); it != ops_.begin();) {
    --it;
    if (it->container != container || it->key != key) break;
    if (it->visible_at(vv)) return &*it;
  }
  return nullptr;
}

}  // namespace kelm
