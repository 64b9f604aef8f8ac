/*
 * Compares two accounts of who holds a container: the parent encoded in its record and the holder
 * a walk from the roots finds. The first pass queues the roots and tables the records of normal
 * containers inside root_vv; the second drains the queue and fails at the first mismatch. Table
 * entries the walk never met are handed back as their record bytes.
 */
#include "kelm/doc_state/shallow_root_check.hpp"

#include <unordered_map>
#include <unordered_set>

#include "kelm/core/panic.hpp"
#include "kelm/doc_state/document_state.hpp"
#include "kelm/doc_state/live_containers.hpp"
#include "kelm/state_frame/container_frame.hpp"

namespace kelm {
namespace {

struct Examined {
  // Empty when the header names no parent; such a container then fails the comparison with
  // whichever holder names it.
  std::optional<ContainerID> encoded_parent;
  Bytes record;
};

std::string root_debug_of(const std::optional<ContainerID>& id) {
  return id ? "Some(" + debug_string(*id) + ")" : "None";
}

}  // namespace

base::Result<std::vector<Bytes>, KelmError> check_shallow_root_table(DocumentState& state, const VersionVector& root_vv) {
  const SharedArena& arena = state.arena();
  std::vector<ContainerID> queue;
  std::unordered_map<ContainerID, Examined> examined;
  std::unordered_set<ContainerID> named_as_parent;
  // The children of an unknown kind cannot be read from its value: its children's records name it.
  std::unordered_map<ContainerID, std::vector<ContainerID>> under_unknown;
  for (ContainerIdx idx : state.container_indexes()) {
    std::optional<ContainerID> id = arena.idx_to_id(idx);
    if (!id) panic("InternalError: the container is not registered");
    if (id->is_root()) {
      queue.push_back(*id);
      continue;
    }
    // The vector's entry is an exclusive end: with 5 for a peer, counters 0 to 4 are examined and
    // 5 is skipped. A peer it lacks reads as 0, so its containers are skipped.
    if (id->counter() >= root_vv.get_or_zero(id->peer())) continue;
    Bytes record = state.record_bytes(idx);
    WF_TRY(ContainerFrameHeader header, read_container_frame_header(record));
    if (header.parent) {
      named_as_parent.insert(*header.parent);
      if (header.parent->container_type().is_unknown()) under_unknown[*header.parent].push_back(*id);
    }
    // The parent is moved out here, so the lookups above must copy it first.
    examined.emplace(*id, Examined{std::move(header.parent), std::move(record)});
  }
  std::unordered_set<ContainerID> reached;
  while (!queue.empty()) {
    const ContainerID holder = std::move(queue.back());
    queue.pop_back();
    std::vector<ContainerID> children;
    if (holder.container_type().is_unknown()) {
      if (auto listed = under_unknown.find(holder); listed != under_unknown.end()) children = listed->second;
    } else if (std::optional<ContainerIdx> idx = arena.id_to_idx(holder); idx && state.has_container(*idx)) {
      WF_TRY_VOID(for_each_child_container(state, *idx, [&](const ContainerID& child) { children.push_back(child); }));
    }
    for (const ContainerID& child : children) {
      auto found = examined.find(child);
      // Children outside the table, such as those created after root_vv, are neither checked nor
      // followed.
      if (found == examined.end()) continue;
      if (found->second.encoded_parent != holder) {
        return base::Err(KelmError::decode_error("container " + debug_string(child) + " is referenced by " +
                                                 debug_string(holder) + ", but its snapshot state encodes parent " +
                                                 root_debug_of(found->second.encoded_parent)));
      }
      // The insert lets a container be queued once at most, so even a loop of references ends. One
      // that no examined record names as parent is reached but not expanded.
      if (reached.insert(child).second && named_as_parent.count(child)) queue.push_back(child);
    }
  }
  std::vector<Bytes> unreached;
  for (auto& [id, entry] : examined) {
    if (!reached.count(id)) unreached.push_back(std::move(entry.record));
  }
  return unreached;
}

}  // namespace kelm
