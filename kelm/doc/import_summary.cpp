#include "kelm/doc/import_summary.hpp"

#include <algorithm>
#include <map>

#include "kelm/core/mergeable_child.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/doc_state/document_state.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm {

namespace {

// A root name no peer can create: not a valid name and not a mergeable child's.
bool names_no_root(const ContainerID& id) {
  return id.is_root() && !is_valid_root_name(id.name().view()) && !is_mergeable_child_id(id);
}

// Whether the state built from nothing gets this container right: a plain root map (the
// state's copy is checked later) or a container one of the batch's new peers created.
bool new_to_the_state(const ContainerID& id, const std::map<PeerID, Counter>& batch_peers,
                      std::set<InternalString>& root_maps) {
  if (id.is_normal()) return batch_peers.count(id.id().peer) != 0;
  if (id.container_type() != ContainerType::map() || !is_valid_root_name(id.name().view())) return false;
  root_maps.insert(id.name());
  return true;
}

}  // namespace

base::Result<std::optional<ImportSummary>, KelmError> validate_import_container_names(const OpLog& log,
                                                                                      std::span<const Change> batch) {
  const std::shared_ptr<ContainerTable>& arena = log.store().arena();
  bool kept = !batch.empty() && arena && log.dag().shallow_start_vv().empty();
  std::map<PeerID, Counter> ends;
  ImportSummary summary;
  // Runs of ops on one container are the rule: each run's container is looked up once.
  std::optional<ContainerIdx> last;
  std::optional<ContainerID> id;
  for (const Change& c : batch) {
    if (kept) {
      auto [end, first] = ends.try_emplace(c.id.peer, 0);
      (void)first;
      kept = log.vv().get_or_zero(c.id.peer) == 0 && c.id.counter == end->second;
      end->second = c.ctr_end();
    }
    for (const Op& op : c.ops) {
      if (last != op.container) {
        last = op.container;
        id = arena ? arena->id_of(op.container) : std::nullopt;
        if (id && names_no_root(*id)) return base::Err(KelmError::invalid_root_container_name());
      }
      bool bad_value = false;
      for_each_op_container(op.content, [&](const ContainerID& child) { bad_value = bad_value || names_no_root(child); });
      if (bad_value) return base::Err(KelmError::invalid_root_container_name());
      kept = kept && id;
    }
  }
  if (!kept) return std::optional<ImportSummary>();
  // Every op's container and every dep must lie inside the batch for the empty version to be
  // the right start.
  for (const Change& c : batch) {
    for (ID dep : c.deps.heads()) {
      auto in_batch = ends.find(dep.peer);
      if (in_batch == ends.end() || in_batch->second <= dep.counter) return std::optional<ImportSummary>();
    }
    for (const Op& op : c.ops) {
      if (!new_to_the_state(*arena->id_of(op.container), ends, summary.root_map_names)) {
        return std::optional<ImportSummary>();
      }
    }
  }
  for (const auto& [peer, end] : ends) summary.vv.insert(peer, end);
  return std::optional<ImportSummary>(std::move(summary));
}

std::optional<ImportSummary> check_root_containers_absent(std::optional<ImportSummary> summary,
                                                          const DocumentState& state) {
  if (!summary) return std::nullopt;
  for (const InternalString& name : summary->root_map_names) {
    if (!is_valid_root_name(name.view())) {
      panic("Invalid root container name, it should not be empty or contain '/' or '\\0'");
    }
    std::optional<ContainerIdx> idx = state.arena().id_to_idx(ContainerID::root(name.view(), ContainerType::map()));
    if (idx && state.has_container(*idx)) return std::nullopt;
  }
  return summary;
}

std::optional<ImportSummary> check_import_vv_matches(std::optional<ImportSummary> summary, const OpLog& log,
                                                     const VersionVector& old_vv) {
  if (!summary) return std::nullopt;
  const VersionVector& now = log.vv();
  if (!summary->vv.empty()) {
    if (now.empty()) return std::nullopt;
    for (const auto& [peer, counter] : summary->vv) {
      if (now.get(peer) != std::optional<Counter>(counter)) return std::nullopt;
    }
  }
  for (const auto& [peer, counter] : now) {
    if (counter != std::max(old_vv.get_or_zero(peer), summary->vv.get_or_zero(peer))) return std::nullopt;
  }
  return summary;
}

}  // namespace kelm
