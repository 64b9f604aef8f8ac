/*
 * Tells raw diffs apart by the alternative their variant holds, to name them, test them for
 * emptiness or hand their payload on.
 */
#include "kelm/diff_calc/raw_diff.hpp"

#include "kelm/diff_calc/sequence_diffs.hpp"

namespace kelm {

std::string_view raw_diff_name(const RawDiff& diff) {
  // Indexed by the variant's alternative, so the order must match its declaration: CounterDiff is
  // index 5, "Counter".
  static constexpr std::string_view kNames[] = {"ListRaw", "RichtextRaw", "Map", "Tree", "MovableList", "Counter",
                                                "Unknown"};
  return kNames[diff.value.index()];
}

bool raw_diff_is_empty(const RawDiff& diff) {
  return std::visit(
      [](const auto& d) {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, CounterDiff>) {
          return d.delta == 0.0;  // a NaN is a change
        } else if constexpr (std::is_same_v<T, UnknownDiff>) {
          return true;
        } else if constexpr (std::is_same_v<T, MapDelta> || std::is_same_v<T, TreeDelta>) {
          return d.empty();
        } else {
          // A movable list with no position change but a touched element is not empty.
          return changes_nothing(d);
        }
      },
      diff.value);
}

InternalDiff to_internal_diff(RawDiff&& diff) {
  return std::visit([](auto&& d) { return InternalDiff(std::move(d)); }, std::move(diff.value));
}

}  // namespace kelm
