// IdLookupContext: the identifiers of the containers one commit's change summary names, each
// read from the arena (under its lock) once per commit; a summary of a single record reads its
// one identifier directly, without filling the cache.
//
//   kelm::IdLookupContext ids(arena, /*single=*/records.size() == 1);
//   std::optional<kelm::ContainerID> id = ids.lookup(idx);   // none: not registered
//
// An index the arena does not hold gives none, and the summary then none: a commit is never
// stopped for a summary.
#pragma once

#include <optional>
#include <unordered_map>

#include "kelm/arena/shared_arena.hpp"

namespace kelm {

class IdLookupContext {
 public:
  IdLookupContext(const SharedArena& arena, bool single) : arena_(arena), single_(single) {}
  std::optional<ContainerID> lookup(ContainerIdx idx);

 private:
  const SharedArena& arena_;
  bool single_;
  std::unordered_map<ContainerIdx, ContainerID> cache_;
};

}  // namespace kelm
