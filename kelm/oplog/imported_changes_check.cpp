// The check of imported changes (see imported_changes_check.hpp).
//
// Before any of the history checks, every change of the batch must have a shape the op log can
// hold, else "Invalid change <id>: …" names what is wrong: a change authored by the reserved
// peer 2^64 - 1 (the tree's deleted-parent marker), a negative counter, an op of length 0, ops
// that do not cover consecutive counters, counters or Lamport times past their 32-bit ranges,
// or a root container whose name no document can create. Changes decoded from blocks never
// have these faults (the block reader refuses them first); a batch built any other way could
// otherwise make the op log index past its ranges or store a container it cannot name.
#include "kelm/oplog/imported_changes_check.hpp"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "kelm/oplog/import_checks.hpp"
#include "kelm/oplog/known_history.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm {

namespace {

KelmError used(const Change& c, Counter at) { return KelmError::used_op_id(ID{c.id.peer, at}); }

// Shape checks a change must pass before anything reads its counters.
base::Result<void, KelmError> check_shape(const Change& c) {
  if (c.id.peer == kPeerIdMax) return base::Err(invalid_change(c, "it is authored by the reserved peer"));
  if (c.id.counter < 0) return base::Err(invalid_change(c, "its counter is negative"));
  std::int64_t next = c.id.counter;
  for (const Op& op : c.ops) {
    std::uint32_t len = atom_len(op);
    if (len == 0) return base::Err(invalid_change(c, "it holds an op of length 0"));
    if (op.counter != next) return base::Err(invalid_change(c, "its ops do not cover consecutive counters"));
    next += len;
    if (next > INT32_MAX) return base::Err(invalid_change(c, "its counters overrun the counter range"));
    std::optional<KelmError> bad_name;
    for_each_op_container(op.content, [&](const ContainerID& id) {
      if (id.is_root() && !is_valid_root_name(id.name().view()) && !bad_name) {
        bad_name = invalid_change(c, "it names the root container \"" + id.name().str() + "\", which is not a valid root name");
      }
    });
    if (bad_name) return base::Err(*bad_name);
  }
  if (std::uint64_t(c.lamport) + (next - c.id.counter) > 0xFFFFFFFFULL) {
    return base::Err(invalid_change(c, "its lamport times overrun the lamport range"));
  }
  return {};
}

// The new part of a change against the pending changes of its peer.
base::Result<void, KelmError> check_pending_overlap(const PendingChanges& pending, const Change& c, Counter from,
                                                    const OpArenas& arenas) {
  auto idx = pending.index.find(c.id.peer);
  if (idx == pending.index.end()) return {};
  Counter end = c.ctr_end();
  auto it = idx->second.upper_bound(from);
  if (it != idx->second.begin()) --it;
  for (; it != idx->second.end() && it->first < end; ++it) {
    const Change& other = *it->second.change;
    Counter s = std::max({from, it->first, other.id.counter});
    Counter e = std::min({end, it->second.end, other.ctr_end()});
    if (auto diff = overlap_conflict(other, c, s, e, arenas)) return base::Err(used(c, *diff));
  }
  return {};
}

// Identity of changes of one batch that cover the same counters.
base::Result<void, KelmError> check_batch_overlap(const VersionVector& vv, const std::vector<Change>& changes,
                                                  const OpArenas& arenas) {
  if (changes.size() < 2) return {};
  std::map<PeerID, Counter> last_end;
  bool ordered = true;
  for (const Change& c : changes) {
    auto [it, fresh] = last_end.emplace(c.id.peer, c.ctr_end());
    if (!fresh) {
      ordered = ordered && c.id.counter >= it->second;
      it->second = c.ctr_end();
    }
  }
  if (ordered) return {};
  OpArenas same{arenas.incoming, arenas.incoming, arenas.lenient};
  std::map<PeerID, std::map<Counter, std::pair<const Change*, Counter>>> batch_index;
  for (const Change& c : changes) {
    Counter start = std::max(vv.get_or_zero(c.id.peer), c.id.counter);
    Counter end = c.ctr_end();
    if (start >= end) continue;
    auto& index = batch_index[c.id.peer];
    std::vector<std::pair<Counter, Counter>> covered;
    for (const auto& [s0, entry] : index) {
      Counter s = std::max(start, s0);
      Counter e = std::min(end, entry.second);
      if (s >= e) continue;
      if (auto diff = overlap_conflict(*entry.first, c, s, e, same)) return base::Err(used(c, *diff));
      covered.push_back({s, e});
    }
    std::sort(covered.begin(), covered.end());
    Counter cursor = start;
    for (auto [s, e] : covered) {
      if (s > cursor) index[cursor] = {&c, s};
      cursor = std::max(cursor, e);
    }
    if (cursor < end) index[cursor] = {&c, end};
  }
  return {};
}

base::Result<void, KelmError> check_own_peer_deps(const std::vector<Change>& changes) {
  for (const Change& c : changes) {
    for (ID dep : c.deps.heads()) {
      if (dep.peer == c.id.peer && dep.counter != c.id.counter - 1) {
        return base::Err(invalid_change(c, "it depends on " + to_string(dep) + ", an op of its own peer other than the previous one"));
      }
    }
  }
  return {};
}

// A change whose deps are all present must continue its peer's counters without a gap.
base::Result<void, KelmError> check_counter_gaps(const OpLog& log, const std::vector<Change>& changes) {
  std::map<PeerID, Counter> batch_end;
  auto end_of = [&](PeerID peer) {
    auto it = batch_end.find(peer);
    return it != batch_end.end() ? it->second : log.vv().get_or_zero(peer);
  };
  for (const Change& c : changes) {
    Counter e = end_of(c.id.peer);
    if (c.ctr_end() <= e) continue;
    WF_TRY(bool before_start, frontiers_before_shallow_start(log.dag(), c.deps));
    if (before_start) continue;
    bool missing = false;
    for (ID dep : c.deps.heads()) missing = missing || dep.counter >= end_of(dep.peer);
    if (missing) continue;
    if (c.id.counter > e) {
      return base::Err(invalid_change(c, "its deps are present but " + to_string(ID{c.id.peer, c.id.counter - 1}) +
                                             " is not, so it skips counters of its peer"));
    }
    batch_end[c.id.peer] = c.ctr_end();
  }
  return {};
}

bool contains_all(const Frontiers& deps, const Frontiers& heads) {
  if (heads.is_empty()) return false;
  for (ID id : heads.heads()) {
    if (!deps.contains(id)) return false;
  }
  return true;
}

// The cheap ways a change can show that it continues its own peer's history.
bool continues_directly(const OpLog& log, const Change& c) {
  if (c.id.counter == 0) return true;
  ID prev{c.id.peer, c.id.counter - 1};
  if (c.deps.contains(prev)) return true;
  return prev.counter < log.vv().get_or_zero(c.id.peer) && contains_all(c.deps, log.frontiers());
}

// Whether the stored history at a walk's boundary holds the change's previous op.
bool boundary_holds(const OpLog& log, const VersionVector& boundary, ID prev) {
  if (!log.vv().includes_id(prev) || boundary.empty()) return false;
  if (boundary.includes_id(prev)) return true;
  std::vector<ID> latest = log.frontiers().ids();
  if (!latest.empty() && std::all_of(latest.begin(), latest.end(), [&](ID id) { return boundary.includes_id(id); })) {
    return true;
  }
  for (const auto& [peer, end] : boundary) {
    if (end >= 1 && log.dag().id_in_history(ID{peer, end - 1}, prev).value_or(false)) return true;
  }
  return false;
}

// Pending changes that wait for an op of `peer` in [*unblocked, last], in counter order; the
// next call for the peer starts after `last`.
void take_released(const PendingChanges& pending, PeerID peer, Counter last, Counter& unblocked,
                   std::vector<const Change*>& worklist) {
  if (last < unblocked) return;
  if (auto lists = pending.by_missing_dep.find(peer); lists != pending.by_missing_dep.end()) {
    for (auto it = lists->second.lower_bound(unblocked); it != lists->second.end() && it->first <= last; ++it) {
      for (const PendingEntry& e : it->second) worklist.push_back(e.change.get());
    }
  }
  unblocked = last == INT32_MAX ? INT32_MAX : last + 1;
}

// Every change's deps must reach its own peer's previous op, directly or through their history.
// Changes whose history is incomplete wait as pending changes; the pending changes that the
// batch releases are checked with it, so the batch is refused rather than any of them lost.
base::Result<void, KelmError> check_causal_continuity(const OpLog& log, const std::vector<Change>& changes) {
  if (changes.empty()) return {};
  if (log.pending().empty() &&
      std::all_of(changes.begin(), changes.end(), [&](const Change& c) { return continues_directly(log, c); })) {
    return {};
  }
  IncomingChanges incoming = index_incoming_changes(changes);
  KnownHistoryScope scope;
  std::unordered_set<ID, IdHash> visited;
  std::map<PeerID, Counter> unblocked;
  std::vector<const Change*> worklist;
  for (const Change& c : changes) worklist.push_back(&c);
  for (std::size_t i = 0; i < worklist.size(); ++i) {
    const Change& c = *worklist[i];
    if (!visited.insert(c.id).second) continue;
    Counter last = c.ctr_end() > c.id.counter ? c.ctr_end() - 1 : c.id.counter;
    auto [u, fresh] = unblocked.emplace(c.id.peer, INT32_MIN);
    take_released(log.pending(), c.id.peer, last, u->second, worklist);
    if (continues_directly(log, c)) continue;
    WF_TRY(bool before_start, frontiers_before_shallow_start(log.dag(), c.deps));
    if (before_start) continue;
    ID prev{c.id.peer, c.id.counter - 1};
    bool via_unstored = false;
    for (ID dep : c.deps.heads()) {
      if (log.vv().includes_id(dep)) continue;
      const Change* holder = find_unstored_change(incoming, log.pending(), dep);
      via_unstored = via_unstored || (holder && holder->deps.contains(prev));
    }
    if (via_unstored) continue;
    WF_TRY(KnownHistory history, known_history(scope, log, incoming, c));
    if (history.incomplete || history.new_deps.includes_id(prev)) continue;
    if (boundary_holds(log, history.known_deps.to_version_vector(), prev)) continue;
    return base::Err(invalid_change(c, "its deps do not include " + to_string(prev) +
                                           " in their causal history, so it skips counters of its peer"));
  }
  return {};
}

}  // namespace

KelmError invalid_change(const Change& c, const std::string& why) {
  return KelmError::decode_error("Invalid change " + to_string(c.id) + ": " + why);
}

Change change_tail_from(const Change& change, Counter from) {
  if (from <= change.id.counter) return change;
  return change_slice(change, static_cast<std::uint32_t>(from - change.id.counter), atom_len(change));
}

base::Result<bool, KelmError> frontiers_before_shallow_start(const ChangeDag& dag, const Frontiers& deps) {
  const VersionVector& start = dag.shallow_start_vv();
  if (start.empty()) return false;
  if (deps.is_empty()) return true;
  for (ID id : deps.heads()) {
    if (start.includes_id(id)) return true;
  }
  auto vv = dag.frontiers_to_vv(deps);
  if (!vv) return false;
  auto order = vv->partial_cmp(start);
  return order && *order == VersionOrder::Less;
}

base::Result<std::vector<Change>, KelmError> validate_imported_changes(const OpLog& log, std::vector<Change> changes,
                                                                      const OpArenas& arenas) {
  for (const Change& c : changes) WF_TRY_VOID(check_shape(c));
  const VersionVector& vv = log.vv();
  const VersionVector& shallow = log.dag().shallow_start_vv();
  for (const Change& c : changes) {
    Counter known = vv.get_or_zero(c.id.peer);
    Counter from = std::max(shallow.get_or_zero(c.id.peer), c.id.counter);
    WF_TRY_VOID(check_known_overlap(log.store(), c, from, std::min(c.ctr_end(), known), arenas));
    if (c.ctr_end() > known) WF_TRY_VOID(check_pending_overlap(log.pending(), c, std::max(known, c.id.counter), arenas));
  }
  WF_TRY_VOID(check_batch_overlap(vv, changes, arenas));
  std::vector<Change> kept;
  kept.reserve(changes.size());
  for (Change& c : changes) {
    Counter known = vv.get_or_zero(c.id.peer);
    if (c.ctr_end() <= known) continue;
    kept.push_back(c.id.counter < known ? change_tail_from(c, known) : std::move(c));
  }
  WF_TRY_VOID(check_own_peer_deps(kept));
  WF_TRY_VOID(check_counter_gaps(log, kept));
  WF_TRY_VOID(check_causal_continuity(log, kept));
  return kept;
}

}  // namespace kelm
