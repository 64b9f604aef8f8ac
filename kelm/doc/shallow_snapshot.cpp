// Snapshots whose history starts at a shallow root, and loading them: the op log keeps the ops
// from the root on, the root table holds every container at the root, and the state table the
// records that changed since.

#include <algorithm>

#include "kelm/change_block/container_table.hpp"
#include "kelm/diff_calc/document_diff.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/loaded_state.hpp"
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
  for (const ID& id : start.ids()) root_vv.insert(id.peer, id.counter);
  return root_vv;
}

bool trims_anything(const VersionVector& start_vv) {
  return std::any_of(start_vv.begin(), start_vv.end(), [](const auto& entry) { return entry.second > 0; });
}

// The containers at the root of a trimmed history, for its diffs and its history cache.
base::Result<std::shared_ptr<ShallowRootSeed>, KelmError> seed_at_root(const DocCore& core, const ChangeDag& dag,
                                                                       const ShallowRootTable& root) {
  auto seed = std::make_shared<ShallowRootSeed>();
  seed->frontiers = root.frontiers;
  std::optional<VersionVector> vv = dag.frontiers_to_vv(root.frontiers);
  if (!vv) return base::Err(KelmError::frontiers_not_found(root.frontiers.ids().front()));
  seed->vv = std::move(*vv);
  seed->states = std::make_unique<DocumentState>(core.arena(), core.peer());
  WF_TRY_VOID(load_state_section(*seed->states, root.state_table));
  seed->states->set_frontiers(root.frontiers);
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

// The state at `version` of a trimmed history: its root, moved there.
base::Result<Bytes, KelmError> trimmed_state_table_at(const DocCore& core, const OpLog& log, const ShallowRootSeed& seed,
                                                      const VersionVector& vv, const Frontiers& version) {
  WF_TRY(ShallowRootTable root, read_root_table(*core.shallow_root_table_locked()));
  DocumentState at(core.arena(), core.peer());
  WF_TRY_VOID(load_state_section(at, root.state_table));
  at.set_frontiers(seed.frontiers);
  WF_TRY(DocumentDiff diff, calc_document_diff(log, seed.vv, seed.frontiers, vv, version, &seed));
  WF_TRY_VOID(at.apply_diff(std::move(diff)));
  at.set_frontiers(version);
  return encode_state_section(at);
}

}  // namespace

base::Result<Bytes, KelmError> KelmDoc::state_table_at_locked(const VersionVector& vv, const Frontiers& version) const {
  const OpLog& log = core_->oplog_locked();
  DocumentState& own = core_->doc_state_locked();
  if (own.frontiers() == version) return encode_state_section(own);
  if (const auto& seed = core_->shallow_root_seed_locked()) return trimmed_state_table_at(*core_, log, *seed, vv, version);
  DocumentState at(core_->arena(), core_->peer());
  WF_TRY(DocumentDiff diff, calc_document_diff(log, {}, {}, vv, version));
  WF_TRY_VOID(at.apply_diff(std::move(diff)));
  at.set_frontiers(version);
  return encode_state_section(at);
}

base::Result<Bytes, KelmEncodeError> KelmDoc::shallow_blob_locked(const Frontiers& requested, const Frontiers& end,
                                                                  const char* name) const {
  const OpLog& log = core_->oplog_locked();
  const ChangeDag& dag = log.dag();
  auto as_encode = [](const KelmError& e) { return encode_error_from_engine_error(e); };
  const bool trimmed = !dag.shallow_start_vv().empty();
  std::optional<VersionVector> end_vv = dag.frontiers_to_vv(end);
  if (!end_vv || dag.is_before_shallow_start(end)) return base::Err(unreachable_frontiers(name, end));

  // A trimmed history is exported from its own root: the state at a later one cannot be computed.
  Frontiers start = dag.shallow_start_frontiers();
  if (!trimmed) {
    auto derived = shallow_start_frontiers(log.store(), dag, requested);
    if (!derived) return base::Err(as_encode(derived.error()));
    start = std::move(*derived);
    // A start moved past the end (onto a style's end op) gives way to the end's own heads.
    const std::vector<ID> start_ids = start.ids();
    if (!std::all_of(start_ids.begin(), start_ids.end(), [&](ID id) { return end_vv->includes_id(id); })) {
      auto heads = dag.vv_to_frontiers(*end_vv);
      if (!heads) return base::Err(as_encode(heads.error()));
      start = std::move(*heads);
    }
  }
  std::optional<VersionVector> root_vv = dag.frontiers_to_vv(start);
  if (!root_vv) return base::Err(unreachable_frontiers(name, start));
  const VersionVector start_vv = start_version_of(*root_vv, start);
  // A history that does not narrow to one op at the start, or that nothing would be cut from,
  // is kept whole.
  if (start.len() != 1 || !trims_anything(start_vv)) return snapshot_blob_locked(end);

  FastSnapshotSections sections;
  SharedArenaTable table(core_->arena());
  auto oplog = log.store().export_from(start_vv, start, *end_vv, end, table);
  if (!oplog) return base::Err(as_encode(oplog.error()));
  sections.oplog_bytes = std::move(*oplog);

  base::Result<Bytes, KelmError> root = base::Err(KelmError::unknown(""));
  if (trimmed && core_->shallow_root_table_locked()) {
    root = *core_->shallow_root_table_locked();
  } else {
    auto at_root = state_table_at_locked(*root_vv, start);
    if (!at_root) return base::Err(as_encode(at_root.error()));
    root = root_table_with_frontiers(*at_root, start);
  }
  if (!root) return base::Err(as_encode(root.error()));
  auto at_end = state_table_at_locked(*end_vv, end);
  if (!at_end) return base::Err(as_encode(at_end.error()));
  // Neither table keeps a container that was cut off from every root at the root version and
  // was not created since: nothing can reach it again.
  auto root_state = read_root_table(*root);
  if (!root_state) return base::Err(as_encode(root_state.error()));
  WF_TRY(ContainerKeySet keys, live_container_keys(core_->arena(), core_->peer(), root_state->state_table));
  WF_TRY_VOID(add_keys_created_since(*at_end, *root_vv, keys));
  WF_TRY(Bytes kept_root, retain_keys(*root, keys));
  WF_TRY(Bytes kept_end, retain_keys(*at_end, keys));
  auto changed = table_difference(kept_end, kept_root);
  if (!changed) return base::Err(as_encode(changed.error()));
  sections.shallow_root_state_bytes = std::move(kept_root);
  sections.state_bytes = std::move(*changed);
  return write_fast_snapshot_blob(sections);
}

base::Result<ImportStatus, KelmError> KelmDoc::import_shallow_snapshot_locked(BytesView body,
                                                                              const SnapshotSectionViews& sections) {
  OpLog& log = core_->oplog_locked();
  DocumentState& state = core_->doc_state_locked();
  SharedArenaTable table(core_->arena());
  WF_TRY(ShallowRootTable root, read_root_table(sections.shallow_root_state_bytes));
  WF_TRY(DecodedOplog decoded, decode_oplog_with_start(body, log.store(), table));
  if (!decoded.start_version || !(decoded.start_version->second == root.frontiers)) {
    return base::Err(KelmError::decode_error("decode_snapshot: the shallow root does not match the start of the history"));
  }
  // The whole state comes with the snapshot: the root table, overlaid by what changed since.
  Bytes whole = root.state_table;
  if (sections.state_bytes) {
    WF_TRY(whole, overlay_tables(whole, *sections.state_bytes));
  }
  log.begin_scope();
  auto loaded = log.load_trimmed_history(decoded.start_version->first, root.frontiers, std::move(decoded.changes));
  auto refuse = [&](KelmError error) -> base::Result<ImportStatus, KelmError> {
    state.clear();
    log.abandon_scope();
    return base::Err(std::move(error));
  };
  if (!loaded) return refuse(loaded.error());
  // Without a state table the kept history would have to be replayed onto the root.
  if (!sections.state_bytes && !(log.frontiers() == root.frontiers)) {
    return refuse(KelmError::not_implemented("a shallow snapshot without its state, whose history goes on after its root"));
  }
  if (auto state_loaded = load_state_section(state, whole); !state_loaded) return refuse(state_loaded.error());
  state.set_frontiers(log.frontiers());
  if (auto linked = link_loaded_children(state, core_->arena()); !linked) return refuse(linked.error());
  if (state.recording()) {
    auto event = whole_document_event(state, log.frontiers());
    if (!event) return refuse(event.error());
    loaded_events_.push_back(std::move(*event));
  }
  auto seed = seed_at_root(*core_, log.dag(), root);
  if (!seed) return refuse(seed.error());
  {
    // Indexes built before now would lack what was set before the root.
    auto history = log.history_cache().lock();
    history->clear();
    history->set_shallow_root_state((*seed)->reads);
  }
  core_->set_shallow_root_seed_locked(std::move(*seed));
  core_->set_shallow_root_table_locked(Bytes(sections.shallow_root_state_bytes.begin(),
                                             sections.shallow_root_state_bytes.end()));
  log.commit_scope();
  return std::move(*loaded);
}

}  // namespace kelm
