// Loading the history of a snapshot as it is stored: the change blocks stay encoded in the
// change store's table and are parsed the first time one of their changes is needed, and the
// causal graph builds the nodes of a block from its header the first time a query reaches it
// (ChangeDag::init_from_snapshot). Opening a document thus reads the block headers once and
// builds no node: building and checking the whole graph up front was three quarters of a load.
//
// The headers are still checked whole before the load succeeds, with what a header alone tells:
// each block's changes tile its counters, every dep names an op the history holds (an earlier one
// of its own peer), every lamport is the one its deps give and stays in range, a change that
// names an op of its own peer names the op just before it, and each stored frontier is the last
// op of its peer, and lamports rise along each peer's ops (so no chain of deps leads back to
// where it started). Left to trust, as a graph loaded lazily must: that a change naming only
// other peers' ops holds its own peer's previous op through them, and that no stored frontier
// lies in the history of another (each needs walks through the whole graph).
//
// A trimmed history (a shallow snapshot's) loads the same way, its start version coming with the
// table: each peer's blocks begin at its first kept op, the changes that start the kept history
// name only trimmed ops, and a dep in the trimmed part bounds a lamport from below. Departures
// from loading its changes one by one (load_trimmed_history), for the same reason as above:
// a stored lamport below what its kept deps give refuses the snapshot rather than being raised
// (our writer never stores one), and a block whose ops do not decode is found at first use, as
// for a whole snapshot, not at load.
#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "kelm/core/panic.hpp"
#include "kelm/oplog/oplog.hpp"
#include "kelm/oplog/oplog_size.hpp"

namespace kelm {
namespace {

KelmError bad_history(ID change, const std::string& why) {
  return KelmError::decode_error("decode_snapshot: the change at " + to_string(change) + " " + why);
}

// One stored change as its block's header (or its parsed form) gives it.
struct StoredChange {
  Counter cnt;
  Counter end;
  Lamport lamport;
  const Frontiers* deps;
};

// The changes of a block in counter order, read without building anything.
base::Result<std::vector<StoredChange>, KelmError> stored_changes(const ChangesBlock& block) {
  std::vector<StoredChange> out;
  if (block.changes) {
    out.reserve(block.changes->size());
    for (const Change& c : *block.changes) out.push_back({c.id.counter, c.ctr_end(), c.lamport, &c.deps});
    return out;
  }
  WF_TRY(const DecodedBlockHeader* h, block.bytes->header());
  out.reserve(h->deps.size());
  for (std::size_t i = 0; i < h->deps.size() && i + 1 < h->counters.size(); ++i) {
    out.push_back({h->counters[i], h->counters[i + 1], h->lamports[i], &h->deps[i]});
  }
  return out;
}

// Every block's changes, keyed by block start, checked to tile their blocks.
class StoredHistory {
 public:
  // start: the trimmed history's start version (empty for a whole history).
  explicit StoredHistory(const VersionVector& start) : start_(start) {}

  base::Result<void, KelmError> add(const ChangesBlock& block) {
    WF_TRY(std::vector<StoredChange> changes, stored_changes(block));
    Counter next = block.counter_start;
    for (const StoredChange& c : changes) {
      if (c.end <= c.cnt || c.cnt != next) return base::Err(bad_history(ID{block.peer, c.cnt}, "does not continue its block"));
      next = c.end;
    }
    if (changes.empty() || next != block.counter_end) {
      return base::Err(KelmError::decode_error("decode_snapshot: the block at " +
                                               to_string(ID{block.peer, block.counter_start}) +
                                               " does not cover its counter range"));
    }
    blocks_.emplace(ID{block.peer, block.counter_start}, std::move(changes));
    return {};
  }

  // The lamport of an op the history holds; none outside every block.
  std::optional<Lamport> lamport_of(ID id) const {
    auto it = blocks_.upper_bound(id);
    if (it == blocks_.begin()) return std::nullopt;
    --it;
    const std::vector<StoredChange>& changes = it->second;
    if (it->first.peer != id.peer || id.counter >= changes.back().end) return std::nullopt;
    auto c = std::upper_bound(changes.begin(), changes.end(), id.counter,
                              [](Counter x, const StoredChange& s) { return x < s.cnt; });
    --c;
    return c->lamport + static_cast<Lamport>(id.counter - c->cnt);
  }

  base::Result<void, KelmError> check(const VersionVector& vv, const Frontiers& frontiers) const {
    for (const auto& [key, changes] : blocks_) {
      for (const StoredChange& c : changes) WF_TRY_VOID(check_change(ID{key.peer, c.cnt}, c));
    }
    const bool holds_ops = std::any_of(vv.begin(), vv.end(), [](const auto& entry) { return entry.second > 0; });
    if (frontiers.is_empty() == holds_ops) {
      return base::Err(KelmError::decode_error("decode_snapshot: the stored frontiers are not the heads of the history"));
    }
    for (ID head : frontiers.heads()) {
      if (head.counter < 0 || head.counter + 1 != vv.get_or_zero(head.peer) || start_.includes_id(head)) {
        return base::Err(KelmError::decode_error("decode_snapshot: the stored frontiers are not the heads of the history"));
      }
    }
    return {};
  }

  // What the kept history stands on: the deps of the changes that start it at each start head,
  // which lie in the trimmed part and begin their peers' kept ops.
  base::Result<Frontiers, KelmError> root_deps(const Frontiers& start_frontiers) const {
    if (start_frontiers.is_empty()) {
      return base::Err(KelmError::decode_error("decode_snapshot: shallow root frontiers are missing"));
    }
    std::vector<ID> deps;
    for (ID start : start_frontiers.heads()) {
      const StoredChange* first = change_starting_at(start);
      if (!first || start_.get_or_zero(start.peer) != start.counter) {
        return base::Err(KelmError::decode_error("decode_snapshot: the start op of the trimmed history is missing"));
      }
      for (ID dep : first->deps->heads()) {
        if (!start_.includes_id(dep)) return base::Err(bad_history(start, "starts the kept history but depends on " + to_string(dep)));
        if (std::find(deps.begin(), deps.end(), dep) == deps.end()) deps.push_back(dep);
      }
    }
    return Frontiers::from_ids(deps);
  }

 private:
  const StoredChange* change_starting_at(ID id) const {
    auto it = blocks_.upper_bound(id);
    if (it == blocks_.begin()) return nullptr;
    --it;
    if (it->first.peer != id.peer) return nullptr;
    for (const StoredChange& c : it->second) {
      if (c.cnt == id.counter) return &c;
    }
    return nullptr;
  }

  base::Result<void, KelmError> check_change(ID id, const StoredChange& c) const {
    const ID prev{id.peer, id.counter - 1};
    const Counter first_kept = start_.get_or_zero(id.peer);
    if (id.counter < first_kept) return base::Err(bad_history(id, "lies in the trimmed history"));
    Lamport lamport = 0;
    bool trimmed_dep = false;
    // A change naming another peer's op is trusted to hold its own previous op through it; an
    // op of the trimmed part holds no kept op.
    bool follows = id.counter == first_kept;
    for (ID dep : c.deps->heads()) {
      if (start_.includes_id(dep)) {
        trimmed_dep = true;
        continue;
      }
      auto known = dep.peer == id.peer && dep.counter >= id.counter ? std::nullopt : lamport_of(dep);
      if (!known) return base::Err(bad_history(id, "depends on " + to_string(dep) + ", which no earlier change holds"));
      follows = follows || dep == prev || dep.peer != id.peer;
      lamport = std::max(lamport, *known + 1);
    }
    // Lamports rise along the peer's own ops too, so no chain of deps can lead back to itself.
    if (follows && id.counter > first_kept) {
      const std::optional<Lamport> before = lamport_of(prev);
      follows = before && *before < c.lamport;
    }
    if (!follows) return base::Err(bad_history(id, "does not depend on " + to_string(prev)));
    // A dep in the trimmed part only bounds the lamport from below.
    if (trimmed_dep ? c.lamport < lamport : lamport != c.lamport) return base::Err(bad_history(id, "has a lamport its deps do not give"));
    if (std::uint64_t(c.lamport) + std::uint64_t(c.end - c.cnt) > 0xFFFFFFFFULL) {
      return base::Err(bad_history(id, "overruns the lamport range"));
    }
    return {};
  }

  const VersionVector& start_;
  std::map<ID, std::vector<StoredChange>> blocks_;
};

// The document lists its roots in the order its history first names them, as it does after
// decoding every change: the blocks' container lists give that order without decoding the ops.
base::Result<void, KelmError> register_roots_in_history_order(std::vector<std::shared_ptr<const ChangesBlock>> blocks,
                                                              ContainerTable& arena) {
  std::stable_sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) {
    return std::tie(a->lamport_start, a->peer) < std::tie(b->lamport_start, b->peer);
  });
  for (const auto& block : blocks) {
    if (!block->bytes) continue;
    WF_TRY(std::vector<ContainerID> ids, block_bytes_container_ids(*block->bytes));
    for (const ContainerID& id : ids) {
      if (id.is_root()) arena.register_container(id);
    }
  }
  return {};
}

}  // namespace

base::Result<ImportStatus, KelmError> OpLog::load_snapshot_history(BytesView table) {
  return load_stored_history(table, false);
}

base::Result<ImportStatus, KelmError> OpLog::load_shallow_snapshot_history(BytesView table) {
  return load_stored_history(table, true);
}

base::Result<ImportStatus, KelmError> OpLog::load_stored_history(BytesView table, bool trimmed) {
  if (!dag_.is_empty() || !pending_.empty() || scope_ || !dag_.shallow_start_vv().empty()) {
    panic("assertion failed: a snapshot's history loads into an empty op log");
  }
  if (!store_.arena()) panic("assertion failed: a snapshot's history loads into an op log with an arena");
  // A snapshot of an empty document loaded earlier leaves its table's version entries behind,
  // and the table is taken only into a store holding nothing.
  reset_to_empty();
  auto loaded = [&]() -> base::Result<ImportStatus, KelmError> {
    WF_TRY(ImportedVersion version, store_.import_all(table));
    if (version.start_version && !trimmed) {
      return base::Err(KelmError::decode_error(
          "decode_snapshot: the history starts at a trimmed version but the snapshot has no shallow root"));
    }
    if (!version.start_version && trimmed) {
      return base::Err(KelmError::decode_error("decode_snapshot: the shallow root does not match the start of the history"));
    }
    const VersionVector start_vv = trimmed ? version.start_version->first : VersionVector();
    // Bringing the blocks into memory decodes their headers only; a header that does not
    // decode refuses the snapshot.
    WF_TRY_VOID(store_.load_blocks_in_range(KeyBound::unbounded(), KeyBound::unbounded(), true));
    const auto blocks = store_.blocks();
    StoredHistory history(start_vv);
    for (const auto& block : blocks) WF_TRY_VOID(history.add(*block));
    std::optional<ShallowStart> start;
    if (trimmed) {
      if (start_vv.empty()) return base::Err(KelmError::decode_error("decode_snapshot: shallow root frontiers are missing"));
      WF_TRY(Frontiers root_deps, history.root_deps(version.start_version->second));
      start = ShallowStart{version.start_version->second, start_vv, std::move(root_deps)};
      // Peers whose ops all lie in the trimmed part are at their start.
      version.vv.merge(start_vv);
    }
    WF_TRY_VOID(history.check(version.vv, version.frontiers));
    dag_.init_from_snapshot(version.vv, version.frontiers, version.next_lamport, version.max_timestamp, &store_,
                            std::move(start));
    WF_TRY_VOID(register_roots_in_history_order(blocks, *store_.arena()));
    op_count_ = oplog_total_change_len(dag_);
    ImportStatus status;
    for (const auto& [peer, end] : dag_.vv()) {
      const Counter from = start_vv.get_or_zero(peer);
      if (end > from) status.applied.emplace(peer, std::make_pair(from, end));
    }
    return status;
  }();
  if (!loaded) reset_to_empty();
  return loaded;
}

void OpLog::reset_to_empty() {
  if (scope_) panic("assertion failed: no rollback scope is open while the op log is emptied");
  dag_ = ChangeDag();
  // A new table, decoding through the same cache.
  store_ = ChangeStore(store_.arena(), store_.block_cache());
  apply_merge_interval();
  pending_ = PendingChanges();
  history_->lock()->clear();
  op_count_ = 0;
}

PendingChanges OpLog::take_pending() {
  if (scope_) panic("assertion failed: no rollback scope is open while the held-back changes are taken out");
  return std::exchange(pending_, PendingChanges());
}

void OpLog::restore_pending(PendingChanges pending) {
  if (scope_) panic("assertion failed: no rollback scope is open while the held-back changes are put back");
  pending_ = std::move(pending);
}

}  // namespace kelm
