// Shared fixtures of the change-block tests: a container table with one container of each
// kind and builders of changes over it.
#pragma once

#include <string>
#include <vector>

#include "kelm/change/change.hpp"
#include "kelm/change_block/change_block.hpp"

namespace kelm::testing {

struct BlockFixture {
  SimpleContainerTable table;
  ContainerIdx map = table.register_container(ContainerID::root("cues", ContainerType::map()));
  ContainerIdx list = table.register_container(ContainerID::normal(3, 4, ContainerType::list()));
  ContainerIdx text = table.register_container(ContainerID::root("notes", ContainerType::text()));
  ContainerIdx tree = table.register_container(ContainerID::root("layout", ContainerType::tree()));
  ContainerIdx movable = table.register_container(ContainerID::normal(5, 6, ContainerType::movable_list()));
  ContainerIdx counter = table.register_container(ContainerID::root("count", ContainerType::counter()));
  ContainerIdx unknown = table.register_container(ContainerID::root("future", ContainerType::from_code(9)));
};

inline Change make_change(ID id, Lamport lamport, Frontiers deps, std::int64_t timestamp) {
  Change c;
  c.id = id;
  c.lamport = lamport;
  c.deps = std::move(deps);
  c.timestamp = timestamp;
  return c;
}

// Appends ops to a change at its end counter, merging as a transaction would.
inline void add_op(Change& c, ContainerIdx container, OpContent content) {
  push_op_merging(c.ops, Op{c.ctr_end(), container, std::move(content)});
}

inline OpContent map_set(std::string key, std::optional<KelmValue> value) {
  return MapOp{std::make_shared<const MapSet>(MapSet{InternalString(key), std::move(value)})};
}

inline OpContent counter_add(double x) { return CounterOp{x}; }

// The bytes of a block with one section or number replaced.
inline Bytes rewrite_block(BytesView block, const std::function<void(BlockNumbers&, std::array<Bytes, 8>&)>& edit) {
  auto e = read_block_envelope(block);
  std::array<Bytes, 8> sections;
  BytesView views[] = {e->header, e->meta, e->containers, e->keys, e->positions, e->ops, e->delete_ids, e->values};
  for (int i = 0; i < 8; ++i) sections[i].assign(views[i].begin(), views[i].end());
  BlockNumbers numbers = e->numbers;
  edit(numbers, sections);
  std::array<BytesView, 8> out;
  for (int i = 0; i < 8; ++i) out[i] = sections[i];
  Bytes bytes;
  write_block_envelope(bytes, numbers, out);
  return bytes;
}

enum Section { kHeader, kMeta, kContainers, kKeys, kPositions, kOps, kDeleteIds, kValues };

}  // namespace kelm::testing
