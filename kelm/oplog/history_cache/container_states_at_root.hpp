// ContainerStatesAtRoot: the shallow-root state made of real container states — maps, lists,
// movable lists, texts and trees, each given decoded or as its stored state body, decoded on
// first read.
//
//   auto root = std::make_shared<kelm::ContainerStatesAtRoot>();
//   root->add_map(map_idx, map_state);
//   root->add_encoded(list_idx, body_bytes);   // a corrupt body fails the read that needs it
//   history_cache.set_shallow_root_state(root);
#pragma once

#include <map>
#include <memory>
#include <variant>

#include "kelm/container/list/list_state.hpp"
#include "kelm/container/map/map_state.hpp"
#include "kelm/container/movable_list/movable_list_state.hpp"
#include "kelm/container/richtext/state/richtext_state.hpp"
#include "kelm/container/tree/tree_state.hpp"
#include "kelm/oplog/history_cache/shallow_root_state.hpp"

namespace kelm {

class ContainerStatesAtRoot : public ShallowRootState {
 public:
  void add_map(ContainerIdx idx, MapState state);
  void add_movable_list(ContainerIdx idx, MovableListState state);
  void add_tree(ContainerIdx idx, TreeState state);
  // A stored state body of the container's kind.
  void add_encoded(ContainerIdx idx, Bytes body);

  std::vector<ContainerIdx> containers() const override;
  base::Result<std::vector<ShallowMapEntry>, KelmError> map_entries(ContainerIdx map) const override;
  base::Result<std::vector<ShallowListElement>, KelmError> movable_list_elements(ContainerIdx list) const override;
  base::Result<std::vector<ShallowTreeNode>, KelmError> tree_nodes(ContainerIdx tree) const override;
  base::Result<std::vector<ShallowListItem>, KelmError> list_items_in_span(ContainerIdx list,
                                                                          ShallowSpan span) const override;
  base::Result<std::vector<RichtextElement>, KelmError> text_chunks_in_span(ContainerIdx text,
                                                                            ShallowSpan span) const override;
  base::Result<std::vector<RichtextElement>, KelmError> text_chunks(ContainerIdx text) const override;
  base::Result<std::optional<std::pair<SharedStyleOp, std::uint64_t>>, KelmError> style_start(
      ContainerIdx text, ID anchor) const override;

 private:
  using State = std::variant<Bytes, MapState, MovableListState, TreeState, ListState, RichtextState>;
  // The container's decoded state; null when this state does not hold it.
  template <class T>
  base::Result<const T*, KelmError> decoded(ContainerIdx idx) const;

  mutable std::map<ContainerIdx, State> states_;
};

}  // namespace kelm
