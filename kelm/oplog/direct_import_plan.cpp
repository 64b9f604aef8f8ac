// The test whether an imported batch may build its root maps directly (see direct_import_plan.hpp).
//
// A delete in a root map whose name no root can carry passes the test without adding the name to
// the plan: the import registers the plan's names as roots, and registering such a name stops
// the program. (The batch check refuses such names before this test runs; the rule keeps the
// test safe on its own.)
#include "kelm/oplog/direct_import_plan.hpp"

#include <vector>

#include "kelm/core/mergeable_child.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm {
namespace {

// Whether the op writes a plain value into a plain root map; adds the map's name when it does.
bool plain_root_map_write(const ContainerTable& arena, const Op& op, std::set<InternalString>& names) {
  std::optional<ContainerID> id = arena.id_of(op.container);
  if (!id || !id->is_root() || id->container_type() != ContainerType::map() ||
      id->name().view().starts_with(kMergeableNamePrefix)) {
    return false;
  }
  const auto* map = std::get_if<MapOp>(&op.content);
  if (!map) return false;
  const MapSet& set = *map->op;
  if (!set.value) {
    // A delete needs no more tests.
    if (is_valid_root_name(id->name().view())) names.insert(id->name());
    return true;
  }
  if (set.value->is_container()) return false;
  const ContainerID checked = new_root(id->name().view(), ContainerType::map());  // stops on an invalid name
  if (mergeable_marker_kind(checked, set.key.view(), *set.value)) return false;
  names.insert(checked.name());
  return true;
}

}  // namespace

std::optional<DirectImportPlan> plan_direct_import(const OpLog& log, std::span<const Change> batch) {
  if (batch.empty() || !log.dag().shallow_start_vv().empty()) return std::nullopt;
  const std::shared_ptr<ContainerTable>& arena = log.store().arena();
  if (!arena) return std::nullopt;
  DirectImportPlan plan;
  for (const Change& c : batch) {
    if (log.vv().get_or_zero(c.id.peer) != 0) return std::nullopt;  // a peer the document knows
    auto [next, first] = plan.peer_ends.try_emplace(c.id.peer, 0);
    (void)first;
    if (c.id.counter != next->second) return std::nullopt;
    std::int64_t end = next->second;
    for (const Op& op : c.ops) {
      if (!plain_root_map_write(*arena, op, plan.root_maps)) return std::nullopt;
      end += atom_len(op);
    }
    if (end > std::int64_t(INT32_MAX)) return std::nullopt;
    next->second = static_cast<Counter>(end);
  }
  for (const Change& c : batch) {
    for (ID dep : c.deps.heads()) {
      auto in_batch = plan.peer_ends.find(dep.peer);
      if (in_batch == plan.peer_ends.end() || in_batch->second <= dep.counter) return std::nullopt;
    }
  }
  const std::vector<InternalString> names(plan.root_maps.begin(), plan.root_maps.end());
  if (log.store().root_names_any_exist(names)) return std::nullopt;
  return plan;
}

}  // namespace kelm
