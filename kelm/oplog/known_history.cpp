/*
 * Finds what an incoming change stands on by a depth-first walk over its deps, with its state in
 * the caller's scope. A dep the log holds is a leaf, while a dep on an unstored change sends the
 * walk into that change, whose finished history is merged into its dependant's. Finished histories
 * go into the memo for later calls on the same scope. The index of incoming changes holds bare
 * pointers, so the batch must stay in place while it is used.
 */
#include "kelm/oplog/known_history.hpp"

#include <algorithm>

#include "kelm/core/panic.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm {

namespace {

void raise(PersistentVersionVector& vv, PeerID peer, Counter end) {
  auto cur = vv.get(peer);
  // Ends only grow: once a peer is at 5, a dep that gives 3 leaves it at 5.
  if (!cur || *cur < end) vv.set(peer, end);
}

template <class Map>
auto& must_find(Map& map, ID id) {
  auto it = map.find(id);
  if (it == map.end()) panic("no entry found for key");
  return it->second;
}

// Inside the trimmed part of a shallow history. Only a root of one id is still known as a
// version of its own; of several concurrent root deps, each alone is trimmed past.
bool in_trimmed_history_strictly(const ChangeDag& dag, ID id) {
  return dag.shallow_start_vv().includes_id(id) && dag.shallow_root_deps().as_single() != id;
}

void enter(KnownHistoryScope& scope, const Change& change, std::uint32_t& n) {
  scope.index[change.id] = n;
  scope.low_link[change.id] = n;
  ++n;
  scope.on_stack.insert(change.id);
  scope.component_stack.emplace_back(change.id, KnownHistory{});
  scope.frames.push_back(KnownHistoryScope::Frame{&change, change.deps.ids(), 0, {}, std::nullopt});
}

}  // namespace

void KnownHistory::merge(const KnownHistory& other) {
  new_deps.merge(other.new_deps);
  known_deps.merge(other.known_deps);
  incomplete = incomplete || other.incomplete;
}

IncomingChanges index_incoming_changes(const std::vector<Change>& changes) {
  IncomingChanges incoming;
  for (const Change& c : changes) incoming[c.id.peer].emplace(c.id.counter, &c);
  return incoming;
}

const Change* find_unstored_change(const IncomingChanges& incoming, const PendingChanges& pending, ID id) {
  if (auto peer = incoming.find(id.peer); peer != incoming.end()) {
    // Only the last change starting at or before the counter can hold it: with starts 0 and 5,
    // counter 4 finds 5 and steps back to 0. At begin() every start is higher, so there is nothing
    // to step back to.
    auto it = peer->second.upper_bound(id.counter);
    if (it != peer->second.begin() && std::prev(it)->second->ctr_end() > id.counter) return std::prev(it)->second;
  }
  if (auto peer = pending.index.find(id.peer); peer != pending.index.end()) {
    auto it = peer->second.upper_bound(id.counter);
    if (it != peer->second.begin() && std::prev(it)->second.end > id.counter) return std::prev(it)->second.change.get();
  }
  return nullptr;
}

base::Result<KnownHistory, KelmError> known_history(KnownHistoryScope& scope, const OpLog& log,
                                                    const IncomingChanges& incoming, const Change& change) {
  if (auto it = scope.memo.find(change.id); it != scope.memo.end()) return it->second;
  // A call that returned an error leaves its frames behind, so the walk state starts empty; the
  // memo holds finished histories alone and stays.
  scope.index.clear();
  scope.low_link.clear();
  scope.on_stack.clear();
  scope.component_stack.clear();
  scope.frames.clear();
  const VersionVector& vv = log.vv();
  std::uint32_t n = 0;
  enter(scope, change, n);
  while (!scope.frames.empty()) {
    // Only this frame may be touched until the next enter(): enter() grows the vector.
    KnownHistoryScope::Frame& f = scope.frames.back();
    const ID x = f.change->id;
    if (f.child) {
      ID y = *f.child;
      f.child.reset();
      // A child that reached an earlier open change passes that low link up; it then has no memo
      // entry and nothing is merged.
      std::uint32_t& low = must_find(scope.low_link, x);
      low = std::min(low, must_find(scope.low_link, y));
      if (auto m = scope.memo.find(y); m != scope.memo.end()) f.history.merge(m->second);
    }
    if (f.next_dep < f.deps.size()) {
      ID d = f.deps[f.next_dep++];
      // Ends are exclusive: with a stored end of 5, counter 4 is held and raises known_deps to 5,
      // while counter 5 is looked up as unstored.
      if (d.counter >= 0 && !vv.empty() && d.counter < vv.get_or_zero(d.peer)) {
        if (in_trimmed_history_strictly(log.dag(), d)) f.history.incomplete = true;
        else raise(f.history.known_deps, d.peer, saturating_counter_add(d.counter, 1));
        continue;
      }
      const Change* y = find_unstored_change(incoming, log.pending(), d);
      if (!y) {
        f.history.incomplete = true;
        continue;
      }
      if (d.counter >= 0) raise(f.history.new_deps, d.peer, saturating_counter_add(d.counter, 1));
      if (auto m = scope.memo.find(y->id); m != scope.memo.end()) {
        f.history.merge(m->second);
        continue;
      }
      if (!scope.index.count(y->id)) {
        // Set before enter(), which may move the frames and leave f dangling.
        f.child = y->id;
        enter(scope, *y, n);
        continue;
      }
      if (scope.on_stack.count(y->id)) {
        std::uint32_t& low = must_find(scope.low_link, x);
        low = std::min(low, must_find(scope.index, y->id));
      }
      continue;
    }
    KnownHistory done = std::move(f.history);
    scope.frames.pop_back();
    if (must_find(scope.low_link, x) != must_find(scope.index, x)) {
      // Part of a component that is not closed yet.
      for (auto it = scope.component_stack.rbegin(); it != scope.component_stack.rend(); ++it) {
        if (it->first == x) {
          it->second = std::move(done);
          break;
        }
      }
      continue;
    }
    // x is the root of its component here, so entries still above its own belong to changes that
    // form a cycle with it.
    if (scope.component_stack.empty() || scope.component_stack.back().first != x) {
      return base::Err(KelmError::decode_error("Invalid change " + to_string(x) + ": cyclic causal dependency"));
    }
    scope.component_stack.pop_back();
    scope.on_stack.erase(x);
    scope.memo[x] = std::move(done);
  }
  // The starting change has index 0, which no low link can undercut, so a walk without an error
  // always puts it in the memo.
  return must_find(scope.memo, change.id);
}

}  // namespace kelm
