/*
 * Builds container values on demand from the states held per container index. read_value takes the
 * state lock once and passes to the *_locked functions, which take no lock themselves and call
 * each other recursively to resolve children. A state is made the first time its index is asked
 * for, so reading can add entries to states_.
 */
#include "kelm/handler/handler_doc.hpp"

#include "kelm/core/panic.hpp"

namespace kelm {

std::shared_ptr<HandlerDoc> HandlerDoc::create(PeerID peer) {
  // The constructor is private, which std::make_shared could not reach.
  return std::shared_ptr<HandlerDoc>(new HandlerDoc(peer));
}

ContainerIdx HandlerDoc::register_root(std::string_view name, ContainerType type) {
  return register_container(ContainerID::root(name, type));
}

ContainerIdx HandlerDoc::register_container(const ContainerID& id, std::optional<ContainerIdx> parent) {
  // A known id keeps its registration; parent counts only for a new one.
  if (auto known = arena_.id_to_idx(id)) return *known;
  if (parent) return arena_.register_with_parent(id, *parent);
  return arena_.register_container(id);
}

ContainerState& HandlerDoc::state_locked(ContainerIdx idx) {
  auto it = states_.find(idx);
  if (it != states_.end()) return it->second;
  // References into an unordered_map survive later insertions, so a caller may keep one while
  // other states are made.
  return states_.emplace(idx, empty_container_state(idx.container_type(), peer_)).first->second;
}

KelmValue HandlerDoc::read_value(ContainerIdx idx, bool deep) {
  std::lock_guard lock(state_lock_);
  return deep ? deep_value_locked(idx) : value_locked(idx);
}

KelmValue HandlerDoc::value_locked(ContainerIdx idx) {
  return std::visit(
      [](auto& state) -> KelmValue {
        using S = std::decay_t<decltype(state)>;
        if constexpr (std::is_same_v<S, RichtextState>) {
          return KelmValue::string(state.to_string());
        } else if constexpr (std::is_same_v<S, MapState>) {
          return state.to_value();
        } else if constexpr (std::is_same_v<S, CounterState>) {
          return KelmValue(state.value);
        } else if constexpr (std::is_same_v<S, UnknownState>) {
          return KelmValue::null();
        } else {
          return state.get_value();
        }
      },
      state_locked(idx));
}

KelmValue HandlerDoc::deep_of(const KelmValue& value) {
  if (!value.is_container()) return value;
  const ContainerID& child = value.as_container();
  return deep_value_locked(register_container(child));
}

KelmValue HandlerDoc::deep_value_locked(ContainerIdx idx) {
  if (idx.container_type().kind() == ContainerKind::Tree) {
    // Every "meta" names the node's metadata map, which hangs below the tree.
    const TreeState& tree = std::get<TreeState>(state_locked(idx));
    // The callback may add metadata states while tree is still in use; map insertion leaves that
    // reference valid.
    return tree.get_value([&](TreeID node) {
      return deep_value_locked(register_container(ContainerID::normal(node.id(), ContainerType::map()), idx));
    });
  }
  KelmValue shallow = value_locked(idx);
  switch (idx.container_type().kind()) {
    case ContainerKind::Map: {
      KelmMap out;
      // A child container with no state yet resolves to the value of an empty one.
      for (const auto& [key, v] : shallow.as_map()) out.emplace(key, deep_of(v));
      return KelmValue::map(std::move(out));
    }
    case ContainerKind::List:
    case ContainerKind::MovableList: {
      KelmList out;
      for (const KelmValue& v : shallow.as_list()) out.push_back(deep_of(v));
      return KelmValue::list(std::move(out));
    }
    default: return shallow;
  }
}

}  // namespace kelm
