// Lookups across memory and the table by Lamport time, by container, and of timestamps.
//
// The Lamport search's backwards walk also falls back to the table when the peer's last block in
// memory is not its last stored block (later blocks only the table holds): choosing it would
// answer with a change older than one the table holds at or below the target.
//
// The largest timestamp of a version passes over an id whose change cannot be read (its block
// failed to decode, and the failure is recorded for the store's check) instead of stopping the
// program: a commit on a document loaded with one corrupt stored block would otherwise end the
// process, where the recorded failure already reports it to every export and import.
#include <algorithm>

#include "kelm/oplog/change_store/change_store.hpp"

namespace kelm {

namespace {

constexpr Counter kMaxCounter = INT32_MAX;
// A walking step stays walking while the block starts at most this far above the target.
constexpr Lamport kWalkLamportReach = 32768;
// Jumping goes on while the counter window is at least this wide, for at most kMaxJumps jumps.
constexpr std::int64_t kJumpWindow = 4097;
constexpr int kMaxJumps = 128;

Counter midpoint(Counter lo, Counter hi) { return static_cast<Counter>((std::int64_t(lo) + hi) / 2); }

}  // namespace

std::optional<ChangeRef> ChangeStore::get_change_by_lamport_lte(PeerID peer, Lamport target) const {
  Lock kv(kv_mutex_.m);
  Lock inner(inner_mutex_.m);
  BlockMap& blocks = inner_.blocks;
  Counter lo = 0, hi = kMaxCounter;
  bool jumping = false;
  int jumps = 0;
  BlockMap::iterator window_begin, window_end;
  auto set_window = [&](Counter from, Counter to) {
    if (from > to) {
      window_begin = window_end = blocks.end();
      return;
    }
    window_begin = blocks.lower_bound(ID{peer, from});
    window_end = blocks.upper_bound(ID{peer, to});
  };
  // The table may hold later blocks of the peer than memory does.
  Counter table_end = 0;
  {
    Lock vv(vv_mutex_.m);
    table_end = kv_vv_.get_or_zero(peer);
  }
  set_window(0, kMaxCounter);
  std::optional<BlockMap::iterator> chosen;
  for (;;) {
    if (jumping && ++jumps > kMaxJumps) {
      warn(kInnerKvTarget, "get_change_by_lamport_lte binary search did not converge; falling back to kv scan",
           std::nullopt, nullptr);
      break;
    }
    if (window_end == window_begin) {
      if (!jumping) break;
      lo = midpoint(lo, hi);
      if (std::int64_t(hi) - lo >= kJumpWindow) {
        set_window(0, midpoint(lo, hi));
      } else {
        set_window(lo, hi);
        jumping = false;
      }
      continue;
    }
    auto it = std::prev(window_end);
    window_end = it;
    const ChangesBlock& b = *it->second;
    if (b.lamport_start > target) {
      if (!jumping) {
        const bool near = b.lamport_start - target <= kWalkLamportReach;
        hi = b.counter_start;
        if (!near) {
          set_window(0, midpoint(lo, hi));
          jumping = true;
        }
      } else {
        hi = midpoint(lo, hi);
        set_window(0, midpoint(lo, hi));
      }
      continue;
    }
    if (!jumping) {
      // A gap after the block (or, for the peer's last block in memory, blocks after it that
      // only the table holds): the memory alone cannot answer.
      if (hi != kMaxCounter ? b.counter_end != hi : b.counter_end < table_end) {
        warn(kInnerKvTarget, "There is a hole between the last block and the current block", std::nullopt, nullptr);
        break;
      }
      chosen = it;
      break;
    }
    if (target < b.lamport_end) {
      chosen = it;
      break;
    }
    lo = midpoint(lo, hi);
    set_window(0, midpoint(lo, hi));
  }

  if (!chosen) {
    // Fallback: the last block at or below the target, in memory or in the table.
    std::optional<BlockMap::iterator> in_memory;
    for (auto it = blocks.upper_bound(ID{peer, hi}); it != blocks.begin();) {
      --it;
      if (it->first.peer != peer) break;
      if (it->second->lamport_start <= target) {
        in_memory = it;
        break;
      }
    }
    std::optional<std::pair<ID, BlockRange>> in_table;
    kv_.with([&](MemKvStore& s) {
      auto scan = s.scan(KvBound::included(id_to_key_bytes(ID{peer, 0})), KvBound::excluded(id_to_key_bytes(ID{peer, hi})));
      while (auto item = scan->next_back()) {
        if (item->key.size() != 12) continue;
        const ID key = id_from_key_bytes(item->key);
        auto range = read_block_range(item->value);
        if (!range) {
          warn(kInnerKvTarget, "failed to decode external change block range", key, &range.error());
          record_block_failure(key, range.error());
          continue;
        }
        if (range->lamport_start <= target) {
          in_table = std::make_pair(key, *range);
          break;
        }
      }
    });
    if (in_memory && (!in_table || in_table->second.counter_start <= (*in_memory)->second->counter_start)) {
      chosen = in_memory;
    } else if (in_table) {
      const ID key = in_table->first;
      auto stored = kv_locked_get(kv_, id_to_key_bytes(key));
      auto block = block_stored_under(key, stored ? std::move(*stored) : Bytes());
      if (!block) {
        warn(kInnerKvTarget, "failed to decode external change block", key, &block.error());
        record_block_failure(key, block.error());
        return std::nullopt;
      }
      if (auto parsed = ensure_block_parsed(**block, arena_or_die()); !parsed) {
        warn(kInnerKvTarget, "failed to parse external change block", key, &parsed.error());
        record_block_failure(key, parsed.error());
        return std::nullopt;
      }
      blocks[key] = std::move(*block);
      chosen = blocks.find(key);
    } else {
      return std::nullopt;
    }
  }

  BlockMap::iterator it = *chosen;
  if (auto parsed = parse_in_map(it); !parsed) {
    warn(kInnerKvTarget, "failed to parse change block", it->first, &parsed.error());
    record_block_failure(it->first, parsed.error());
    return std::nullopt;
  }
  const std::vector<Change>& changes = it->second->change_list();
  auto after = std::partition_point(changes.begin(), changes.end(), [&](const Change& c) { return c.lamport <= target; });
  if (after == changes.begin()) return std::nullopt;
  return ChangeRef{it->second, static_cast<std::size_t>(after - changes.begin()) - 1};
}

std::optional<ID> ChangeStore::id_at_lamport(PeerID peer, Lamport lamport) const {
  auto ref = get_change_by_lamport_lte(peer, lamport);
  if (!ref) return std::nullopt;
  const Change& c = ref->change();
  if (lamport < c.lamport || c.ops.empty() || std::uint64_t(lamport) >= std::uint64_t(c.lamport) + atom_len(c)) {
    return std::nullopt;
  }
  return ID{c.id.peer, c.id.counter + static_cast<Counter>(lamport - c.lamport)};
}

std::pair<bool, Counter> ChangeStore::block_skips_container(ID id, const ContainerID& container) const {
  // Only bytes that were verified, or that need no verification, are trusted to list every
  // container their ops touch.
  auto skip_of = [&](const ChangesBlock& block) {
    if (block.content() != BlockContent::Bytes || (inner_.unchecked_blocks && !block.bytes->checked())) return false;
    auto ids = block_bytes_container_ids(*block.bytes);
    return ids && std::find(ids->begin(), ids->end(), container) == ids->end();
  };
  {
    Lock inner(inner_mutex_.m);
    if (inner_.cleared) return {false, 0};
    if (auto it = mem_block_of(id); it != inner_.blocks.end()) return {skip_of(*it->second), it->second->counter_end};
  }
  Lock kv(kv_mutex_.m);
  Lock inner(inner_mutex_.m);
  if (inner_.cleared) return {false, 0};
  if (auto it = mem_block_of(id); it != inner_.blocks.end()) return {skip_of(*it->second), it->second->counter_end};
  auto stored = stored_block_before(id);
  if (!stored) return {false, 0};
  auto block = block_stored_under(stored->first, std::move(stored->second));
  if (!block) return {false, 0};
  if (id.counter < (*block)->counter_start || id.counter >= (*block)->counter_end) return {false, 0};
  const bool skip = skip_of(**block);
  const Counter end = (*block)->counter_end;
  inner_.blocks[stored->first] = std::move(*block);
  return {skip, end};
}

std::int64_t ChangeStore::max_timestamp_of_frontiers(const Frontiers& frontiers) const {
  std::int64_t out = 0;
  for (const ID& id : frontiers.heads()) {
    if (auto found = lamport_and_timestamp_of(id)) {
      out = std::max(out, found->timestamp);
    } else if (auto ref = get_change(id)) {
      out = std::max(out, ref->change().timestamp);
    }
  }
  return out;
}

}  // namespace kelm
