/*
 * Folds two successive differences of one container into a single one. compose_diff checks the
 * kinds, then visits the older diff and folds the newer into it in place: list and text through
 * delta_rope_compose, maps through compose_resolved_map_delta, tree items and counters directly.
 * Both map functions ask written_later, so a key written twice is settled alike in either form.
 */
#include "kelm/event/diff.hpp"

#include "kelm/delta/delta_compose.hpp"

namespace kelm {

const char* diff_kind_name(DiffKind kind) {
  switch (kind) {
    case DiffKind::List: return "List";
    case DiffKind::Text: return "Text";
    case DiffKind::Map: return "Map";
    case DiffKind::Tree: return "Tree";
    case DiffKind::Counter: return "Counter";
    case DiffKind::Unknown: break;
  }
  return "Unknown";
}

namespace {
// The join of two writes of one key: the later by Lamport time, then by peer; a tie keeps the
// first.
bool written_later(IdLp second, IdLp first) { return second > first; }
}  // namespace

void compose_resolved_map_delta(ResolvedMapDelta& first, const ResolvedMapDelta& second) {
  for (const auto& [key, entry] : second) {
    auto [it, inserted] = first.try_emplace(key, entry);
    // try_emplace leaves an existing entry alone, so only a key present on both sides needs the
    // write comparison.
    if (!inserted && written_later(entry.idlp, it->second.idlp)) it->second = entry;
  }
}

void compose_map_delta(MapDelta& first, const MapDelta& second) {
  for (const auto& [key, entry] : second) {
    if (!entry) continue;
    auto [it, inserted] = first.try_emplace(key, entry);
    // The null test must come first, since idlp() is read through the older entry.
    if (!inserted && (!it->second || written_later(entry->idlp(), it->second->idlp()))) it->second = entry;
  }
}

base::Result<Diff, Diff> compose_diff(Diff first, Diff second) {
  if (first.kind() != second.kind() || first.kind() == DiffKind::Unknown) return base::Err(std::move(first));
  std::visit(
      [&](auto& a) {
        using T = std::decay_t<decltype(a)>;
        // The kind is the variant's index and both kinds are equal here, so this get cannot throw.
        auto& b = std::get<T>(second.v_);
        if constexpr (std::is_same_v<T, ListDelta> || std::is_same_v<T, TextDelta>) {
          delta_rope_compose(a, b);
        } else if constexpr (std::is_same_v<T, ResolvedMapDelta>) {
          compose_resolved_map_delta(a, b);
        } else if constexpr (std::is_same_v<T, TreeDiff>) {
          a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
        } else if constexpr (std::is_same_v<T, double>) {
          a += b;
        }
      },
      first.v_);
  return first;
}

}  // namespace kelm
