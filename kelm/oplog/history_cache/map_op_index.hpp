// MapOpIndex: every map set the history holds, ordered by (container, key, lamport, peer), so
// the value a key shows at any version is the first visible record scanning down from the
// newest.
//
//   kelm::MapOpIndex index;
//   index.insert(kelm::SlicedOp::whole(change, op));             // a map set of the history
//   index.insert_seeded(map, key, value, peer, lamport);          // an entry at the shallow root
//   const kelm::MapOpRecord* r = index.last_visible(map, key, vv); // the winner at vv, or null
//
// A record names its op by (peer, counter) and the value is read from the change store when
// needed; records seeded from the shallow root hold their value inline and are visible at every
// version.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <variant>
#include <vector>

#include "kelm/arena/container_idx.hpp"
#include "kelm/core/internal_string.hpp"
#include "kelm/core/kelm_value.hpp"
#include "kelm/oplog/history_cache/sliced_op.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

// The set op (peer, counter) in the change store holds the value.
struct MapValueInStore {
  Counter counter = 0;
};
// A value seeded from the shallow root; none: the key was deleted.
struct MapValueInline {
  std::shared_ptr<const std::optional<KelmValue>> value;
};

struct MapOpRecord {
  std::variant<MapValueInStore, MapValueInline> value;
  PeerID peer = 0;
  ContainerIdx container;
  std::uint32_t key = 0;
  Lamport lamport = 0;

  bool is_seeded() const { return std::holds_alternative<MapValueInline>(value); }
  IdLp idlp() const { return IdLp{peer, lamport}; }
  // Seeded, or its op lies inside vv.
  bool visible_at(const VersionVector& vv) const;
};

class MapOpIndex {
 public:
  // Records one map set; a record already held is kept as it is.
  void insert(const SlicedOp& op);
  void insert_seeded(ContainerIdx container, const InternalString& key, std::optional<KelmValue> value,
                     PeerID peer, Lamport lamport);

  std::optional<std::uint32_t> key_index(const InternalString& key) const;
  const MapOpRecord* last_visible(ContainerIdx container, std::uint32_t key, const VersionVector& vv) const;
  std::size_t size() const { return ops_.size(); }

 private:
  struct Order {
    bool operator()(const MapOpRecord& a, const MapOpRecord& b) const;
  };
  std::uint32_t intern_key(const InternalString& key);

  std::unordered_map<InternalString, std::uint32_t, InternalStringHash> key_to_index_;
  std::vector<InternalString> keys_;
  std::set<MapOpRecord, Order> ops_;
};

}  // namespace kelm
