// Approximate memory sizes of queued differences, event batches and undo items, composed the
// same way everywhere so that they agree with estimate_value_size. Every addition saturates.
//
//   kelm::SizeEstimate e;
//   e.add_record<Batch>().add_hash_table(batch.diffs);
//   for (auto& [id, v] : batch.values) e.add_container_id(id).add_value_in_slot(v);
//   std::uint64_t bytes = e.total();
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "kelm/core/container_id.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}
inline std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

class SizeEstimate {
 public:
  static constexpr std::uint64_t kValueRecord = 24;  // the part of a value estimate its slot holds
  static constexpr std::uint64_t kTreeNodeLinks = 32;  // parent, two children and a colour

  SizeEstimate& add(std::uint64_t bytes) {
    total_ = saturating_add(total_, bytes);
    return *this;
  }
  template <class T>
  SizeEstimate& add_record() {
    return add(sizeof(T));
  }
  // Reserved capacity times element size.
  template <class Vec>
  SizeEstimate& add_vector(const Vec& v) {
    return add(saturating_mul(v.capacity(), sizeof(typename Vec::value_type)));
  }
  // Every slot (entries and free room) times its size, plus one control byte per slot.
  template <class Map>
  SizeEstimate& add_hash_table(const Map& m) {
    const std::uint64_t slots = std::max<std::uint64_t>(m.bucket_count(), m.size());
    return add(saturating_mul(slots, sizeof(typename Map::value_type) + 1));
  }
  // An ordered (node-based) map: every entry is a node of its value and the tree links.
  template <class Map>
  SizeEstimate& add_ordered_map(const Map& m) {
    return add(saturating_mul(m.size(), sizeof(typename Map::value_type) + kTreeNodeLinks));
  }
  SizeEstimate& add_rope(std::uint64_t nodes, std::uint64_t node_size) { return add(saturating_mul(nodes, node_size)); }
  // A value whose record is already counted inside the slot that holds it.
  SizeEstimate& add_value_in_slot(const KelmValue& v) {
    const std::uint64_t e = estimate_value_size(v);
    return add(e > kValueRecord ? e - kValueRecord : 0);
  }
  SizeEstimate& add_value(const KelmValue& v) { return add(estimate_value_size(v)); }
  // A held container or container identifier adds its root name; a normal one nothing more.
  SizeEstimate& add_container_id(const ContainerID& id) { return add(id.is_root() ? id.name().size() : 0); }

  std::uint64_t total() const { return total_; }

 private:
  std::uint64_t total_ = 0;
};

}  // namespace kelm
