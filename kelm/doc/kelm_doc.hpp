// KelmDoc: the handle of one document — root containers by name, edits in transactions,
// updates exported since a version and imported from any peer, the deep value, and the
// subscribers of events and of the update blobs of local commits.
//
//   kelm::KelmDoc doc(/*peer=*/7);
//   kelm::TextHandler notes = doc.get_text("notes");
//   WF_TRY_VOID(doc.edit([&](kelm::Transaction& t) { return notes.insert(&t, 0, "Act 1"); }));
//   WF_TRY(kelm::Bytes blob, doc.export_updates(other.oplog_vv()));   // what the other lacks
//   WF_TRY(kelm::ImportStatus status, other.import(blob));
//   WF_TRY(kelm::Bytes snap, doc.export_blob(kelm::ExportSnapshot{}));  // a whole document
//   doc.subscribe_local_update([](const kelm::Bytes& blob) { send(blob); });
//   WF_TRY_VOID(doc.checkout(old_frontiers));   // detached: edits refused until checkout_to_latest
//
// Roots an import's ops touch get a state of their own, also when the ops add up to nothing, and
// so does every root the document's checkout calculator has seen when the state returns to the
// latest version: every replica holding the same ops shows the same roots.
//
// A checkout that moves the state detaches the document, also at the latest version (only
// checkout_to_latest attaches it again). Two repairs. At an older version the document shows
// exactly the roots written by then, as a replica holding only that history does, and so do the
// states the exports write for an older version: a root whose first op came later, or that was
// only asked for by name, gives its state back there. A trimmed history counts the roots its
// root table holds as written, so that table is written with the roots written by the root
// only, also when the root is the document's own version (a root asked for by name there stays
// out; the state section, like a whole snapshot, still carries it, so that a replica of a
// snapshot shows what the document shows). Back at the latest version every root written and
// every root asked for by name holds its state again. And the quiet checkout of the exports
// attaches a state again only at the latest version, since a transaction there builds on the op
// log's latest version, which a state at an older one would contradict.
//
// An import is all or nothing: a blob that fails leaves the op log and the state as they were.
// A snapshot loads into an empty document as it stands (its container records and its change
// blocks are decoded on first use; the causal graph is checked from the block headers at once);
// into any other document its changes are imported like updates.
#pragma once

#include <functional>
#include <optional>
#include <vector>
#include <string_view>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/doc_state/compaction.hpp"
#include "kelm/doc/export_mode.hpp"
#include "kelm/doc/import_summary.hpp"
#include "kelm/encoding/blob_header.hpp"
#include "kelm/handler/handler.hpp"
#include "kelm/snapshot/fast_snapshot.hpp"
#include "kelm/snapshot/state_section.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm {

// The version vector of `f` through the op log, or why there is none: FrontiersNotFound with the
// first id the history lacks, else NotFoundError "Cannot find the specified version " and `f`.
base::Result<VersionVector, KelmError> frontiers_to_vv_checked(const OpLog& log, const Frontiers& f);

class KelmDoc {
 public:
  using LocalUpdateSubscriber = std::function<void(const Bytes& blob)>;

  explicit KelmDoc(PeerID peer);

  const DocCoreRef& core() const { return core_; }
  PeerID peer() const { return core_->peer(); }

  TextHandler get_text(std::string_view name) const;
  // A name in the mergeable-child form names that child: the program stops when the document
  // does not know it (callers that pass names from outside refuse such names first).
  MapHandler get_map(std::string_view name) const;
  ListHandler get_list(std::string_view name) const;
  MovableListHandler get_movable_list(std::string_view name) const;
  TreeHandler get_tree(std::string_view name) const;
  CounterHandler get_counter(std::string_view name) const;

  // One transaction around edit, committed also when edit fails part-way (ops pending from
  // auto-commit edits join it).
  base::Result<void, KelmError> edit(const std::function<base::Result<void, KelmError>(Transaction&)>& edit) const;
  // Auto-commit: handler edits given no transaction record into the document's pending one,
  // which this commits (imports, exports and checkouts commit it first too).
  void start_auto_commit() const;
  // The pending transaction with the given fields of options becomes one change; the next one
  // opens at once unless options.immediate_renew is off. What an empty commit carried (origin,
  // message, timestamp) passes to the next transaction.
  std::optional<CommitOptions> commit(const CommitOptions& options = {}) const;

  VersionVector oplog_vv() const;
  Frontiers oplog_frontiers() const;
  Frontiers state_frontiers() const;
  // The version the state shows, as a version vector (the op log's own while attached); a state
  // whose version the op log does not hold is refused as frontiers_to_vv_checked says.
  base::Result<VersionVector, KelmError> state_version_vector() const;
  // A new random peer id for the edits from now on; what is pending commits under the old one
  // first. TransactionError "Cannot change peer id during transaction" while a transaction of
  // this thread or an explicit one is open.
  base::Result<void, KelmError> renew_peer_id();

  // Every change `from` lacks, as one update blob.
  base::Result<Bytes, KelmError> export_updates(const VersionVector& from) const;
  // One blob by mode; the document is unchanged by every export.
  base::Result<Bytes, KelmEncodeError> export_blob(const ExportMode& mode) const;
  // Imports an update or snapshot blob: changes whose dependencies are missing wait
  // (status.pending) and are applied when the dependencies arrive. ImportWhenInTxn while a
  // transaction is open. While detached the op log takes the changes and the state stays.
  // origin: what the import's events carry as their origin (where the blob came from).
  // Changes that stand on history a shallow snapshot trimmed away are dropped and the import
  // fails with ImportUpdatesThatDependsOnOutdatedVersion, also when the others were imported.
  base::Result<ImportStatus, KelmError> import(BytesView blob, std::string_view origin = {});

  // Moves the state to an older (or any known) version without touching the op log; events
  // report the move. FrontiersNotFound for a version the op log does not hold.
  // With detached editing on, a checkout away from the latest version and the return to it give
  // the document a new peer id, so that edits made there form a branch of their own.
  base::Result<void, KelmError> checkout(const Frontiers& version);
  base::Result<void, KelmError> checkout_to_latest();
  // The move itself, for a caller that holds the transaction slot (TransactionError
  // "checkout requires the transaction mutex to be held" otherwise; "cannot check out while a
  // transaction is open; commit it first" inside one). With to_shrink_frontiers the state ends
  // at the heads of version (ids in the history of another id left out). The events it records
  // wait in the state for the caller. No new peer id.
  base::Result<void, KelmError> checkout_held(const Frontiers& version, bool to_shrink_frontiers);
  // Moves the state to version unless it stands there, delivering no events; with reattach a
  // state at the latest version counts as attached (editable) afterwards, also when it did not
  // move (at an older version it stays detached). Errors in the export's form.
  base::Result<void, KelmEncodeError> checkout_frontiers_quiet(const Frontiers& version, bool reattach);
  bool is_detached() const;
  // Whether a checked-out document accepts edits (off when created).
  void set_detached_editing(bool on) const { core_->config().detached_editing.store(on); }
  bool is_editable() const;

  // The document's settings: style rules of text marks, timestamps, decoded-state limits.
  DocConfig& config() const { return core_->config(); }
  // Marks of key follow rule from now on (keys without a rule are refused: StyleConfigMissing).
  void config_text_style(std::string_view key, ExpandRule rule) const { core_->config().set_text_style(key, rule); }
  // The live handles of this document: KelmDoc copies and attached handlers (each holds one);
  // the last to go commits what is pending.
  std::uint64_t handle_count() const { return static_cast<std::uint64_t>(core_.use_count()); }

  // The root containers by name, every child container resolved.
  base::Result<KelmValue, KelmError> get_deep_value() const;
  // The same with every container as {"cid": its id, "value": its deep value} (tree node
  // metadata plain).
  base::Result<KelmValue, KelmError> get_deep_value_with_id() const;

  // The memory estimate of the document's container states (doc_memory.cpp).
  std::uint64_t state_memory() const;
  // Gives decoded container states back until state_memory reaches target_bytes; the next use of
  // a container decodes it again from its record. The containers of keep stay decoded.
  CompactionOutcome compact_state(std::uint64_t target_bytes, const std::vector<ContainerID>& keep = {},
                                  CompactionMode mode = CompactionMode::Adaptive) const;
  // What the undo managers following the document hold, and a trim of each (not in use) to its
  // memory limit, oldest steps first: the bytes freed.
  std::uint64_t undo_manager_memory() const { return core_->undo_registry().memory(); }
  std::uint64_t trim_all_undo_managers() const { return core_->undo_registry().trim_all(); }

  DocCore::SubscriptionId subscribe(DocCore::EventSubscriber subscriber) const;
  // The events of one container and of every container below it.
  DocCore::SubscriptionId subscribe_container(const ContainerID& id, DocCore::ContainerSubscriber subscriber) const;
  // Called after every local commit with the update blob of the committed change.
  DocCore::SubscriptionId subscribe_local_update(LocalUpdateSubscriber subscriber) const;
  // Called after every change of the peer id with {new peer, its next counter}.
  DocCore::SubscriptionId subscribe_peer_id(DocCore::PeerIdSubscriber subscriber) const {
    return core_->subscribe_peer_id(std::move(subscriber));
  }
  void unsubscribe(DocCore::SubscriptionId id) const { core_->unsubscribe(id); }

 private:
  template <class H>
  H root(std::string_view name, ContainerType type) const;
  // Commits the pending transaction and runs step with the transaction slot held, so that no
  // edit comes between; the events step leaves are delivered after the slot is released, and
  // in auto-commit mode the pending transaction opens again. A step_span names the diagnostics
  // span around the step and its delivery.
  template <class Step>
  auto after_commit(Step step, std::string_view step_span = {}) const
      -> decltype(step(std::declval<std::vector<DocEvent>&>()));
  base::Result<Bytes, KelmEncodeError> export_blob_locked(const ExportMode& mode) const;
  // Under the lock: the state moved to `to`, all or nothing; the events it records.
  base::Result<void, KelmError> move_state_locked(const Frontiers& to, TriggerKind by);
  base::Result<ImportStatus, KelmError> import_parts_locked(const BlobParts& parts);
  base::Result<ImportStatus, KelmError> import_changes_locked(std::vector<Change> changes);
  // Moves the state to the op log's new head after an import, directly where it can.
  // With the import summary kept, the delta is the batch's content from the empty version.
  base::Result<void, KelmError> apply_imported_locked(std::optional<ImportSummary> summary);
  // Applies delta all or nothing (a refused one is rolled back to `from`).
  base::Result<void, KelmError> apply_state_delta_locked(DocumentDiff delta, const Frontiers& from);
  base::Result<ImportStatus, KelmError> import_snapshot_locked(BytesView body);
  // The snapshot route of a document that holds nothing but changes waiting for missing
  // dependencies: the snapshot loads first, then they are imported on top of it.
  base::Result<ImportStatus, KelmError> import_snapshot_under_held_locked(BytesView body);
  // Back to the empty document after a snapshot that was loaded, or half loaded, is refused.
  void unload_snapshot_locked();
  // With trim_to_version, the state table keeps only the containers the version's roots reach
  // or that were created within the version.
  base::Result<Bytes, KelmEncodeError> snapshot_blob_locked(const Frontiers& version, bool trim_to_version = false) const;
  // A snapshot whose history starts at the op the op log derives from `start` and ends at `end`
  // (the latest version for a shallow snapshot, the requested one for a state-only snapshot).
  // A shallow snapshot of a short kept history leaves its state section out; a state-only
  // snapshot (with_state) always writes one.
  base::Result<Bytes, KelmEncodeError> shallow_blob_locked(const Frontiers& start, const Frontiers& end,
                                                           const char* name, bool with_state = false) const;
  // The state table at a version: the document's own state when it shows that version, else one
  // computed from the history beside it.
  base::Result<Bytes, KelmError> state_table_at_locked(const VersionVector& vv, const Frontiers& version,
                                                       DeletedEmptyRoots deleted = DeletedEmptyRoots::LeftOut) const;
  // The same reached from the document's own state: a copy of it taken to the version over the
  // history between the two (the route of kelm/doc/root_state_route.hpp that moves back).
  base::Result<Bytes, KelmError> state_table_moved_locked(const VersionVector& vv, const Frontiers& version,
                                                          DeletedEmptyRoots deleted = DeletedEmptyRoots::LeftOut) const;
  base::Result<ImportStatus, KelmError> import_shallow_snapshot_locked(BytesView body,
                                                                       const SnapshotSectionViews& sections);

  DocCoreRef core_;
  // The event of a snapshot loaded as it stands, for the import to deliver with the others.
  std::vector<DocEvent> loaded_events_;
};

}  // namespace kelm
