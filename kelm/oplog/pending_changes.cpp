/*
 * Answers questions about the waiting changes by walking by_missing_dep alone, without changing it
 * or reading the index.
 */
#include "kelm/oplog/pending_changes.hpp"

#include <set>

namespace kelm {

bool PendingChanges::holds(ID dep, const Change& change) const {
  auto peer = by_missing_dep.find(dep.peer);
  if (peer == by_missing_dep.end()) return false;
  auto list = peer->second.find(dep.counter);
  if (list == peer->second.end()) return false;
  for (const PendingEntry& e : list->second) {
    // The length counts because ids name only the first op: ops 5 to 7 and ops 5 to 9 share an id
    // but differ.
    if (e.change->id == change.id && atom_len(*e.change) == atom_len(change)) return true;
  }
  return false;
}

std::vector<Change> PendingChanges::changes() const {
  std::vector<Change> out;
  std::set<const Change*> seen;
  for (const auto& [peer, lists] : by_missing_dep) {
    for (const auto& [counter, list] : lists) {
      for (const PendingEntry& e : list) {
        // Duplicates are told by address, so equal changes held in separate allocations both come
        // out.
        if (seen.insert(e.change.get()).second) out.push_back(*e.change);
      }
    }
  }
  return out;
}

}  // namespace kelm
