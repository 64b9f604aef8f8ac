// ContainerTable: what the change-block codec needs of a document's container arena — the
// identity behind an op's ContainerIdx when encoding, and an index for every container a
// decoded block names.
//
//   kelm::SimpleContainerTable table;
//   kelm::ContainerIdx idx = table.register_container(kelm::ContainerID::root("cues", kelm::ContainerType::map()));
//   table.id_of(idx);   // the root map "cues"
//
// SharedArenaTable serves a document's shared arena; SimpleContainerTable temporary decodes
// and tests.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "kelm/arena/container_idx.hpp"
#include "kelm/arena/shared_arena.hpp"
#include "kelm/core/container_id.hpp"

namespace kelm {

// The size of an arena at one moment: how many containers and string bytes it held.
struct ArenaExtent {
  std::uint64_t containers = 0;
  std::uint64_t str_bytes = 0;
  bool operator==(const ArenaExtent&) const = default;
};

class ContainerTable {
 public:
  virtual ~ContainerTable() = default;
  virtual std::optional<ContainerID> id_of(ContainerIdx idx) const = 0;
  // The index of a container, registering it when absent.
  virtual ContainerIdx register_container(const ContainerID& id) = 0;
  // A container introduced by an op of `parent` (a child container value, a tree node's map);
  // false when the link would make the child its own ancestor.
  virtual bool register_child(const ContainerID& child, ContainerIdx parent) {
    (void)parent;
    register_container(child);
    return true;
  }
  virtual ArenaExtent extent() const { return {}; }
};

class SimpleContainerTable : public ContainerTable {
 public:
  std::optional<ContainerID> id_of(ContainerIdx idx) const override;
  ContainerIdx register_container(const ContainerID& id) override;
  std::size_t size() const { return ids_.size(); }
  ArenaExtent extent() const override { return {ids_.size(), 0}; }

 private:
  std::vector<ContainerID> ids_;
  std::unordered_map<ContainerID, ContainerIdx, ContainerIDHash> index_;
};

// A document's shared arena as the codec's table.
class SharedArenaTable : public ContainerTable {
 public:
  explicit SharedArenaTable(SharedArena arena) : arena_(std::move(arena)) {}
  std::optional<ContainerID> id_of(ContainerIdx idx) const override { return arena_.idx_to_id(idx); }
  ContainerIdx register_container(const ContainerID& id) override { return arena_.register_container(id); }
  bool register_child(const ContainerID& child, ContainerIdx parent) override {
    return arena_.register_child_link(child, parent).has_value();
  }
  ArenaExtent extent() const override {
    auto [containers, str_bytes] = arena_.sizes();
    return {containers, str_bytes};
  }
  const SharedArena& arena() const { return arena_; }

 private:
  SharedArena arena_;
};

}  // namespace kelm
