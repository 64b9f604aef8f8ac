// The containers whose records the store read from a state section, each with the parent its
// record's header names: what a key-value table of records would answer for a container that
// is still only encoded. The document state fills it as it takes records in; the parent
// resolver it installs on the arena reads it, so that the arena learns a container's parent
// without the container being decoded.
//
//   auto parents = std::make_shared<kelm::RecordParents>();
//   parents->add(child_id, header.parent);
//   arena.set_parent_resolver([parents](const kelm::ContainerID& id) { return parents->parent_of(id); });
//
// The arena calls the resolver from any thread that climbs a container's ancestors, without
// the document's lock, so the table has a mutex of its own.
#pragma once

#include <mutex>
#include <optional>
#include <unordered_map>

#include "kelm/core/container_id.hpp"

namespace kelm {

class RecordParents {
 public:
  // A record of `id` was read; `parent` is what its header names (none: a root, or not named).
  void add(const ContainerID& id, std::optional<ContainerID> parent);
  bool contains(const ContainerID& id) const;
  // The parent the record of `id` names; none when it names none or no record of it was read.
  std::optional<ContainerID> parent_of(const ContainerID& id) const;
  bool empty() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::unordered_map<ContainerID, std::optional<ContainerID>> parents_;
};

}  // namespace kelm
