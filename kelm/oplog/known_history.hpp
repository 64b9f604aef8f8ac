// The known history of an incoming change: which ops the op log already holds that it stands
// on, which not-yet-stored ops (of the same batch or of the pending changes) it needs, and
// whether some dependency is nowhere to be found. A dependency cycle among incoming changes is
// refused.
//
//   kelm::IncomingChanges incoming = kelm::index_incoming_changes(batch);
//   kelm::KnownHistoryScope scope;                       // one per batch
//   WF_TRY(kelm::KnownHistory h, kelm::known_history(scope, log, incoming, batch[0]));
//   h.known_deps;   // peer -> end of the highest stored op it names as a dep
//   h.new_deps;     // peer -> end of the highest unstored op it depends on
//   h.incomplete;   // some dependency is missing or lies inside trimmed history
//
// The walk keeps its own stack (long chains cannot exhaust the thread's stack) and finds
// cycles with Tarjan's strongly connected components; every change is walked once per batch.
//
// A dep inside a trimmed history's start counts as lying strictly inside the trimmed part
// (incomplete), except the one op a start of a single head stands on: of a start of several
// concurrent heads, each head's root op alone is trimmed past, as a version of its own is no
// longer held for it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "kelm/change/change.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/oplog/pending_changes.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

class OpLog;

struct KnownHistory {
  PersistentVersionVector new_deps;
  PersistentVersionVector known_deps;
  bool incomplete = false;

  void merge(const KnownHistory& other);
};

// peer -> first counter -> change of the batch.
using IncomingChanges = std::unordered_map<PeerID, std::map<Counter, const Change*>, PeerHash>;
IncomingChanges index_incoming_changes(const std::vector<Change>& changes);

// The change of the batch, else the pending change, that holds id; null when none does.
const Change* find_unstored_change(const IncomingChanges& incoming, const PendingChanges& pending, ID id);

struct KnownHistoryScope {
  struct Frame {
    const Change* change = nullptr;
    std::vector<ID> deps;
    std::size_t next_dep = 0;
    KnownHistory history;
    std::optional<ID> child;  // a child visit in progress
  };
  std::unordered_map<ID, KnownHistory, IdHash> memo;  // kept for the whole batch
  std::unordered_map<ID, std::uint32_t, IdHash> index;
  std::unordered_map<ID, std::uint32_t, IdHash> low_link;
  std::unordered_set<ID, IdHash> on_stack;
  std::vector<std::pair<ID, KnownHistory>> component_stack;
  std::vector<Frame> frames;
};

// DecodeError "Invalid change <id>: cyclic causal dependency" names the first-entered change
// of a cycle.
base::Result<KnownHistory, KelmError> known_history(KnownHistoryScope& scope, const OpLog& log,
                                                    const IncomingChanges& incoming, const Change& change);

}  // namespace kelm
