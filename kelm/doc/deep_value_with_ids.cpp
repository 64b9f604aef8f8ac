#include "kelm/doc/deep_value_with_ids.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "kelm/json/value_json.hpp"

namespace kelm {
namespace {

bool is_map_or_list(ContainerType type) { return type == ContainerType::map() || type == ContainerType::list(); }

// The map and list roots the state holds, but the hidden ones, by name (a name given to roots
// of two kinds: map first).
std::vector<ContainerID> walked_roots(const DocCore& core, const DocumentState& state,
                                      const std::set<std::string>& hidden_roots) {
  std::vector<ContainerID> roots;
  for (ContainerIdx idx : core.arena().root_containers()) {
    std::optional<ContainerID> id = core.id_of(idx);
    if (id && is_map_or_list(id->container_type()) && state.has_container(idx) && !hidden_roots.count(id->name().str()))
      roots.push_back(*id);
  }
  std::sort(roots.begin(), roots.end(), [](const ContainerID& a, const ContainerID& b) {
    if (a.name().str() != b.name().str()) return a.name().str() < b.name().str();
    return a.container_type() == ContainerType::map() && b.container_type() != ContainerType::map();
  });
  return roots;
}

}  // namespace

// Walked with an explicit stack: a peer may have nested containers deeply.
std::string deep_value_with_ids_json(const KelmDoc& doc, const std::set<std::string>& hidden_roots) {
  // The walk reads the store directly under one hold of its lock: through a handler per
  // container, a 2,000-cue show took several times as long as the store's own deep read.
  struct Frame {
    KelmValue shallow;
    ContainerIdx idx;
    std::vector<const KelmMap::value_type*> entries;  // maps, by key
    std::size_t next = 0;
    bool is_map = false;
  };
  const DocCoreRef& core = doc.core();
  std::lock_guard lock(core->state_lock());
  DocumentState& state = core->doc_state_locked();
  const SharedArena& arena = core->arena();
  const std::vector<ContainerID> roots = walked_roots(*core, state, hidden_roots);
  std::string out = "{";
  std::vector<Frame> stack;
  auto open = [&](const ContainerID& id, ContainerIdx idx) {
    Frame frame;
    frame.idx = idx;
    frame.is_map = id.container_type() == ContainerType::map();
    auto value = state.get_value(idx);
    if (value && (frame.is_map ? value->is_map() : value->is_list())) frame.shallow = std::move(*value);
    out += frame.is_map ? "[\"m\"," : "[\"l\",";
    append_json_string(out, to_string(id));
    out += frame.is_map ? ",{" : ",[";
    if (frame.is_map && frame.shallow.is_map()) {
      frame.entries.reserve(frame.shallow.as_map().size());
      for (const auto& entry : frame.shallow.as_map()) frame.entries.push_back(&entry);
      sort_by_key(frame.entries);
    }
    stack.push_back(std::move(frame));
  };
  for (std::size_t r = 0; r < roots.size(); ++r) {
    const ContainerID& id = roots[r];
    if (r > 0) out += ",";
    append_json_string(out, id.name().str());
    out += ":";
    open(id, arena.register_container(id));
    while (!stack.empty()) {
      Frame& top = stack.back();
      const std::size_t count = top.is_map ? top.entries.size() : top.shallow.is_list() ? top.shallow.as_list().size() : 0;
      if (top.next == count) {
        out += top.is_map ? "}]" : "]]";
        stack.pop_back();
        continue;
      }
      const std::size_t at = top.next++;
      if (at > 0) out += ",";
      const KelmValue& child = top.is_map ? top.entries[at]->second : top.shallow.as_list()[at];
      if (top.is_map) {
        append_json_string(out, top.entries[at]->first);
        out += ":";
      }
      if (child.is_container() && is_map_or_list(child.as_container().container_type())) {
        const ContainerID child_id = child.as_container();
        open(child_id, arena.register_with_parent(child_id, top.idx));  // invalidates top
      } else if (child.is_container()) {
        out += "null";  // text, tree and counter children are not part of the show layout
      } else if (child.is_list() || child.is_map()) {
        out += "[\"v\",";
        append_json_text(out, child, BinaryJsonForm::ByteArray, MapKeyOrder::Sorted);
        out += "]";
      } else {
        append_json_text(out, child);
      }
    }
  }
  out += "}";
  return out;
}

}  // namespace kelm
