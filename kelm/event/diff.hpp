// The public difference of one container, as events and undo items hold it, and the table of
// them that one commit or one batch produces.
//
//   kelm::Diff d = kelm::Diff::counter(2.5);
//   auto both = kelm::compose_diff(std::move(d), kelm::Diff::counter(-1));  // Counter(1.5)
//   kelm::DiffTable table;
//   table.emplace(kelm::ContainerID::root("cues", kelm::ContainerType::map()), std::move(*both));
#pragma once

#include <cstdint>
#include <unordered_map>
#include <variant>

#include "base/result.hpp"
#include "kelm/container/list/list_diff.hpp"
#include "kelm/container/map/map_state.hpp"
#include "kelm/container/tree/tree_diff.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/delta/text_meta.hpp"

namespace kelm {

// In this order; the numbers are the kinds' tags.
enum class DiffKind : std::uint8_t { List = 0, Text = 1, Map = 2, Tree = 3, Counter = 4, Unknown = 5 };

class Diff {
 public:
  // A list delta's inserted items are plain values; a child container is a Container value.
  static Diff list(ListDelta delta) { return Diff(Variant(std::in_place_index<0>, std::move(delta))); }
  static Diff text(TextDelta delta) { return Diff(Variant(std::in_place_index<1>, std::move(delta))); }
  static Diff map(ResolvedMapDelta delta) { return Diff(Variant(std::in_place_index<2>, std::move(delta))); }
  static Diff tree(TreeDiff items) { return Diff(Variant(std::in_place_index<3>, std::move(items))); }
  static Diff counter(double amount) { return Diff(Variant(std::in_place_index<4>, amount)); }
  static Diff unknown() { return Diff(Variant(std::in_place_index<5>, Unknown{})); }

  DiffKind kind() const { return static_cast<DiffKind>(v_.index()); }
  const ListDelta* as_list() const { return std::get_if<0>(&v_); }
  const TextDelta* as_text() const { return std::get_if<1>(&v_); }
  const ResolvedMapDelta* as_map() const { return std::get_if<2>(&v_); }
  const TreeDiff* as_tree() const { return std::get_if<3>(&v_); }
  const double* as_counter() const { return std::get_if<4>(&v_); }

 private:
  struct Unknown {};
  using Variant = std::variant<ListDelta, TextDelta, ResolvedMapDelta, TreeDiff, double, Unknown>;
  explicit Diff(Variant v) : v_(std::move(v)) {}

  friend base::Result<Diff, Diff> compose_diff(Diff first, Diff second);
  Variant v_;
};

// "List", "Text", "Map", "Tree", "Counter" or "Unknown".
const char* diff_kind_name(DiffKind kind);

// The diff of applying `second` after `first`, for two diffs of one container: deltas compose,
// map entries keep the later write by (Lamport, peer), tree items append, counters add. Unknown
// diffs and diffs of different kinds do not compose; the failure hands back `first` unchanged.
base::Result<Diff, Diff> compose_diff(Diff first, Diff second);

// `second`'s entries over `first`'s, where they were written later by (Lamport, peer).
void compose_resolved_map_delta(ResolvedMapDelta& first, const ResolvedMapDelta& second);
// The same on the internal form: an entry of `second` that says the key has no entry at its
// version is skipped, and such an entry of `first` always gives way to `second`'s.
void compose_map_delta(MapDelta& first, const MapDelta& second);

// The per-container differences of one commit or batch.
using DiffTable = std::unordered_map<ContainerID, Diff>;

}  // namespace kelm
