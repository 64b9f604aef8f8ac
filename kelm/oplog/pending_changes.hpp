// Imported changes that wait for a dependency nobody has sent yet.
//
// A pending change is filed under the one op it waits for; an insertion of that op's peer up
// to that counter takes the list out and classifies its changes again. The pool's memory is
// estimated as it grows, so the op log can refuse a change that would pass its limit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "kelm/change/change.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

struct PendingEntry {
  std::shared_ptr<const Change> change;
  std::uint64_t size = 0;
};

struct PendingIndexEntry {
  std::shared_ptr<const Change> change;
  Counter end = 0;
};

struct PendingChanges {
  // peer -> counter of the awaited op -> the changes waiting for it.
  std::map<PeerID, std::map<Counter, std::vector<PendingEntry>>> by_missing_dep;
  // peer -> start -> counter ranges [start, end) that pending changes cover, not overlapping.
  std::map<PeerID, std::map<Counter, PendingIndexEntry>> index;
  VersionVector pending_vv;
  std::uint64_t size = 0;

  bool empty() const { return by_missing_dep.empty(); }
  // Whether the list waiting for `dep` already holds this change (same id and length).
  bool holds(ID dep, const Change& change) const;
  // Every change held, once each, in the order of the dependencies they wait for.
  std::vector<Change> changes() const;
};

}  // namespace kelm
