// The deep values of containers as last read, kept until something below them changes: a show
// re-read after one cue changed walks only the path down to that cue, and the other cues' values
// are handed out again at the cost of a handle copy.
//
//   kelm::DeepValueCache cache;
//   cache.check_links(arena);                      // before a read uses it
//   if (const kelm::KelmValue* v = cache.find(idx, /*with_ids=*/false)) ...
//   cache.put(idx, false, value);
//   cache.drop_up(changed, arena);                 // whenever a container's state changes
//
// A container's value is kept only when every child it was read with has it as its parent in the
// arena, and every such child's value was kept too: then dropping a changed container's value and
// its parents' values up the arena's links reaches every kept value that holds it, and the climb
// can stop at the first container with nothing kept. A moved or forgotten link breaks that, so
// the whole cache goes when the arena reports one (`check_links`). Plain values and values with
// ids are kept apart, each without the outer {"cid", "value"} wrapper.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "kelm/arena/container_idx.hpp"
#include "kelm/arena/shared_arena.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

class DeepValueCache {
 public:
  const KelmValue* find(ContainerIdx idx, bool with_ids) const {
    auto it = entries_.find(idx.to_u32());
    if (it == entries_.end()) return nullptr;
    const std::optional<KelmValue>& value = with_ids ? it->second.with_ids : it->second.plain;
    return value ? &*value : nullptr;
  }
  void put(ContainerIdx idx, bool with_ids, KelmValue value);
  // The container's own state changed (or it came or went): its value and every kept value
  // above it go.
  void drop_up(ContainerIdx idx, const SharedArena& arena);
  // Empties the cache when the arena's links changed since it last looked.
  void check_links(const SharedArena& arena);
  void clear() { std::unordered_map<std::uint32_t, Entry>().swap(entries_); }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::optional<KelmValue> plain;
    std::optional<KelmValue> with_ids;
  };
  std::unordered_map<std::uint32_t, Entry> entries_;
  std::uint64_t relinks_seen_ = 0;
};

}  // namespace kelm
