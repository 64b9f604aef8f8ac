#include "kelm/doc_state/deep_value_cache.hpp"

#include <utility>

namespace kelm {

void DeepValueCache::put(ContainerIdx idx, bool with_ids, KelmValue value) {
  Entry& entry = entries_[idx.to_u32()];
  (with_ids ? entry.with_ids : entry.plain) = std::move(value);
}

void DeepValueCache::drop_up(ContainerIdx idx, const SharedArena& arena) {
  if (entries_.empty()) return;
  // Every step takes an entry out, so the climb ends even on links that loop.
  for (std::optional<ContainerIdx> at = idx; at;) {
    auto it = entries_.find(at->to_u32());
    if (it == entries_.end()) return;
    entries_.erase(it);
    at = arena.known_parent(*at);
  }
}

void DeepValueCache::check_links(const SharedArena& arena) {
  const std::uint64_t relinks = arena.relinks();
  if (relinks == relinks_seen_) return;
  clear();
  relinks_seen_ = relinks;
}

}  // namespace kelm
