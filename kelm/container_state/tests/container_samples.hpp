// One small non-empty state of every container kind, shared by the record and wrapper tests.
#pragma once

#include <string>
#include <vector>

#include "kelm/container/richtext/state/tests/richtext_test_support.hpp"
#include "kelm/container_state/container_state.hpp"

namespace kelm::test {

// One small non-empty state of every kind, with the value that should read back.
struct Sample {
  const char* name;
  ContainerType type;
  ContainerState state;
};

inline std::vector<Sample> samples() {
  std::vector<Sample> out;
  ListState list;
  list.insert(0, KelmValue(std::int64_t{4}), IdFull{2, 0, 0});
  list.insert(1, KelmValue::string("cue"), IdFull{2, 1, 1});
  out.push_back({"list", ContainerType::list(), std::move(list)});
  MovableListState moving;
  moving.apply_local_insert(0, {KelmValue(true), KelmValue(std::int64_t{9})}, IdFull{3, 0, 0});
  out.push_back({"movable list", ContainerType::movable_list(), std::move(moving)});
  MapState map;
  map.apply_local_set("standby", KelmValue(std::int64_t{1}), IdLp{4, 0});
  out.push_back({"map", ContainerType::map(), std::move(map)});
  RichtextState text;
  text.apply_local_op(IdFull{5, 0, 0}, insert_text("Go 1", 0));
  out.push_back({"text", ContainerType::text(), std::move(text)});
  TreeState tree(6);
  (void)tree.move_node(TreeID{6, 0}, TreeParentId::root(), IdFull{6, 0, 0},
                       FractionalIndex::from_bytes({0x80}), true);
  out.push_back({"tree", ContainerType::tree(), std::move(tree)});
  out.push_back({"counter", ContainerType::counter(), CounterState{-3.25}});
  out.push_back({"unknown", ContainerType::from_code(11), UnknownState{}});
  return out;
}

// The value each kind shows, to compare a state with its decoded copy.
inline std::string shown(const ContainerState& state) {
  return std::visit(
      [](const auto& s) -> std::string {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, MapState>) {
          return debug_string(s.to_value());
        } else if constexpr (std::is_same_v<S, RichtextState>) {
          return s.to_string();
        } else if constexpr (std::is_same_v<S, CounterState>) {
          return std::to_string(s.value);
        } else if constexpr (std::is_same_v<S, UnknownState>) {
          return "unknown";
        } else {
          return debug_string(s.get_value());
        }
      },
      state);
}

}  // namespace kelm::test
