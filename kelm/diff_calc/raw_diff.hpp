// RawDiff: the difference one container's calculator computes between two versions, in the
// order and with the names its debug form prints (ListRaw, RichtextRaw, Map, Tree, MovableList,
// Counter, Unknown), and the test that decides whether it changes anything.
//
//   kelm::RawDiff d{kelm::CounterDiff{2.5}};
//   kelm::raw_diff_name(d);        // "Counter"
//   kelm::raw_diff_is_empty(d);    // false (0.0 is empty, NaN is not)
//   kelm::InternalDiff applied = kelm::to_internal_diff(std::move(d));   // what the state applies
//
// The payloads are the document state's own diff types, so that a diff reaches the state moved,
// never converted.
#pragma once

#include <string_view>
#include <variant>

#include "kelm/container_state/container_state.hpp"

namespace kelm {

struct RawDiff {
  std::variant<ListRawDiff, ChunkDelta, MapDelta, TreeDelta, MovableListInnerDelta, CounterDiff, UnknownDiff> value;
};

std::string_view raw_diff_name(const RawDiff& diff);
bool raw_diff_is_empty(const RawDiff& diff);
InternalDiff to_internal_diff(RawDiff&& diff);

}  // namespace kelm
