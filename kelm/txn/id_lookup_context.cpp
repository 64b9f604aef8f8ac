/*
 * Resolves container indexes through the arena, caching only identifiers it found, so a missing
 * index is asked for again.
 */
#include "kelm/txn/id_lookup_context.hpp"

namespace kelm {

std::optional<ContainerID> IdLookupContext::lookup(ContainerIdx idx) {
  if (single_) return arena_.idx_to_id(idx);
  if (auto cached = cache_.find(idx); cached != cache_.end()) return cached->second;
  std::optional<ContainerID> id = arena_.idx_to_id(idx);
  if (id) cache_.emplace(idx, *id);
  return id;
}

}  // namespace kelm
