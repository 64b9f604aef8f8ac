// OpLog: a document's history — the causal graph, the change store and the pending changes —
// and the import of changes from any peer in any order.
//
//   kelm::OpLog log;                        // pending pool limit from OpLogConfig
//   kelm::OpLog doc_log({}, arena);         // the document's container table: stored blocks
//                                           // can then be held as bytes and parsed on demand
//   auto status = log.import_changes(std::move(changes));
//   if (!status) { /* refused: the op log is exactly as before */ }
//   status->applied;                         // peer -> counters inserted
//   status->pending;                         // peer -> counters waiting for a dependency
//
// Every import runs inside a rollback scope: a change that contradicts the known history, is
// malformed, or would overfill the pending pool refuses the whole import, and the scope puts
// the graph, the store and the pending pool back as they were.
#pragma once

#include <cstdint>
#include <map>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "kelm/change/change.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/oplog/change_store/change_store.hpp"
#include "kelm/oplog/dag/change_dag.hpp"
#include "kelm/oplog/history_cache/history_cache.hpp"
#include "kelm/oplog/op_references.hpp"
#include "kelm/oplog/pending_changes.hpp"

namespace kelm {

struct OpLogConfig {
  // Largest estimated memory of the pending pool before an import is refused; none = no limit.
  // 32 MiB holds several hundred thousand typical waiting changes.
  std::optional<std::uint64_t> pending_pool_limit = 32ULL << 20;
  // Local changes of one peer closer than this (timestamp units) merge into one stored change.
  std::int64_t merge_interval = 1000;
  // When set, the document's setting, read at every local change in place of merge_interval.
  std::shared_ptr<const std::atomic<std::int64_t>> merge_interval_cell;
  // The cache the change store's table decodes its blocks through (the document's one cache,
  // kept across a reset); a cache of its own without.
  std::optional<SharedBlockCache> block_cache;
};

using CounterRanges = std::map<PeerID, std::pair<Counter, Counter>>;

struct ImportStatus {
  CounterRanges applied;
  CounterRanges pending;
  bool depends_on_trimmed = false;
};

class OpLog {
 public:
  // Without an arena the change store keeps every block parsed (ops then name containers by
  // bare index, as in tests); with one, imports also compare encoded blocks without parsing.
  explicit OpLog(OpLogConfig config = {}, std::shared_ptr<ContainerTable> arena = nullptr);
  // The graph builds its nodes from this op log's own store: a moved op log points it there.
  OpLog(OpLog&& other) noexcept;
  OpLog& operator=(OpLog&& other) noexcept;

  const ChangeDag& dag() const { return dag_; }
  const ChangeStore& store() const { return store_; }
  const PendingChanges& pending() const { return pending_; }
  // Indexes of the history for the diff calculation; every accepted change is recorded in it.
  SharedHistoryCache& history_cache() const { return *history_; }
  const VersionVector& vv() const { return dag_.vv(); }
  const Frontiers& frontiers() const { return dag_.frontiers(); }
  // Ops of the kept history, refreshed whenever the graph changes.
  std::uint64_t op_count() const { return op_count_; }

  // The lamport the next local change on top of the latest version gets.
  Lamport next_lamport() { return dag_.next_lamport(dag_.frontiers()); }
  // The Lamport time of an op whose change depends on deps.
  Lamport next_lamport_after(const Frontiers& deps) { return dag_.next_lamport(deps); }
  // Inserts a change this document made (its counter continues the peer's, its deps are held).
  // Returns the timestamp the change is stored under (an earlier change's when merged into it).
  std::int64_t insert_local_change(Change change);
  // The commit's path: as insert_local_change, leaving change's op list empty with its capacity,
  // so that the next transaction records into it without allocating.
  std::int64_t append_local_change(Change& change);

  // The open local transaction's ops, counted in vv() and frontiers() before the commit: a run
  // of len ops from `start` (deps: the transaction's deps for its first run, the op before for
  // the others), and the taking back of the ops from counter `end` on.
  void extend_pending(const Frontiers& deps, ID start, Lamport lamport, std::uint32_t len);
  void retract_pending(Counter end);

  // Checks and inserts imported changes; refuses the whole batch with the first error.
  base::Result<ImportStatus, KelmError> import_changes(std::vector<Change> changes);

  // Fills this empty op log with a history that starts after start_vv (the ops before it are
  // gone) at the single op start_frontiers names. Changes keep their stored lamports where their
  // deps lie in the trimmed part. A change that does not continue the history is a DecodeError
  // and the op log stays empty. Inside an open scope, abandoning it empties the op log again.
  base::Result<ImportStatus, KelmError> load_trimmed_history(const VersionVector& start_vv,
                                                             const Frontiers& start_frontiers,
                                                             std::vector<Change> changes);

  // Fills this empty op log with the change-store table of a snapshot, keeping its blocks
  // encoded until a change in them is first needed. The block headers are checked (counters,
  // deps, lamports, stored frontiers) before the load succeeds, and the graph builds a block's
  // nodes from its header when a query first reaches them; a refused table leaves the op log
  // empty. A block whose ops do not decode is found when first
  // used: that lookup fails and the store records the failure.
  base::Result<ImportStatus, KelmError> load_snapshot_history(BytesView table);
  // The same for the table of a trimmed history (a shallow snapshot's): its start version comes
  // with the table, and its refusals are load_trimmed_history's.
  base::Result<ImportStatus, KelmError> load_shallow_snapshot_history(BytesView table);
  // Back to an empty op log with its configuration and arena; no scope may be open.
  void reset_to_empty();
  // The changes held back for a missing dependency, taken out whole (the op log then holds
  // none, so a snapshot can be loaded under them), and put back in place of what it holds then.
  // No scope may be open.
  PendingChanges take_pending();
  void restore_pending(PendingChanges pending);

  // A rollback scope around several steps: abandon_scope puts everything back.
  void begin_scope();
  void abandon_scope();
  void commit_scope();
  bool scope_open() const { return scope_.has_value(); }
  // The references the changes inserted in the open scope left to check (none without a scope).
  const PendingReferences* scope_references() const { return scope_ ? &scope_->references : nullptr; }

  // The whole state in a stable text form.
  std::string dump() const;

 private:
  base::Result<ImportStatus, KelmError> load_stored_history(BytesView table, bool trimmed);
  // Hands the configured merge interval (or the shared setting) to the change store.
  void apply_merge_interval();
  enum class ChangeClass { AlreadyKnown, Ready, MissingDependency, DependsOnTrimmed };
  struct Classified {
    ChangeClass kind;
    ID missing;
  };
  Classified classify(const Change& change) const;
  // Inserts the unknown rest of a change whose deps are all present.
  base::Result<void, KelmError> insert_ready(Change change, CounterRanges& applied);
  base::Result<bool, KelmError> release_pending(std::vector<ID> stack, CounterRanges& applied);
  void append_pending(ID dep, PendingEntry entry);
  std::int64_t insert_new_change(Change& change, bool from_local);

  OpLogConfig config_;
  ChangeDag dag_;
  ChangeStore store_;
  PendingChanges pending_;
  std::unique_ptr<SharedHistoryCache> history_ = std::make_unique<SharedHistoryCache>();
  struct Scope {
    BlockJournal blocks;
    PendingChanges pending;
    // References of the imported ops inserted since the last check.
    PendingReferences references;
    // A trimmed start set inside the scope goes with it.
    bool had_shallow_start = false;
  };
  std::optional<Scope> scope_;
  std::uint64_t op_count_ = 0;
};

}  // namespace kelm
