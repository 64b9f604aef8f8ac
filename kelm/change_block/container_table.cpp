#include "kelm/change_block/container_table.hpp"

namespace kelm {

std::optional<ContainerID> SimpleContainerTable::id_of(ContainerIdx idx) const {
  const std::uint32_t i = idx.to_index();
  // A handle keeps only the low four bits of an unknown kind byte, so the handle is compared
  // with the one registering the identity gave, not its kind with the identity's.
  if (i >= ids_.size() || ContainerIdx::from_parts(ids_[i].container_type(), i) != idx) return std::nullopt;
  return ids_[i];
}

ContainerIdx SimpleContainerTable::register_container(const ContainerID& id) {
  auto it = index_.find(id);
  if (it != index_.end()) return it->second;
  ContainerIdx idx = ContainerIdx::from_parts(id.container_type(), static_cast<std::uint32_t>(ids_.size()));
  ids_.push_back(id);
  index_.emplace(id, idx);
  return idx;
}

}  // namespace kelm
