// Snapshots whose history starts at a shallow root, and loading them: the op log keeps the ops
// from the root on, the root table holds every container at the root, and the state table the
// records that changed since.
//
// The state table keeps the empty record of a root the application deleted where a whole
// snapshot leaves it out: the importer lays the state table over the root table, and without
// the record the root's content at the root version would come back.
//
// A start with nothing before it to cut (a shallow snapshot asked for at the first op, 0@1) is
// written as a whole snapshot, without the "sv" and "sf" keys and without a root table. The
// shallow form would load as a document cut at a root that trimmed nothing, which then refuses
// what every trimmed document refuses (a snapshot at a past version: "fork_at on shallow docs";
// a checkout before its start) for no byte saved; the whole snapshot loads with the same value
// and version and keeps all of it.
//
// The state table is also written when the kept history has 256 ops or fewer, if a kept change
// does not stand on the root (neither holds a start op nor depends on all of the root): an
// importer replays a short kept history onto the root, and a change beside the root cannot be
// replayed from there (its ops need history from before the root), so without the state table
// the blob would not load though its export was reported a success.
//
// The document's latest version is written even where it is not after its own start in the
// test of versions before a shallow start (a copy cut at one head, with concurrent changes kept
// beside it, has such a latest version): its state came with the copy, and refusing it would
// leave such a copy unable to export a snapshot of itself.

#include <algorithm>

#include "kelm/change_block/container_table.hpp"
#include "kelm/diff_calc/diff_calculator.hpp"
#include "kelm/doc/deleted_roots.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/loaded_state.hpp"
#include "kelm/doc/root_state_route.hpp"
#include "kelm/doc/root_states.hpp"
#include "kelm/doc/state_trimming.hpp"
#include "kelm/oplog/change_store/change_store_queries.hpp"
#include "kelm/oplog/change_store/imported_blocks.hpp"
#include "kelm/snapshot/shallow_sections.hpp"
#include "kelm/snapshot/state_section.hpp"

namespace kelm {
namespace {

KelmEncodeError unreachable_frontiers(const char* name, const Frontiers& f) {
  return KelmEncodeError::frontiers_not_found(std::string(name) + ": unreachable frontiers " + debug_string(f));
}

// The root version without the start op itself, which the kept history begins with.
VersionVector start_version_of(VersionVector root_vv, const Frontiers& start) {
  for (const ID& id : start.heads()) root_vv.insert(id.peer, id.counter);
  return root_vv;
}

// A kept history this short is replayed onto the root by the importer (see above).
constexpr std::uint64_t kStateSectionMinKeptOps = 257;

// The ops of the exported history: per peer, what `end` holds beyond the start version.
std::uint64_t kept_op_count(const VersionVector& end_vv, const VersionVector& start_vv) {
  std::uint64_t kept = 0;
  for (const auto& [peer, end] : end_vv.sorted_entries()) {
    const Counter from = std::max<Counter>(start_vv.get_or_zero(peer), 0);
    if (end > from) kept += std::uint64_t(end - from);
  }
  return kept;
}

// Whether every kept change stands on the root (holds a start op or depends on all of the root):
// only then can an importer replay the kept history onto the root's state. A change beside the
// root needs history from before it.
bool kept_history_stands_on_root(const OpLog& log, const VersionVector& start_vv, const VersionVector& root_vv,
                                 const VersionVector& end_vv) {
  for (const auto& [peer, end] : end_vv.sorted_entries()) {
    for (Counter at = std::max<Counter>(start_vv.get_or_zero(peer), 0); at < end;) {
      auto ref = log.store().get_change(ID{peer, at});
      if (!ref) return false;
      const Change& change = ref->change();
      const bool holds_start = root_vv.includes_id(ID{peer, at});
      if (!holds_start) {
        std::optional<VersionVector> deps = log.dag().frontiers_to_vv(change.deps);
        auto order = deps ? deps->partial_cmp(root_vv) : std::nullopt;
        if (!order || *order == VersionOrder::Less) return false;
      }
      at = change.ctr_end();
    }
  }
  return true;
}

bool trims_anything(const VersionVector& start_vv) {
  return std::any_of(start_vv.begin(), start_vv.end(), [](const auto& entry) { return entry.second > 0; });
}

// The containers at the root of a trimmed history, for its diffs and its history cache.
base::Result<std::shared_ptr<ShallowRootSeed>, KelmError> seed_at_root(const DocCore& core, const ChangeDag& dag,
                                                                       const Frontiers& root, BytesView root_table) {
  auto seed = std::make_shared<ShallowRootSeed>();
  seed->frontiers = root;
  std::optional<VersionVector> vv = dag.frontiers_to_vv(root);
  if (!vv) return base::Err(KelmError::frontiers_not_found(root.ids().front()));
  seed->vv = std::move(*vv);
  seed->states = std::make_unique<DocumentState>(core.arena(), core.peer());
  WF_TRY_VOID(decode_state_bytes(*seed->states, root_table));
  seed->states->set_frontiers(root);
  seed->reads = std::make_shared<ContainerStatesAtRoot>();
  for (ContainerIdx idx : seed->states->container_indexes()) {
    // Texts and lists stay encoded until a diff replays onto them.
    const ContainerKind kind = idx.container_type().kind();
    if (kind != ContainerKind::Map && kind != ContainerKind::MovableList && kind != ContainerKind::Tree) continue;
    WF_TRY(ContainerState * held, seed->states->state_mut(idx));
    if (const auto* map = std::get_if<MapState>(held)) seed->reads->add_map(idx, *map);
    if (const auto* list = std::get_if<MovableListState>(held)) seed->reads->add_movable_list(idx, *list);
    if (const auto* tree = std::get_if<TreeState>(held)) seed->reads->add_tree(idx, *tree);
  }
  return seed;
}

// The table of a scratch state standing at (from_vv, from), moved to (vv, version): it shows the
// roots written by then, as the document checked out there does.
base::Result<Bytes, KelmError> table_moved_to(DocumentState& at, const OpLog& log, const ShallowRootSeed* seed,
                                              const VersionVector& from_vv, const Frontiers& from,
                                              const VersionVector& vv, const Frontiers& version) {
  std::vector<ContainerIdx> worked_on;
  WF_TRY(DocumentDiff diff, calculate_once(log, from_vv, from, vv, version, seed, &at.arena(), &worked_on));
  WF_TRY_VOID(at.apply_diff(std::move(diff)));
  WF_TRY_VOID(settle_roots_at(at, log, seed, worked_on, vv));
  at.set_frontiers(version);
  return encode_state_section(at);
}

// The document's own state, at its own version vv, with only the roots written by then.
base::Result<Bytes, KelmError> own_table_of_written_roots(DocCore& core, const OpLog& log, const VersionVector& vv) {
  const DocumentState& own = core.doc_state_locked();
  WF_TRY(Bytes own_table, encode_state_section(own));
  DocumentState at(core.arena(), core.peer());
  WF_TRY_VOID(decode_state_bytes(at, own_table));
  WF_TRY_VOID(settle_roots_at(at, log, core.shallow_root_seed_locked().get(), {}, vv));
  at.set_frontiers(own.frontiers());
  return encode_state_section(at);
}

// The state at `version` of a trimmed history: its root, moved there.
base::Result<Bytes, KelmError> trimmed_state_table_at(const DocCore& core, const OpLog& log, const ShallowRootSeed& seed,
                                                      const VersionVector& vv, const Frontiers& version) {
  DocumentState at(core.arena(), core.peer());
  WF_TRY_VOID(decode_state_bytes(at, *core.shallow_root_table_locked()));
  at.set_frontiers(seed.frontiers);
  return table_moved_to(at, log, &seed, seed.vv, seed.frontiers, vv, version);
}

}  // namespace

base::Result<Bytes, KelmError> KelmDoc::state_table_at_locked(const VersionVector& vv, const Frontiers& version,
                                                             DeletedEmptyRoots deleted) const {
  const OpLog& log = core_->oplog_locked();
  DocumentState& own = core_->doc_state_locked();
  if (own.frontiers() == version) return encode_state_section(own, deleted);
  if (const auto& seed = core_->shallow_root_seed_locked()) return trimmed_state_table_at(*core_, log, *seed, vv, version);
  DocumentState at(core_->arena(), core_->peer());
  return table_moved_to(at, log, nullptr, {}, {}, vv, version);
}

base::Result<Bytes, KelmError> KelmDoc::state_table_moved_locked(const VersionVector& vv, const Frontiers& version,
                                                                DeletedEmptyRoots deleted) const {
  const OpLog& log = core_->oplog_locked();
  DocumentState& own = core_->doc_state_locked();
  if (own.frontiers() == version || core_->shallow_root_seed_locked()) return state_table_at_locked(vv, version, deleted);
  WF_TRY(VersionVector own_vv, frontiers_to_vv_checked(log, own.frontiers()));
  // Every record, since the move back may leave a deleted root empty that is no more than that.
  WF_TRY(Bytes own_table, encode_state_section(own, DeletedEmptyRoots::Kept));
  DocumentState at(core_->arena(), core_->peer());
  WF_TRY_VOID(decode_state_bytes(at, own_table));
  at.set_frontiers(own.frontiers());
  return table_moved_to(at, log, nullptr, own_vv, own.frontiers(), vv, version);
}

base::Result<Bytes, KelmEncodeError> KelmDoc::shallow_blob_locked(const Frontiers& requested, const Frontiers& end,
                                                                  const char* name, bool with_state) const {
  const OpLog& log = core_->oplog_locked();
  const ChangeDag& dag = log.dag();
  auto as_encode = [](const KelmError& e) { return encode_error_from_engine_error(e); };
  const bool trimmed = !dag.shallow_start_vv().empty();
  std::optional<VersionVector> end_vv = dag.frontiers_to_vv(end);
  // The document's own latest version is always its to write (see above).
  const bool end_is_latest = end == log.frontiers();
  if (!end_vv || (!end_is_latest && dag.is_before_shallow_start(end))) return base::Err(unreachable_frontiers(name, end));

  // The requested start, never before the history this document holds: a trimmed history is
  // cut again at a later root when one is asked for.
  // Its own root stays where it is (a whole snapshot of a trimmed document is written from it).
  Frontiers start = dag.shallow_start_frontiers();
  if (!trimmed || !(requested == start)) {
    auto derived = shallow_start_frontiers(log.store(), dag, requested);
    if (!derived) return base::Err(as_encode(derived.error()));
    start = std::move(*derived);
  }
  // A start moved past the end (onto a style's end op) gives way to the end's own heads.
  const std::vector<ID> start_ids = start.ids();
  if (!std::all_of(start_ids.begin(), start_ids.end(), [&](ID id) { return end_vv->includes_id(id); })) {
    auto heads = dag.vv_to_frontiers(*end_vv);
    if (!heads) return base::Err(as_encode(heads.error()));
    start = std::move(*heads);
  }
  std::optional<VersionVector> root_vv = dag.frontiers_to_vv(start);
  if (!root_vv) return base::Err(unreachable_frontiers(name, start));
  const VersionVector start_vv = start_version_of(*root_vv, start);
  // A history that nothing would be cut from is kept whole (see above). A start of several heads
  // (a version that merged concurrent edits) is trimmed as one of a single head: the kept history
  // begins with each head's op.
  if (!trims_anything(start_vv)) return snapshot_blob_locked(end);

  FastSnapshotSections sections;
  SharedArenaTable table(core_->arena());
  auto oplog = log.store().export_from(start_vv, start, *end_vv, end, table);
  if (!oplog) return base::Err(as_encode(oplog.error()));
  sections.oplog_bytes = std::move(*oplog);

  base::Result<Bytes, KelmError> root = base::Err(KelmError::unknown(""));
  const bool reuses_kept_root =
      trimmed && core_->shallow_root_table_locked() && start == dag.shallow_start_frontiers();
  if (reuses_kept_root) {
    root = *core_->shallow_root_table_locked();
  } else {
    const std::uint64_t kept = kept_op_count(log.vv(), start_vv);
    const bool replay = !with_state &&
                        replay_route_allowed(core_->doc_state_locked().frontiers() == log.frontiers(), !trimmed,
                                             dropped_op_count(*root_vv), kept) &&
                        estimated_history_size(log.store(), core_->arena(), *root_vv, kReplaySizeBudget) <= kReplaySizeBudget;
    // The root table holds only the roots written by the root: a copy counts every root it
    // holds there as written, which a root the source only read by name is not.
    auto at_root = core_->doc_state_locked().frontiers() == start
                       ? own_table_of_written_roots(*core_, log, *root_vv)
                   : replay ? state_table_at_locked(*root_vv, start)
                            : state_table_moved_locked(*root_vv, start);
    if (!at_root) return base::Err(as_encode(at_root.error()));
    root = root_table_with_frontiers(*at_root, start);
  }
  if (!root) return base::Err(as_encode(root.error()));
  // The root table may hold a root that is deleted and empty by the end: its empty record stays.
  auto at_end = state_table_moved_locked(*end_vv, end, DeletedEmptyRoots::Kept);
  if (!at_end) return base::Err(as_encode(at_end.error()));
  // Neither table keeps a container that was cut off from every root at the root version and
  // was not created since: nothing can reach it again.
  auto root_state = read_root_table(*root);
  if (!root_state) return base::Err(as_encode(root_state.error()));
  // A root kept from the snapshot this document was loaded from is checked before it is
  // written again; the live walk runs only when it holds containers no root reaches.
  WF_TRY(ContainerKeySet keys,
         reuses_kept_root ? kept_root_keys(core_->arena(), core_->peer(), root_state->state_table, *root_vv,
                                                           core_->shallow_root_check_locked())
                          : live_container_keys(core_->arena(), core_->peer(), root_state->state_table));
  WF_TRY_VOID(add_keys_created_since(*at_end, *root_vv, keys));
  WF_TRY(Bytes kept_root, retain_keys(*root, keys));
  WF_TRY(Bytes kept_end, retain_keys(*at_end, keys));
  auto changed = table_difference(kept_end, kept_root);
  if (!changed) return base::Err(as_encode(changed.error()));
  WF_TRY(bool redacted, redact_dead_styles(kept_root, &*changed));
  (void)redacted;
  sections.shallow_root_state_bytes = std::move(kept_root);
  if (with_state || kept_op_count(*end_vv, start_vv) >= kStateSectionMinKeptOps ||
      !kept_history_stands_on_root(log, start_vv, *root_vv, *end_vv)) {
    sections.state_bytes = std::move(*changed);
  }
  WF_TRY_VOID(carry_deleted_roots(sections, core_->config().roots));
  return write_fast_snapshot_blob(sections);
}

base::Result<ImportStatus, KelmError> KelmDoc::import_shallow_snapshot_locked(BytesView body,
                                                                              const SnapshotSectionViews& sections) {
  OpLog& log = core_->oplog_locked();
  DocumentState& state = core_->doc_state_locked();
  (void)body;  // the sections are split from it already
  // The kept history stays encoded, as a whole snapshot's does: its blocks are parsed when a
  // change in them is first needed.
  if (sections.oplog_bytes.empty()) {
    return base::Err(KelmError::decode_error("decode_snapshot: the shallow root does not match the start of the history"));
  }
  auto loaded = log.load_shallow_snapshot_history(sections.oplog_bytes);
  if (!loaded) return loaded.failure();
  // The history names the root; a root table that names another, or none, is kept with it.
  const Frontiers root = log.dag().shallow_start_frontiers();
  auto kept_table = keep_root_table(sections.shallow_root_state_bytes, root);
  if (!kept_table) {
    log.reset_to_empty();
    return kept_table.failure();
  }
  KeptRootTable kept = std::move(kept_table).value();
  log.begin_scope();
  auto refuse = [&](KelmError error) -> base::Result<ImportStatus, KelmError> {
    state.clear();
    log.abandon_scope();
    log.reset_to_empty();
    return base::Err(std::move(error));
  };
  // Without a state table the state is the root's, and the kept history is replayed onto it.
  const bool replay = !sections.state_bytes && !(log.frontiers() == root);
  // The whole state comes with the snapshot: the root table, overlaid by what changed since.
  const BytesView since = sections.state_bytes ? *sections.state_bytes : BytesView();
  if (auto state_loaded = load_state_layers(state, since, kept.table); !state_loaded) {
    return refuse(state_loaded.error());
  }
  state.note_state_section_read();
  state.set_frontiers(replay ? root : log.frontiers());
  if (auto linked = link_loaded_children(state, core_->arena()); !linked) return refuse(linked.error());
  auto seed = seed_at_root(*core_, log.dag(), root, kept.table);
  if (!seed) return refuse(seed.error());
  auto set_root = [&](std::shared_ptr<ShallowRootSeed> at_root) {
    // Indexes built before now would lack what was set before the root.
    auto history = log.history_cache().lock();
    history->clear();
    if (at_root) history->set_shallow_root_state(at_root->reads);
    core_->set_shallow_root_seed_locked(std::move(at_root));
  };
  set_root(std::move(*seed));
  if (replay) {
    // Subscribers see the loaded document whole below, not the replay's steps.
    const bool recording = state.recording();
    state.set_recording(false);
    auto moved = move_state_locked(log.frontiers(), TriggerKind::Import);
    state.set_recording(recording);
    if (!moved) {
      set_root(nullptr);
      return refuse(moved.error());
    }
  }
  if (state.recording()) {
    auto event = whole_document_event(state, log.frontiers());
    if (!event) {
      set_root(nullptr);
      return refuse(event.error());
    }
    loaded_events_.push_back(std::move(*event));
  }
  core_->set_shallow_root_table_locked(std::move(kept.table));
  log.commit_scope();
  return std::move(*loaded);
}

}  // namespace kelm
