// The document handle: import by blob mode, export by mode, commit, checkout and subscriptions.
//
// An updates export that meets a stored block the change store cannot read fails with the
// store's recorded failure; it does not return the blocks written before the bad one as a
// complete export. A blob missing changes its version claims to cover would be taken by the
// peer as all it lacks, and the failure would be reported as a success.
//
// A snapshot loads as it stands into a document that is attached, holds no change and whose
// state is at the empty version; changes held back for missing dependencies go aside while it
// loads and are imported on top of it, and roots only named before (a window that looked up
// its roots first) do not count against it either. Asking the arena and the container store
// to be empty as well would contradict the promise that such roots survive a failed snapshot
// load as empty states; the promise is kept. When the held-back changes are refused on top of
// the loaded snapshot, the snapshot goes too (the guard around the whole load): the document is
// as it was before, those changes waiting again, rather than at the snapshot's version. Held-back
// changes that stand on history a shallow snapshot trimmed away are the exception: they could
// never apply, so refusing the snapshot for them would keep the document from ever loading it.
// They are dropped and the import fails after the snapshot and the rest are in, as an updates
// import with such changes does.
//
// A refused import, snapshot or not, takes back the parent links its containers were given but
// leaves their names registered in the arena: a handler taken on another thread meanwhile may
// already hold such an index, and it must never come to name a container registered later. The
// names hold no state, so nothing the document shows or exports carries them.
//
// A snapshot at the empty version writes its op-log section as no bytes at all, the history
// of that version as the export of the op log at a past version gives it, and an op-log section
// of no bytes is read as the empty history, into a new document and as updates alike. Taking
// it as a table, as the op-log section's decoder would, refuses it (a table without version keys
// is corrupt), so the engine's own export at the empty version would not load: the reading is
// the repair, and it also keeps the blobs that show files and peers hold loading (earlier
// builds wrote an empty document's whole snapshot that way too).
//
// A quiet checkout asked to reattach the document does so only where the state stands at the
// op log's latest version, not wherever it was asked to go: a transaction builds on the op
// log's latest version, and an attached state at an older one would give its edits deps that
// the state does not show.
//
// An import's events go out once the transaction slot is free again, not while the importing
// thread still holds it: a subscriber that edits the document takes the slot for its edit and
// would otherwise wait on itself for ever. An import from inside such a subscriber is therefore
// taken like any other (its events wait for the current one's), not refused as one made inside
// a transaction.
//
// An import whose state delta cannot be calculated or applied is not always refused with that
// first error. A diff from a later start cannot tell an op placed past its sequence's end from
// content before the start, so its refusal may name the wrong op: a decoding failure of the
// calculation, or a delta the state refuses, is calculated again from the first op (or the
// shallow root), and that run's error, when it fails too, is the one returned, naming the op at
// fault. And a calculation that would have to go back before a shallow root is, for an import,
// changes that stand on the trimmed past: it is refused as such (ImportUpdatesThatDependsOn-
// OutdatedVersion), not as a checkout before the root that nobody asked for.
//
// An import whose changes the state cannot apply takes back both what the state changed and the
// changes it added to the op log: left in, the op log would hold changes the state does not show
// and the state a part of a delta, and every later import, export and checkout would start from
// a document no peer has. And of a batch in which some changes stand on the trimmed past, those
// are dropped while the rest is kept and the import then fails, detached or not: the trimmed
// changes can never apply here, and refusing the whole batch would keep a peer's other changes
// out for good, as the same batch sent again meets the same refusal.
#include "kelm/doc/kelm_doc.hpp"

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

#include "kelm/change_block/container_table.hpp"
#include "kelm/core/diagnostics.hpp"
#include "kelm/core/mergeable_child.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/doc/deleted_roots.hpp"
#include "kelm/core/random_peer.hpp"
#include "kelm/diff_calc/diff_calculator.hpp"
#include "kelm/diff_calc/document_diff.hpp"
#include "kelm/doc/direct_import_state.hpp"
#include "kelm/doc/import_delta.hpp"
#include "kelm/doc/import_summary.hpp"
#include "kelm/doc_state/deep_value.hpp"
#include "kelm/doc/loaded_state.hpp"
#include "kelm/doc/root_states.hpp"
#include "kelm/doc/state_trimming.hpp"
#include "kelm/encoding/blob_header.hpp"
#include "kelm/oplog/change_store/imported_blocks.hpp"
#include "kelm/oplog/import_checks.hpp"
#include "kelm/snapshot/fast_snapshot.hpp"
#include "kelm/snapshot/state_section.hpp"
#include "kelm/subscriber/panic_slot.hpp"
#include "kelm/txn/auto_commit.hpp"

namespace kelm {
namespace {

// The spans of every peer's counters that the op log holds beyond `from`. A trimmed history
// holds nothing before its start: what `from` lacks from there on is all it can give. The ops
// of a transaction still open are counted in the op log's version but not stored yet.
std::vector<IdSpan> spans_beyond(const OpLog& log, const VersionVector& from) {
  std::vector<IdSpan> spans;
  const VersionVector& first_held = log.dag().shallow_start_vv();
  const DagNode* open = log.dag().pending_node();
  for (auto [peer, end] : log.vv()) {
    if (open && open->peer == peer) end = open->cnt;
    const Counter start = std::max<Counter>({from.get_or_zero(peer), first_held.get_or_zero(peer), 0});
    if (start < end) spans.emplace_back(peer, start, end);
  }
  return spans;
}

// The containers that held a state before a snapshot load that failed hold one again, empty:
// roots a window looked up before the load stay in the document's value.
void restore_wrappers(DocumentState& state, const std::vector<ContainerIdx>& held) {
  for (ContainerIdx idx : held) {
    if (!state.has_container(idx)) state.ensure_wrapper(idx);
  }
}

base::Result<Bytes, KelmError> updates_blob(const OpLog& log, const SharedArena& arena,
                                            const std::vector<IdSpan>& spans) {
  SharedArenaTable table(arena);
  WF_TRY(Bytes body, log.store().export_blocks(spans, table));
  return write_blob_with_header(EncodeMode::FastUpdates, kBlobHeaderSize + body.size(), [&](Bytes& out) -> base::Result<void, KelmError> {
    out.insert(out.end(), body.begin(), body.end());
    return {};
  });
}

}  // namespace

KelmDoc::KelmDoc(PeerID peer) : core_(DocCore::create(peer)) {}

template <class H>
H KelmDoc::root(std::string_view name, ContainerType type) const {
  const ContainerID id = ContainerID::root(name, type);
  H handler = *handler_for(core_, id).get_if<H>();
  // A root asked for by name holds a state from then on, so the document's value names it; a
  // mergeable child exists only once a peer made it, and a name no export can carry makes none.
  if (!is_mergeable_child_id(id) && is_valid_root_name(name)) core_->note_asked_root(*handler.idx());
  return handler;
}

TextHandler KelmDoc::get_text(std::string_view name) const { return root<TextHandler>(name, ContainerType::text()); }
MapHandler KelmDoc::get_map(std::string_view name) const {
  const ContainerID id = ContainerID::root(name, ContainerType::map());
  // A root named like a mergeable child is that child, which exists only once a peer made it.
  if (is_mergeable_child_id(id)) {
    bool exists = false;
    {
      std::lock_guard lock(core_->state_lock());
      exists = core_->doc_state_locked().container_exists(id);
    }
    if (!exists) {
      panic("The container does not exist in the document. Use `try_get_map` or `get_container` to check for "
            "existence.");
    }
  }
  return root<MapHandler>(name, ContainerType::map());
}
ListHandler KelmDoc::get_list(std::string_view name) const { return root<ListHandler>(name, ContainerType::list()); }
MovableListHandler KelmDoc::get_movable_list(std::string_view name) const {
  return root<MovableListHandler>(name, ContainerType::movable_list());
}
TreeHandler KelmDoc::get_tree(std::string_view name) const { return root<TreeHandler>(name, ContainerType::tree()); }
CounterHandler KelmDoc::get_counter(std::string_view name) const {
  return root<CounterHandler>(name, ContainerType::counter());
}

base::Result<void, KelmError> KelmDoc::edit(
    const std::function<base::Result<void, KelmError>(Transaction&)>& edit) const {
  return with_transaction(core_, edit);
}

void KelmDoc::start_auto_commit() const { kelm::start_auto_commit(core_); }

std::optional<CommitOptions> KelmDoc::commit(const CommitOptions& options) const {
  return commit_pending(core_, options);
}

VersionVector KelmDoc::oplog_vv() const {
  std::lock_guard lock(core_->state_lock());
  return core_->oplog_locked().vv();
}

Frontiers KelmDoc::oplog_frontiers() const {
  std::lock_guard lock(core_->state_lock());
  return core_->oplog_locked().frontiers();
}

Frontiers KelmDoc::state_frontiers() const {
  std::lock_guard lock(core_->state_lock());
  return core_->doc_state_locked().frontiers();
}

base::Result<VersionVector, KelmError> frontiers_to_vv_checked(const OpLog& log, const Frontiers& f) {
  if (std::optional<VersionVector> vv = log.dag().frontiers_to_vv(f)) return std::move(*vv);
  for (const ID& id : f.heads()) {
    if (!log.dag().get_node(id)) return base::Err(KelmError::frontiers_not_found(id));
  }
  return base::Err(KelmError::not_found_error("Cannot find the specified version " + debug_string(f)));
}

base::Result<VersionVector, KelmError> KelmDoc::state_version_vector() const {
  std::lock_guard lock(core_->state_lock());
  const OpLog& log = core_->oplog_locked();
  const Frontiers& at = core_->doc_state_locked().frontiers();
  if (at == log.frontiers()) return log.vv();
  return frontiers_to_vv_checked(log, at);
}

base::Result<void, KelmError> KelmDoc::renew_peer_id() {
  std::optional<ID> renewed;
  auto done = after_commit([&](std::vector<DocEvent>&) -> base::Result<void, KelmError> {
    std::lock_guard lock(core_->state_lock());
    if (core_->doc_state_locked().in_txn()) {
      return base::Err(KelmError::transaction_error("Cannot change peer id during transaction"));
    }
    PeerID next = core_->peer();
    // The all-ones id marks detached containers.
    while (next == core_->peer()) next = random_peer_id(0, kPeerIdMax - 1);
    core_->set_peer_locked(next);
    renewed = ID{next, core_->oplog_locked().vv().get_or_zero(next)};
    return {};
  });
  if (renewed) core_->emit_peer_id(*renewed);
  return done;
}

base::Result<Bytes, KelmError> KelmDoc::export_updates(const VersionVector& from) const {
  const DiagnosticSpan span(kDocumentSpanTarget, "export", DiagnosticLevel::Info,
                            [&] { return DiagnosticFields{{"mode", debug_string(ExportMode(ExportUpdates{from}))}}; });
  return after_commit([&](std::vector<DocEvent>&) -> base::Result<Bytes, KelmError> {
    std::lock_guard lock(core_->state_lock());
    const OpLog& log = core_->oplog_locked();
    return updates_blob(log, core_->arena(), spans_beyond(log, from));
  });
}

template <class Step>
auto KelmDoc::after_commit(Step step, std::string_view step_span) const
    -> decltype(step(std::declval<std::vector<DocEvent>&>())) {
  // A subscriber that throws is held until the step ran, its events went out and the pending
  // transaction is open again, then rethrown: nothing is skipped on its account.
  PanicSlot panic;
  std::vector<DocEvent> events;
  std::optional<decltype(step(events))> result;
  // From inside an edit or a commit subscriber the slot is this thread's already.
  HeldAfterCommit held = commit_then_hold(core_, panic);
  {
    std::optional<DiagnosticSpan> span;
    if (!step_span.empty()) span.emplace(kDocumentSpanTarget, step_span, DiagnosticLevel::Info);
    panic.guard([&] { result.emplace(step(events)); });
    if (held.slot) held.slot->release();
    panic.guard([&] { core_->deliver(events, std::nullopt); });
  }
  panic.guard([&] { renew_txn_if_auto_commit(core_, std::move(held.carried)); });
  panic.raise();
  return std::move(*result);
}

base::Result<ImportStatus, KelmError> KelmDoc::import(BytesView blob, std::string_view origin) {
  // Around the whole call, the commit of what is pending included.
  const DiagnosticSpan span(kDocumentSpanTarget, "import", DiagnosticLevel::Info,
                            [&] { return DiagnosticFields{{"peer", std::to_string(core_->peer())}}; });
  if (core_->txn_slot().held_by_this_thread()) return base::Err(KelmError::import_when_in_txn());
  return after_commit([&](std::vector<DocEvent>& events) -> base::Result<ImportStatus, KelmError> {
    // A blob that is no blob is refused as such before anything else is looked at.
    WF_TRY(BlobParts parts, split_blob(blob, true));
    std::lock_guard lock(core_->state_lock());
    DocumentState& state = core_->doc_state_locked();
    if (state.in_txn()) return base::Err(KelmError::import_when_in_txn());
    // A refused blob takes back the parent links its changes gave the containers they made, or
    // a later change naming such a container would find a place no accepted history gave it.
    // The names stay registered: they hold nothing, the deep value lists only what the state
    // holds, and a handler taken on another thread meanwhile may already hold such an index.
    const ArenaCheckpoint arena_before = core_->arena().checkpoint();
    auto status = import_parts_locked(parts);
    if (!status) {
      core_->arena().rollback_to(arena_before);
      return status;
    }
    core_->arena().release(arena_before);
    // A snapshot loaded as it stands reports the whole state it placed, before the events of
    // the held-back changes imported on top of it.
    events = std::exchange(loaded_events_, {});
    std::vector<DocEvent> recorded = state.take_events();
    events.insert(events.end(), std::make_move_iterator(recorded.begin()), std::make_move_iterator(recorded.end()));
    for (DocEvent& event : events) event.origin = std::string(origin);
    // Changes that stand on history this document trimmed away were dropped: the rest is
    // imported and its events go out, and the import still fails.
    if (status->depends_on_trimmed) return base::Err(KelmError::import_updates_that_depends_on_outdated_version());
    return status;
  }, "_import_with_input");
}

base::Result<ImportStatus, KelmError> KelmDoc::import_parts_locked(const BlobParts& parts) {
  DocumentState& state = core_->doc_state_locked();
  OpLog& log = core_->oplog_locked();
  // The outdated forms are refused whatever the document holds; the old updates form under a
  // span of its own, as the importers of that form traced it.
  if (parts.mode == EncodeMode::OutdatedRle) {
    const DiagnosticSpan span(kDocumentSpanTarget, "Import updates ", DiagnosticLevel::Info,
                              [&] { return DiagnosticFields{{"peer", std::to_string(core_->peer())}}; });
    return base::Err(KelmError::import_unsupported_encoding_mode());
  }
  if (parts.mode == EncodeMode::OutdatedSnapshot) return base::Err(KelmError::import_unsupported_encoding_mode());
  // A block found unreadable earlier may hold ops that any diff of this import would need.
  WF_TRY_VOID(log.store().check_block_failure());
  SharedArenaTable table(core_->arena());
  switch (parts.mode) {
    case EncodeMode::OutdatedRle:
    case EncodeMode::OutdatedSnapshot: break;
    case EncodeMode::FastSnapshot: {
      // Only a document holding nothing takes a snapshot as it stands; any other imports its
      // history and computes its own state.
      if (!core_->detached_locked() && log.vv().empty() && state.frontiers().is_empty()) {
        return log.pending().empty() ? import_snapshot_locked(parts.body) : import_snapshot_under_held_locked(parts.body);
      }
      // The history alone is taken, but a body that is not a well-formed snapshot is refused.
      WF_TRY_VOID(split_fast_snapshot(parts.body));
      WF_TRY(std::vector<Change> changes, decode_oplog(parts.body, log.store(), table));
      return import_changes_locked(std::move(changes));
    }
    case EncodeMode::FastUpdates: {
      WF_TRY(std::vector<Change> changes, decode_updates(parts.body, table, &log.store(), log.vv()));
      return import_changes_locked(std::move(changes));
    }
    case EncodeMode::Auto: break;
  }
  return base::Err(KelmError::decode_error("Invalid import mode `Auto` in encoded blob"));
}

// The op log and the state move together or not at all.
base::Result<ImportStatus, KelmError> KelmDoc::import_changes_locked(std::vector<Change> changes) {
  OpLog& log = core_->oplog_locked();
  log.begin_scope();
  auto summary = validate_import_container_names(log, changes);
  if (!summary) {
    log.abandon_scope();
    return base::Err(summary.error());
  }
  std::optional<ImportSummary> kept = check_root_containers_absent(std::move(*summary), core_->doc_state_locked());
  const VersionVector old_vv = kept ? log.vv() : VersionVector();
  auto imported = log.import_changes(std::move(changes));
  if (!imported) {
    log.abandon_scope();
    return base::Err(imported.error());
  }
  // Changes that build on history this document trimmed away cannot be applied; when nothing
  // else came in, nothing is kept. Otherwise the rest is kept and import() reports the failure.
  if (imported->depends_on_trimmed && imported->applied.empty() && imported->pending.empty()) {
    log.abandon_scope();
    return base::Err(KelmError::import_updates_that_depends_on_outdated_version());
  }
  // A detached state stays at its version; checkout_to_latest brings the new changes in.
  if (!core_->detached_locked()) {
    auto moved = apply_imported_locked(check_import_vv_matches(std::move(kept), log, old_vv));
    if (!moved) {
      log.abandon_scope();
      return base::Err(moved.error());
    }
  }
  log.commit_scope();
  if (!imported->pending.empty()) ensure_pending_root_states(core_->doc_state_locked(), log);
  return std::move(*imported);
}

base::Result<void, KelmError> KelmDoc::apply_imported_locked(std::optional<ImportSummary> summary) {
  OpLog& log = core_->oplog_locked();
  DocumentState& state = core_->doc_state_locked();
  // Changes that continue the state's version in a line are written straight into the
  // containers; only while nobody waits for their events, which that path does not build.
  if (!state.recording()) {
    DocDirectImport target(state);
    WF_TRY(bool applied, try_apply_directly(log, target, state.frontiers(), /*emit=*/false, /*scope_is_callers=*/true));
    if (applied) return {};
  }
  if (!summary) return move_state_locked(log.frontiers(), TriggerKind::Import);
  // The batch is all the state lacks: its own content, from nothing, is the delta.
  const Frontiers from = state.frontiers();
  std::vector<ContainerIdx> worked_on;
  WF_TRY(DocumentDiff delta, import_delta_from_summary(log, *summary, &core_->arena(), &worked_on));
  // A block that did not parse while the diff read it left its ops out of the diff.
  WF_TRY_VOID(log.store().check_block_failure());
  delta.new_version = log.frontiers();
  WF_TRY_VOID(apply_state_delta_locked(std::move(delta), from));
  ensure_root_container_states(state, worked_on);
  return {};
}

base::Result<void, KelmError> KelmDoc::apply_state_delta_locked(DocumentDiff delta, const Frontiers& from) {
  DocumentState& state = core_->doc_state_locked();
  state.start_journal();
  auto applied = state.apply_diff(std::move(delta));
  std::vector<JournalEntry> journal = state.take_journal();
  if (!applied) state.roll_back_journal(std::move(journal), from);
  return applied;
}

base::Result<ImportStatus, KelmError> KelmDoc::import_snapshot_locked(BytesView body) {
  WF_TRY(SnapshotSectionViews sections, split_fast_snapshot(body));
  OpLog& log = core_->oplog_locked();
  DocumentState& state = core_->doc_state_locked();
  // Settings made on trees before the load hold for the trees it brings, whatever its outcome.
  const std::vector<TreeSetting> tree_settings = state.tree_settings();
  const std::vector<ContainerIdx> held_wrappers = state.container_indexes();
  auto loaded = [&]() -> base::Result<ImportStatus, KelmError> {
    // Only a document holding nothing comes here; a state section read before from a snapshot
    // without history still counts, and the snapshot cannot be laid over it.
    if (!log.vv().empty() || !log.pending().empty()) {
      return base::Err(KelmError::decode_error("decode_snapshot: cannot import snapshot into a non-empty doc"));
    }
    if (!state.is_all_empty()) return base::Err(KelmError::decode_error("State is not empty, cannot import snapshot directly"));
    if (!state.frontiers().is_empty()) {
      return base::Err(KelmError::decode_error("decode_snapshot: app state frontiers must be empty before import"));
    }
    if (!log.frontiers().is_empty()) {
      return base::Err(KelmError::decode_error("decode_snapshot: oplog frontiers must be empty before import"));
    }
    if (!sections.shallow_root_state_bytes.empty()) return import_shallow_snapshot_locked(body, sections);
    // The history stays encoded; its blocks are parsed when a change in them is first needed.
    // An op-log section of no bytes is the empty history (see above).
    ImportStatus status;
    if (!sections.oplog_bytes.empty()) {
      WF_TRY(ImportStatus read, log.load_snapshot_history(sections.oplog_bytes));
      status = std::move(read);
    }
    auto placed = [&]() -> base::Result<void, KelmError> {
      // Without a state section the state is computed from the history like any import.
      if (!sections.state_bytes) return move_state_locked(log.frontiers(), TriggerKind::Import);
      // The op log names the state's version: a section that names another under "fr", or none,
      // is taken at the op log's. Its records are kept as they are, and every export writes "fr"
      // from the state's version, so nothing else carries the name the section gave.
      WF_TRY_VOID(decode_state_bytes(state, *sections.state_bytes));
      state.note_state_section_read();
      state.set_frontiers(log.frontiers());
      // Subscribers hear the loaded state as one whole-document event, which needs every
      // container's path now: the state names the parents, so no history is replayed for them
      // (replaying a large show's history cost many times the load itself).
      if (state.recording()) {
        WF_TRY_VOID(link_loaded_children(state, core_->arena()));
        WF_TRY(DocEvent event, whole_document_event(state, log.frontiers()));
        loaded_events_.push_back(std::move(event));
      }
      return {};
    }();
    if (!placed) {
      unload_snapshot_locked();
      return base::Err(placed.error());
    }
    // A container below the roots learns its parent from the op that created it, whose block is
    // parsed (registering the containers its ops create) the first time the parent is asked for.
    core_->arena().set_parent_loader([weak = std::weak_ptr<DocCore>(core_)](const SharedArena&, PeerID peer, Counter counter) {
      DocCoreRef core = weak.lock();
      return !core || !core->oplog_locked().store().get_change(ID{peer, counter});
    });
    return status;
  }();
  if (!loaded) restore_wrappers(state, held_wrappers);
  if (!tree_settings.empty()) state.apply_tree_settings(tree_settings);
  // Its tables have been read already, so their marks read too.
  if (loaded) WF_TRY_VOID(adopt_deleted_roots(sections, core_->config().roots));
  return loaded;
}

void KelmDoc::unload_snapshot_locked() {
  core_->doc_state_locked().reset_state();
  core_->oplog_locked().reset_to_empty();
  core_->oplog_locked().history_cache().lock()->set_shallow_root_state(nullptr);
  core_->set_checkout_calculator_locked(nullptr);
  core_->set_shallow_root_seed_locked(nullptr);
  core_->set_shallow_root_table_locked(std::nullopt);
  loaded_events_.clear();
}

base::Result<ImportStatus, KelmError> KelmDoc::import_snapshot_under_held_locked(BytesView body) {
  OpLog& log = core_->oplog_locked();
  DocumentState& state = core_->doc_state_locked();
  const std::vector<TreeSetting> tree_settings = state.tree_settings();
  const std::vector<ContainerIdx> held_wrappers = state.container_indexes();
  // The document is empty but for the changes it holds back: they go aside while the snapshot
  // loads, and are imported on top of it. A failure anywhere leaves the document as it was.
  PendingChanges held = log.take_pending();
  auto put_back = [&]() {
    log.restore_pending(std::move(held));
    restore_wrappers(state, held_wrappers);
    if (!tree_settings.empty()) state.apply_tree_settings(tree_settings);
  };
  auto loaded = import_snapshot_locked(body);
  if (!loaded) {
    put_back();
    return loaded;
  }
  auto replayed = import_changes_locked(held.changes());
  // Changes that stand on history the snapshot trimmed away can never apply here: they are
  // dropped, the snapshot stays, and import() reports them as on any other route.
  if (!replayed && replayed.error().kind() == KelmErrorKind::ImportUpdatesThatDependsOnOutdatedVersion) {
    ImportStatus dropped;
    dropped.depends_on_trimmed = true;
    replayed = std::move(dropped);
  }
  if (!replayed) {
    unload_snapshot_locked();
    put_back();
    return base::Err(replayed.error());
  }
  // The whole history is new to this document, whatever the replay itself added.
  ImportStatus outcome;
  for (auto [peer, end] : log.vv()) {
    if (end > 0) outcome.applied.emplace(peer, std::make_pair(Counter(0), end));
  }
  outcome.pending = std::move(replayed->pending);
  outcome.depends_on_trimmed = replayed->depends_on_trimmed;
  return outcome;
}

base::Result<void, KelmError> KelmDoc::move_state_locked(const Frontiers& to, TriggerKind by) {
  const OpLog& log = core_->oplog_locked();
  DocumentState& state = core_->doc_state_locked();
  const Frontiers from = state.frontiers();
  if (from == to) return {};
  if (log.dag().is_before_shallow_start(to)) return base::Err(KelmError::switch_to_version_before_shallow_root());
  // A trimmed history replays onto its root what it cannot replay from nothing.
  const ShallowRootSeed* root = core_->shallow_root_seed_locked().get();
  if (!log.dag().shallow_start_vv().empty() && !root) {
    return base::Err(KelmError::not_implemented("moving the state of a document whose history starts at a shallow root"));
  }
  std::optional<VersionVector> from_vv = log.dag().frontiers_to_vv(from);
  std::optional<VersionVector> to_vv = log.dag().frontiers_to_vv(to);
  if (!from_vv) return base::Err(KelmError::not_found_error("Cannot find the current state version " + debug_string(from)));
  if (!to_vv) return base::Err(KelmError::not_found_error("Cannot find the specified version " + debug_string(to)));
  // A version without all of the root (one of the changes kept beside it) cannot be built from
  // the root's state either.
  if (root) {
    auto order = to_vv->partial_cmp(root->vv);
    if (!order || *order == VersionOrder::Less) return base::Err(KelmError::switch_to_version_before_shallow_root());
  }
  auto calculated = [&]() -> base::Result<CalculatedDiff, KelmError> {
    if (!core_->checkout_calculator_locked()) {
      core_->set_checkout_calculator_locked(std::make_shared<DiffCalculator>(RetainMode::Persistent));
    }
    DiffCalculator& calc = *core_->checkout_calculator_locked();
    // Imports go through the document's calculator too: its text and list trackers, kept from one
    // import to the next, take only the new ops.
    return by == TriggerKind::Checkout ? calc.calculate(log, *from_vv, from, *to_vv, to, root, &core_->arena())
                                       : calc.calculate_import(log, *from_vv, from, *to_vv, to, root, &core_->arena());
  }();
  // A diff from a later start cannot tell an op placed past its sequence's end from content
  // before the start, and a refusal there may name a later fault. Replayed from the first op,
  // the history names the first op at fault.
  auto fault_from_first_op = [&]() -> std::optional<KelmError> {
    if (root && !(*from_vv == root->vv)) {
      if (auto whole = calculate_once(log, root->vv, root->frontiers, *to_vv, to, root, &core_->arena()); !whole) {
        return whole.error();
      }
    } else if (!root && !from_vv->empty()) {
      if (auto whole = calculate_once(log, {}, {}, *to_vv, to, nullptr, &core_->arena()); !whole) return whole.error();
    }
    return std::nullopt;
  };
  if (!calculated) {
    // The trackers may hold ops of an import that is being rolled back.
    core_->set_checkout_calculator_locked(nullptr);
    // Changes the trimmed history cannot replay onto its root are, for an import, changes on
    // its trimmed past.
    if (by == TriggerKind::Import && calculated.error().kind() == KelmErrorKind::SwitchToVersionBeforeShallowRoot) {
      return base::Err(KelmError::import_updates_that_depends_on_outdated_version());
    }
    if (calculated.error().kind() == KelmErrorKind::DecodeError) {
      if (std::optional<KelmError> first = fault_from_first_op()) return base::Err(std::move(*first));
    }
    return base::Err(calculated.error());
  }
  // A block that did not parse while the diff read it left its ops out of the diff, and the
  // trackers hold that diff's view.
  auto unparsed_block = [&]() -> base::Result<void, KelmError> {
    if (by != TriggerKind::Import) return {};
    auto failure = log.store().check_block_failure();
    if (!failure) core_->set_checkout_calculator_locked(nullptr);
    return failure;
  };
  WF_TRY_VOID(unparsed_block());
  CalculatedDiff diff = std::move(*calculated);
  // Movable-list elements the state cannot complete by itself are taken from a calculation
  // over the whole history instead.
  if (by == TriggerKind::Import && movable_list_delta_needs_recompute(state, diff.batch)) {
    DiffCalculator fresh(RetainMode::Persistent);
    WF_TRY(CalculatedDiff again, fresh.calculate_import(log, *from_vv, from, *to_vv, to, root, &core_->arena()));
    WF_TRY_VOID(unparsed_block());
    diff = std::move(again);
  }
  diff.batch.by = by;
  // A checkout that moves the state leaves the document detached, also at the latest version
  // (checkout_to_latest attaches it again), and also when the move is then refused.
  if (by == TriggerKind::Checkout) {
    core_->set_detached_locked(true);
    if (*from_vv == log.vv()) core_->keep_roots_of_latest_locked();
  }
  auto applied = apply_state_delta_locked(std::move(diff.batch), from);
  if (!applied) {
    core_->set_checkout_calculator_locked(nullptr);
    // The state only sees a diff that does not fit; the history names the op at fault, else the
    // state's own refusal stands.
    if (std::optional<KelmError> first = fault_from_first_op()) return base::Err(std::move(*first));
    return base::Err(applied.error());
  }
  // The roots an import's ops touch show in the value, also when those ops add up to nothing (a
  // replica that received the same ops by another road shows them so); back at the latest
  // version, every root the document's calculator has seen does.
  if (by == TriggerKind::Import) {
    ensure_root_container_states(state, diff.worked_on);
  } else if (*to_vv == log.vv()) {
    if (core_->checkout_calculator_locked()) {
      ensure_root_container_states(state, core_->checkout_calculator_locked()->containers());
    }
    core_->restore_roots_of_latest_locked();
  } else {
    // At an older version the document shows the roots written by then, as a replica holding
    // only that history does.
    WF_TRY_VOID(settle_roots_at(state, log, root, diff.worked_on, *to_vv));
  }
  return {};
}

base::Result<void, KelmError> KelmDoc::checkout(const Frontiers& version) {
  auto moved = after_commit([&](std::vector<DocEvent>& events) -> base::Result<void, KelmError> {
    const DiagnosticSpan span(kDocumentSpanTarget, "checkout", DiagnosticLevel::Info);
    WF_TRY_VOID(checkout_held(version, /*to_shrink_frontiers=*/false));
    std::lock_guard lock(core_->state_lock());
    events = core_->doc_state_locked().take_events();
    return {};
  });
  if (!moved || !core_->config().detached_editing.load()) return moved;
  // Edits at an old version must not continue this peer's counters, whose latest ops are not
  // among their deps.
  return renew_peer_id();
}

base::Result<void, KelmError> KelmDoc::checkout_held(const Frontiers& version, bool to_shrink_frontiers) {
  // Tested without waiting: a slot free for the taking is not held by the caller. One held by
  // any thread, or poisoned, passes.
  if (core_->txn_slot().try_lock()) {
    core_->txn_slot().unlock();
    return base::Err(KelmError::transaction_error("checkout requires the transaction mutex to be held"));
  }
  std::lock_guard lock(core_->state_lock());
  DocumentState& state = core_->doc_state_locked();
  if (state.in_txn()) {
    return base::Err(KelmError::transaction_error("cannot check out while a transaction is open; commit it first"));
  }
  if (state.frontiers() == version) return {};
  const OpLog& log = core_->oplog_locked();
  if (log.dag().is_before_shallow_start(version)) return base::Err(KelmError::switch_to_version_before_shallow_root());
  Frontiers target = version;
  if (to_shrink_frontiers) {
    WF_TRY(Frontiers heads, log.dag().shrink_frontiers(version));
    target = std::move(heads);
  }
  for (const ID& id : target.heads()) {
    if (!log.vv().includes_id(id)) return base::Err(KelmError::frontiers_not_found(id));
  }
  return move_state_locked(target, TriggerKind::Checkout);
}

base::Result<void, KelmEncodeError> KelmDoc::checkout_frontiers_quiet(const Frontiers& version, bool reattach) {
  auto moved = after_commit([&](std::vector<DocEvent>&) -> base::Result<void, KelmError> {
    bool there = false;
    {
      std::lock_guard lock(core_->state_lock());
      there = core_->doc_state_locked().frontiers() == version;
    }
    if (!there) {
      const DiagnosticSpan span(kDocumentSpanTarget, "_checkout_without_emitting", DiagnosticLevel::Info, [&] {
        return DiagnosticFields{
            {"frontiers", debug_string(version)}, {"to_shrink_frontiers", "false"}, {"to_commit_then_renew", "false"}};
      });
      WF_TRY_VOID(checkout_held(version, /*to_shrink_frontiers=*/false));
    }
    std::lock_guard lock(core_->state_lock());
    // Quiet: what the move recorded is dropped, not delivered.
    (void)core_->doc_state_locked().take_events();
    if (reattach && core_->doc_state_locked().frontiers() == core_->oplog_locked().frontiers()) {
      core_->set_detached_locked(false);
    }
    return {};
  });
  if (!moved) return base::Err(encode_error_from_engine_error(moved.error()));
  return {};
}

base::Result<void, KelmError> KelmDoc::checkout_to_latest() {
  auto moved = after_commit([&](std::vector<DocEvent>& events) -> base::Result<void, KelmError> {
    const DiagnosticSpan span(kDocumentSpanTarget, "CheckoutToLatest", DiagnosticLevel::Info, [&] {
      std::lock_guard lock(core_->state_lock());
      return DiagnosticFields{{"peer", std::to_string(core_->peer())}};
    });
    WF_TRY_VOID(checkout_held(oplog_frontiers(), /*to_shrink_frontiers=*/false));
    std::lock_guard lock(core_->state_lock());
    events = core_->doc_state_locked().take_events();
    return {};
  });
  if (!moved) return moved;
  // Edits made at the old version formed a branch of their own peer id; the ones from now on
  // take another.
  if (core_->config().detached_editing.load()) WF_TRY_VOID(renew_peer_id());
  {
    std::lock_guard lock(core_->state_lock());
    core_->set_detached_locked(false);
  }
  // Editable again: in auto-commit mode the pending transaction opens as after any other step.
  renew_txn_if_auto_commit(core_, std::nullopt);
  return {};
}

bool KelmDoc::is_detached() const {
  std::lock_guard lock(core_->state_lock());
  return core_->detached_locked();
}

bool KelmDoc::is_editable() const {
  std::lock_guard lock(core_->state_lock());
  return core_->editable_locked();
}

base::Result<Bytes, KelmEncodeError> KelmDoc::export_blob(const ExportMode& mode) const {
  const DiagnosticSpan span(kDocumentSpanTarget, "export", DiagnosticLevel::Info,
                            [&] { return DiagnosticFields{{"mode", debug_string(mode)}}; });
  return after_commit([&](std::vector<DocEvent>&) -> base::Result<Bytes, KelmEncodeError> {
    WF_TRY(Bytes blob, export_blob_locked(mode));
    // A block found unreadable while the blob was written may have been left out of it.
    std::lock_guard lock(core_->state_lock());
    if (auto failure = core_->oplog_locked().store().check_block_failure(); !failure) {
      return base::Err(encode_error_from_engine_error(failure.error()));
    }
    return blob;
  });
}

base::Result<Bytes, KelmEncodeError> KelmDoc::export_blob_locked(const ExportMode& mode) const {
  std::lock_guard lock(core_->state_lock());
  const OpLog& log = core_->oplog_locked();
  if (auto failure = log.store().check_block_failure(); !failure) {
    return base::Err(encode_error_from_engine_error(failure.error()));
  }
  // A snapshot's state would hold the open transaction's edits while its history lacks them: a
  // peer that loads it and later receives the committed change would apply it twice. The pending
  // transaction was committed above; one still open here is the caller's own.
  if (core_->doc_state_locked().in_txn()) {
    if (!std::holds_alternative<ExportUpdates>(mode) && !std::holds_alternative<ExportUpdatesInRange>(mode) &&
        !std::holds_alternative<ExportSnapshotAt>(mode)) {
      return base::Err(internal_encode_error_at("encode_snapshot: state is unexpectedly still in a transaction"));
    }
  }
  auto encoded = [](base::Result<Bytes, KelmError> r) -> base::Result<Bytes, KelmEncodeError> {
    if (!r) return base::Err(encode_error_from_engine_error(r.error()));
    return std::move(*r);
  };
  // The at-a-version exports name the version asked for before anything is built.
  auto frontiers_in_oplog = [&](const Frontiers& f) -> base::Result<void, KelmEncodeError> {
    for (const ID& id : f.heads()) {
      if (!log.vv().includes_id(id)) return base::Err(KelmEncodeError::frontiers_not_found(debug_string(f)));
    }
    return {};
  };
  return std::visit(
      [&](const auto& m) -> base::Result<Bytes, KelmEncodeError> {
        using M = std::decay_t<decltype(m)>;
        const bool trimmed = !log.dag().shallow_start_vv().empty();
        if constexpr (std::is_same_v<M, ExportSnapshot>) {
          // A trimmed history is written again from its own root.
          if (trimmed) return shallow_blob_locked(log.dag().shallow_start_frontiers(), log.frontiers(), "export_snapshot");
          return snapshot_blob_locked(log.frontiers());
        } else if constexpr (std::is_same_v<M, ExportUpdates>) {
          return encoded(updates_blob(log, core_->arena(), spans_beyond(log, m.from)));
        } else if constexpr (std::is_same_v<M, ExportUpdatesInRange>) {
          return encoded(updates_blob(log, core_->arena(), m.spans));
        } else if constexpr (std::is_same_v<M, ExportShallowSnapshot>) {
          WF_TRY_VOID(frontiers_in_oplog(m.frontiers));
          return shallow_blob_locked(m.frontiers, log.frontiers(), "export_shallow_snapshot");
        } else if constexpr (std::is_same_v<M, ExportStateOnly>) {
          const Frontiers at = m.frontiers ? *m.frontiers : log.frontiers();
          WF_TRY_VOID(frontiers_in_oplog(at));
          return shallow_blob_locked(at, at, "export_state_only_snapshot", /*with_state=*/true);
        } else {  // ExportSnapshotAt
          WF_TRY_VOID(frontiers_in_oplog(m.version));
          // A blob at a version carries the whole history up to it, which a document loaded
          // from a shallow snapshot does not hold.
          if (core_->shallow_root_table_locked()) {
            return base::Err(encode_error_from_engine_error(KelmError::not_implemented("fork_at on shallow docs")));
          }
          if (core_->doc_state_locked().in_txn()) {
            return base::Err(internal_encode_error_at("encode_snapshot_at: state is unexpectedly still in a transaction"));
          }
          // Only a shallow snapshot's import trims a history, and it keeps the root table.
          if (trimmed) {
            return base::Err(internal_encode_error_at("encode_snapshot_at: shallow oplog is missing shallow root frontiers"));
          }
          return snapshot_blob_locked(m.version, true);
        }
      },
      mode);
}

// The history up to `version` and the state at it, computed beside the document when it shows
// another version, so the document is never moved by an export.
base::Result<Bytes, KelmEncodeError> KelmDoc::snapshot_blob_locked(const Frontiers& version, bool trim_to_version) const {
  const OpLog& log = core_->oplog_locked();
  const VersionVector vv = *log.dag().frontiers_to_vv(version);
  auto as_encode = [](const KelmError& e) { return encode_error_from_engine_error(e); };
  FastSnapshotSections sections;
  // The history of a past version that is the empty one is no table at all (see above). The
  // whole document's snapshot keeps writing its table, empty or not, which earlier versions of
  // this program require.
  if (!(trim_to_version && vv.empty())) {
    auto oplog = encode_oplog_section(log, core_->arena(), vv, version);
    if (!oplog) return base::Err(as_encode(oplog.error()));
    sections.oplog_bytes = std::move(*oplog);
  }
  auto state = state_table_at_locked(vv, version);
  if (!state) return base::Err(as_encode(state.error()));
  if (trim_to_version) {
    // Only what the version's roots reach, or what was created within the version, is kept.
    WF_TRY(ContainerKeySet keys, live_container_keys(core_->arena(), core_->peer(), *state));
    WF_TRY_VOID(add_keys_created_within(*state, vv, keys));
    WF_TRY(*state, retain_keys(*state, keys));
  }
  sections.state_bytes = std::move(*state);
  WF_TRY_VOID(carry_deleted_roots(sections, core_->config().roots));
  return write_fast_snapshot_blob(sections);
}

base::Result<KelmValue, KelmError> KelmDoc::get_deep_value() const {
  std::lock_guard lock(core_->state_lock());
  return roots_deep_value(core_->doc_state_locked(), /*held_only=*/true);
}

base::Result<KelmValue, KelmError> KelmDoc::get_deep_value_with_id() const {
  std::lock_guard lock(core_->state_lock());
  return roots_deep_value(core_->doc_state_locked(), /*held_only=*/true, /*with_ids=*/true);
}

DocCore::SubscriptionId KelmDoc::subscribe(DocCore::EventSubscriber subscriber) const {
  return core_->subscribe_events(std::move(subscriber));
}

DocCore::SubscriptionId KelmDoc::subscribe_container(const ContainerID& id,
                                                     DocCore::ContainerSubscriber subscriber) const {
  return core_->subscribe_container(core_->register_container(id), std::move(subscriber));
}

DocCore::SubscriptionId KelmDoc::subscribe_local_update(LocalUpdateSubscriber subscriber) const {
  // The document calls its own subscribers, so it is there whenever this runs: also while the last
  // handle goes and the document commits what is pending, which must still be sent.
  DocCore* core = core_.get();
  return core_->subscribe_local_commits([core, subscriber = std::move(subscriber)](const LocalCommit& commit) {
    base::Result<Bytes, KelmError> blob = base::Err(KelmError::unknown(""));
    {
      std::lock_guard lock(core->state_lock());
      blob = updates_blob(core->oplog_locked(), core->arena(), {IdSpan(commit.start.peer, commit.start.counter, commit.end)});
    }
    // The change was just stored, so its span always exports.
    if (blob) subscriber(*blob);
  });
}

}  // namespace kelm
