#include "kelm/oplog/history_cache/container_states_at_root.hpp"

#include "kelm/container/map/map_state_codec.hpp"
#include "kelm/container/movable_list/movable_list_state_codec.hpp"
#include "kelm/container/tree/tree_state_codec.hpp"

namespace kelm {

void ContainerStatesAtRoot::add_map(ContainerIdx idx, MapState state) { states_.insert_or_assign(idx, std::move(state)); }
void ContainerStatesAtRoot::add_movable_list(ContainerIdx idx, MovableListState state) {
  states_.insert_or_assign(idx, std::move(state));
}
void ContainerStatesAtRoot::add_tree(ContainerIdx idx, TreeState state) { states_.insert_or_assign(idx, std::move(state)); }
void ContainerStatesAtRoot::add_encoded(ContainerIdx idx, Bytes body) { states_.insert_or_assign(idx, std::move(body)); }

std::vector<ContainerIdx> ContainerStatesAtRoot::containers() const {
  std::vector<ContainerIdx> out;
  for (const auto& [idx, state] : states_) out.push_back(idx);
  return out;
}

namespace {

base::Result<MapState, KelmError> decode_body(const Bytes& body, const MapState*) { return decode_map_state_body(body); }
base::Result<MovableListState, KelmError> decode_body(const Bytes& body, const MovableListState*) {
  return decode_movable_list_state_body(body);
}
// The decoded tree only answers reads here, so its position generator's seed does not matter.
base::Result<TreeState, KelmError> decode_body(const Bytes& body, const TreeState*) { return decode_tree_state(body, 0); }

}  // namespace

template <class T>
base::Result<const T*, KelmError> ContainerStatesAtRoot::decoded(ContainerIdx idx) const {
  auto it = states_.find(idx);
  if (it == states_.end()) return static_cast<const T*>(nullptr);
  if (const auto* body = std::get_if<Bytes>(&it->second)) {
    WF_TRY(T state, decode_body(*body, static_cast<const T*>(nullptr)));
    it->second = std::move(state);
  }
  const T* state = std::get_if<T>(&it->second);
  if (!state) return base::Err(KelmError::decode_error("container state at the shallow root is of another kind"));
  return state;
}

base::Result<std::vector<ShallowMapEntry>, KelmError> ContainerStatesAtRoot::map_entries(ContainerIdx map) const {
  WF_TRY(const MapState* state, decoded<MapState>(map));
  std::vector<ShallowMapEntry> out;
  if (!state) return out;
  state->for_each_entry([&](const InternalString& key, const MapValue& v) {
    out.push_back(ShallowMapEntry{key, v.value, v.peer, v.lamp});
  });
  return out;
}

base::Result<std::vector<ShallowListElement>, KelmError> ContainerStatesAtRoot::movable_list_elements(
    ContainerIdx list) const {
  WF_TRY(const MovableListState* state, decoded<MovableListState>(list));
  std::vector<ShallowListElement> out;
  if (!state) return out;
  state->for_each_item([&](const MovableListItem& item) {
    if (!item.pointed_by) return;
    const MovableListElement* e = state->element(*item.pointed_by);
    if (e) out.push_back(ShallowListElement{*item.pointed_by, e->value, e->value_id, e->pos});
  });
  return out;
}

base::Result<std::vector<ShallowTreeNode>, KelmError> ContainerStatesAtRoot::tree_nodes(ContainerIdx tree) const {
  WF_TRY(const TreeState* state, decoded<TreeState>(tree));
  std::vector<ShallowTreeNode> out;
  if (!state) return out;
  for (TreeParentId top : {TreeParentId::root(), TreeParentId::deleted()}) {
    for (const TreeNodeRecord& r : state->nodes_under(top, TraversalOrder::DepthFirstByParents)) {
      std::optional<Bytes> position;
      if (r.position) position = Bytes(r.position->bytes().begin(), r.position->bytes().end());
      out.push_back(ShallowTreeNode{r.id, r.parent.to_optional(), std::move(position), r.last_move_id});
    }
  }
  return out;
}

}  // namespace kelm
