// Reading changes back: finding the block that holds an ID in memory or in the table, loading
// stored blocks into memory, and the walks over spans and over every change.
#include <algorithm>

#include "kelm/core/panic.hpp"
#include "kelm/oplog/change_store/change_store.hpp"

namespace kelm {

namespace {

KvBound key_bound(const KeyBound& b) {
  switch (b.kind) {
    case KeyBound::Kind::Included: return KvBound::included(id_to_key_bytes(b.id));
    case KeyBound::Kind::Excluded: return KvBound::excluded(id_to_key_bytes(b.id));
    case KeyBound::Kind::Unbounded: break;
  }
  return KvBound::unbounded();
}

// The change of a parsed block holding counter, as an index.
std::optional<std::size_t> change_index_of(const ChangesBlock& block, Counter counter) {
  // The block must already be parsed, since its change list is read directly. With changes
  // covering 0 to 5 and 8 to 10 (ends exclusive), counter 6 finds the second one, which starts at
  // 8, so the counter lies in a gap and has no index.
  const std::vector<Change>& changes = block.change_list();
  auto c = first_change_ending_after(changes, counter);
  if (c == changes.end() || c->ctr_start() > counter) return std::nullopt;
  return static_cast<std::size_t>(c - changes.begin());
}

}  // namespace

// Searches memory alone; callers hold inner_mutex_. The map is ordered by peer, then starting
// counter, so the candidate is the entry just before the first key above id. With blocks starting
// at 0 and 10, counter 15 steps back to the one at 10.
ChangeStore::BlockMap::iterator ChangeStore::mem_block_of(ID id) const {
  auto it = inner_.blocks.upper_bound(id);
  if (it == inner_.blocks.begin()) return inner_.blocks.end();
  --it;
  // The entry before may belong to another peer or end before id, and counter_end is exclusive.
  // Both cases count as not found.
  if (it->second->peer != id.peer || it->second->counter_end <= id.counter) return inner_.blocks.end();
  return it;
}

// Tells whether blocks in memory cover the span without a gap. For 5 to 25 over blocks 0-10, 10-20
// and 20-30, the covered end moves from 5 to 10, 20 and 30, then passes 25. A block starting
// beyond the covered end means a hole.
bool ChangeStore::mem_blocks_cover(PeerID peer, Counter start, Counter end) const {
  Counter at = start;
  for (auto it = mem_block_of(ID{peer, start}); it != inner_.blocks.end() && it->first.peer == peer; ++it) {
    if (it->second->counter_start > at) return false;
    at = std::max(at, it->second->counter_end);
    if (at >= end) return true;
  }
  return false;
}

// Callers hold inner_mutex_. The iterator stays valid because the mapped pointer is swapped, not
// the entry.
base::Result<void, KelmError> ChangeStore::parse_in_map(BlockMap::iterator it) const {
  if (it->second->parsed()) return {};
  // Readers may hold the block: parse into a copy and put the copy in its place.
  auto parsed = std::make_shared<ChangesBlock>(*it->second);
  // A failure returns here, before the swap, so the map keeps the unparsed block.
  WF_TRY_VOID(ensure_block_parsed(*parsed, arena_or_die()));
  it->second = std::move(parsed);
  return {};
}

// Finds the stored block with the greatest key at or below id for the same peer. It does not check
// that the block reaches id, so callers that need that compare counter_end themselves.
std::optional<std::pair<ID, Bytes>> ChangeStore::stored_block_before(ID id) const {
  const Bytes key = id_to_key_bytes(id);
  // No block of the peer can start below counter 0, so an exact lookup replaces the backwards
  // scan. An empty value counts as no block.
  if (id.counter == 0) {
    auto value = kv_locked_get(kv_, key);
    if (!value || value->empty()) return std::nullopt;
    return std::make_pair(id, std::move(*value));
  }
  return kv_.with([&](MemKvStore& s) -> std::optional<std::pair<ID, Bytes>> {
    auto it = s.scan(KvBound::unbounded(), KvBound::included(key));
    while (auto item = it->next_back()) {
      if (item->key.size() != 12) continue;
      const ID found = id_from_key_bytes(item->key);
      // The scan has no lower bound and can run into the keys of another peer. Keys sort by peer
      // first, so meeting one means this peer has nothing at or below id.
      if (found.peer != id.peer) return std::nullopt;
      return std::make_pair(found, std::move(item->value));
    }
    return std::nullopt;
  });
}

// Has three outcomes: a parsed block, a null pointer when no block holds id, or an error paired
// with the ID of the block that could not be read. Callers must test the result and then the
// pointer.
base::Result<std::shared_ptr<const ChangesBlock>, std::pair<ID, KelmError>> ChangeStore::find_block_of_id(ID id) const {
  using Found = std::shared_ptr<const ChangesBlock>;
  auto from_memory = [&](BlockMap::iterator it) -> base::Result<Found, std::pair<ID, KelmError>> {
    if (auto parsed = parse_in_map(it); !parsed) return base::Err(std::make_pair(it->first, parsed.error()));
    return Found(it->second);
  };
  {
    // This first look takes the inner lock alone and releases it before the table is needed. The
    // slow path takes kv_mutex_ before inner_mutex_; asking for kv_mutex_ while still holding the
    // inner lock would reverse that order and risk a deadlock.
    Lock inner(inner_mutex_.m);
    if (inner_.cleared) return Found();
    if (auto it = mem_block_of(id); it != inner_.blocks.end()) return from_memory(it);
  }
  Lock kv(kv_mutex_.m);
  Lock inner(inner_mutex_.m);
  if (inner_.cleared) return Found();
  // Another thread may have loaded the block meanwhile.
  if (auto it = mem_block_of(id); it != inner_.blocks.end()) return from_memory(it);
  auto stored = stored_block_before(id);
  if (!stored) return Found();
  auto block = block_stored_under(stored->first, std::move(stored->second));
  if (!block) return base::Err(std::make_pair(stored->first, block.error()));
  // The nearest earlier block may stop short of id, as when it covers 0 to 10 and id is 12. It is
  // then neither parsed nor put in memory.
  if ((*block)->counter_end <= id.counter) return Found();
  // The block is not in the map yet, so no reader shares it and it can be parsed in place. It is
  // inserted afterwards, which keeps a block that fails to parse out of memory.
  if (auto parsed = ensure_block_parsed(**block, arena_or_die()); !parsed) {
    return base::Err(std::make_pair(stored->first, parsed.error()));
  }
  inner_.blocks[stored->first] = *block;
  return Found(*block);
}

// Follows the same two-stage search as find_block_of_id but leaves the block in the form it is
// held in, sparing the cost of parsing.
std::shared_ptr<const ChangesBlock> ChangeStore::held_block_of(ID id) const {
  {
    Lock inner(inner_mutex_.m);
    if (inner_.cleared) return nullptr;
    if (auto it = mem_block_of(id); it != inner_.blocks.end()) return it->second;
  }
  Lock kv(kv_mutex_.m);
  Lock inner(inner_mutex_.m);
  if (inner_.cleared) return nullptr;
  if (auto it = mem_block_of(id); it != inner_.blocks.end()) return it->second;
  auto stored = stored_block_before(id);
  if (!stored) return nullptr;
  auto block = block_stored_under(stored->first, std::move(stored->second));
  // A block that fails to decode and one that ends before id both give null, so the caller cannot
  // tell them apart from the result.
  if (!block || (*block)->counter_end <= id.counter) return nullptr;
  inner_.blocks[stored->first] = *block;
  return *block;
}

// Null has two meanings here: no block was found, or the block is already parsed.
std::shared_ptr<const ChangesBlock> ChangeStore::unparsed_block_of(ID id) const {
  auto block = held_block_of(id);
  return block && !block->parsed() ? block : nullptr;
}

base::Result<std::vector<DagNode>, KelmError> ChangeStore::block_nodes_containing(ID id) const {
  std::shared_ptr<const ChangesBlock> block = held_block_of(id);
  if (!block) {
    // A null block may stand for unreadable history, so a failure already recorded in the store is
    // returned before an empty list is given as the answer.
    WF_TRY_VOID(check_block_failure());
    return std::vector<DagNode>{};
  }
  std::vector<DagNode> nodes;
  for (DagNode& node : block_dag_nodes(*block)) push_merged(nodes, std::move(node));
  return nodes;
}

// Turns a read error into a logged and recorded failure. The caller sees the same empty result as
// for an absent change and must consult the recorded failure to distinguish them.
std::optional<ChangeRef> ChangeStore::get_change(ID id) const {
  auto found = find_block_of_id(id);
  if (!found) {
    const auto& [block, error] = found.error();
    warn(kInnerKvTarget, "failed to parse change block", block, &error);
    record_block_failure(block, error);
    return std::nullopt;
  }
  if (!*found) return std::nullopt;
  auto index = change_index_of(**found, id.counter);
  if (!index) return std::nullopt;
  // The index stays valid while the reference is held, because parse_in_map replaces a block in
  // the map instead of altering the one handed out.
  return ChangeRef{*found, *index};
}

base::Result<void, KelmError> ChangeStore::load_block_before_id(PeerID peer, Counter counter) const {
  Lock kv(kv_mutex_.m);
  Lock inner(inner_mutex_.m);
  auto stored = stored_block_before(ID{peer, counter});
  // A block in memory under the same key is kept, not overwritten by the stored copy.
  if (!stored || inner_.blocks.count(stored->first)) return {};
  auto block = block_stored_under(stored->first, std::move(stored->second));
  if (!block) {
    warn(kInnerKvTarget, "failed to decode external change block", stored->first, &block.error(), "next_back_id");
    return base::Err(fail_block(stored->first, block.error()));
  }
  inner_.blocks.emplace(stored->first, std::move(*block));
  return {};
}

// Brings stored blocks into memory without parsing their changes. With strict set, the first
// unreadable block ends the load with an error; otherwise it is logged and skipped, and the load
// goes on.
base::Result<void, KelmError> ChangeStore::load_blocks_in_range(KeyBound lower, KeyBound upper, bool strict) const {
  // A range of recent history is mostly held in memory already: the table is not scanned then.
  if (lower.kind == KeyBound::Kind::Included && upper.kind == KeyBound::Kind::Excluded && lower.id.peer == upper.id.peer) {
    Lock inner(inner_mutex_.m);
    if (mem_blocks_cover(lower.id.peer, lower.id.counter, upper.id.counter)) return {};
  }
  bool first_key_seen = false;
  std::optional<ID> first_id;
  if (lower.kind == KeyBound::Kind::Included) first_id = lower.id;
  if (lower.kind == KeyBound::Kind::Excluded) {
    // An excluded lower bound of 7 makes 8 the first counter of the range. The test for INT32_MAX
    // keeps the addition from overflowing.
    first_id = ID{lower.id.peer, lower.id.counter == INT32_MAX ? INT32_MAX : lower.id.counter + 1};
  }
  {
    // Both locks end with this scope, because load_block_before_id below takes them again.
    Lock kv(kv_mutex_.m);
    Lock inner(inner_mutex_.m);
    std::optional<KelmError> refused = kv_.with([&](MemKvStore& s) -> std::optional<KelmError> {
      auto it = s.scan(key_bound(lower), key_bound(upper));
      while (auto item = it->next()) {
        if (item->key.size() != 12) continue;
        const ID key = id_from_key_bytes(item->key);
        // Noted before the check for blocks in memory, so a first block that is already loaded
        // still counts as seen.
        if (first_id && key == *first_id) first_key_seen = true;
        if (inner_.blocks.count(key)) continue;
        auto block = block_stored_under(key, std::move(item->value));
        if (!block) {
          warn(kInnerKvTarget, "failed to decode external change block", key, &block.error(), "id");
          KelmError recorded = fail_block(key, block.error());
          if (strict) return recorded;
          continue;
        }
        inner_.blocks.emplace(key, std::move(*block));
      }
      return std::nullopt;
    });
    if (refused) return base::Err(std::move(*refused));
  }
  // The range begins inside an earlier block: load that one too.
  if (first_id && !first_key_seen) {
    // With blocks keyed 10 and 20 and a range from 15, the scan meets only 20, though counters 15
    // to 19 may lie in the block at 10. An unbounded lower end has no first ID and skips this
    // step.
    auto before = load_block_before_id(first_id->peer, first_id->counter);
    if (!before && strict) return before;
  }
  return {};
}

// Yields index ranges into parsed blocks, in counter order. The changes are not trimmed: the first
// and last may extend beyond the span, so callers cut them where exact limits matter.
base::Result<std::vector<BlockChangeRange>, KelmError> ChangeStore::iter_changes_in_span(PeerID peer, Counter start,
                                                                                        Counter end,
                                                                                        bool strict) const {
  std::vector<BlockChangeRange> out;
  if (start == end) return out;
  // An empty span returns above, but a reversed one stops the program, so callers must order the
  // limits first.
  if (start > end) panic("assertion failed: id_span.counter.start < id_span.counter.end");
  auto loaded = load_blocks_in_range(KeyBound::included(ID{peer, start}), KeyBound::excluded(ID{peer, end}), strict);
  if (!loaded && strict) return base::Err(loaded.error());
  Lock inner(inner_mutex_.m);
  auto it = inner_.blocks.upper_bound(ID{peer, start});
  // Steps back to the block that may contain start; the loop drops it again if it ends too early.
  if (it != inner_.blocks.begin() && std::prev(it)->first.peer == peer) --it;
  for (; it != inner_.blocks.end() && it->first < ID{peer, end}; ++it) {
    if (it->first.peer != peer || it->second->counter_end <= start) continue;
    if (auto parsed = parse_in_map(it); !parsed) {
      warn(kChangeStoreTarget, "failed to parse change block", it->first, &parsed.error());
      KelmError recorded = fail_block(it->first, parsed.error());
      if (strict) return base::Err(std::move(recorded));
      continue;
    }
    // The copied pointer keeps the block alive for the caller after the lock is released.
    const std::shared_ptr<const ChangesBlock> block = it->second;
    const std::vector<Change>& changes = block->change_list();
    if (start <= block->counter_start && end >= block->counter_end) {
      out.push_back({block, 0, changes.size()});
      continue;
    }
    auto first = first_change_ending_after(changes, start);
    // With changes 0-5, 5-9 and 9-12 and a span of 6 to 9, first is index 1 and last is index 2,
    // so the range holds just the middle change. A span lying in a gap gives first equal to last
    // and adds nothing.
    auto last = std::partition_point(changes.begin(), changes.end(), [&](const Change& c) { return c.ctr_start() < end; });
    if (first < last) {
      out.push_back({block, static_cast<std::size_t>(first - changes.begin()),
                     static_cast<std::size_t>(last - changes.begin())});
    }
  }
  return out;
}

// Copies the changes out, trimmed to the span. A reversed span returns empty here and so does not
// reach the panic in iter_changes_in_span.
std::vector<Change> ChangeStore::changes_in_span(PeerID peer, Counter start, Counter end) const {
  std::vector<Change> out;
  if (start >= end) return out;
  auto ranges = iter_changes_in_span(peer, start, end, false);
  if (!ranges) return out;
  Counter at = start;
  for (const BlockChangeRange& range : *ranges) {
    for (std::size_t i = range.first; i < range.end; ++i) {
      const Change& ch = range.block->change_list()[i];
      // Only a run without gaps: the caller sees where the stored history stops.
      if (ch.ctr_start() > at) return out;
      // Offsets are relative to the change. For a change 5-9 and a span of 6 to 8, from is 1 and
      // to is 3, which keeps counters 6 and 7, and the next change is expected at 8.
      auto from = static_cast<std::uint32_t>(at - ch.ctr_start());
      auto to = static_cast<std::uint32_t>(std::min(end, ch.ctr_end()) - ch.ctr_start());
      out.push_back(from == 0 && to == atom_len(ch) ? ch : change_slice(ch, from, to));
      at = ch.ctr_start() + static_cast<Counter>(to);
    }
  }
  return out;
}

void ChangeStore::for_each_change(const std::function<void(const Change&)>& f) const {
  (void)load_blocks_in_range(KeyBound::unbounded(), KeyBound::unbounded(), false);
  // These pointers keep the blocks alive while the visitor runs, even if the store replaces its
  // own entries meanwhile.
  std::vector<std::shared_ptr<const ChangesBlock>> parsed;
  {
    Lock inner(inner_mutex_.m);
    for (auto it = inner_.blocks.begin(); it != inner_.blocks.end(); ++it) {
      if (auto ok = parse_in_map(it); !ok) {
        warn(kChangeStoreTarget, "failed to parse change block", it->first, &ok.error());
        record_block_failure(it->first, ok.error());
        continue;
      }
      parsed.push_back(it->second);
    }
    // Reached after the parsing pass over the loaded blocks. With no failure recorded, the flag is
    // dropped, and block_skips_container then accepts block bytes without looking at their own
    // checked mark.
    if (failure_.check()) inner_.unchecked_blocks = false;
  }
  // The visitor runs without the lock, so that it may look up the store itself.
  for (const auto& block : parsed) {
    for (const Change& c : block->change_list()) f(c);
  }
}

base::Result<std::vector<std::shared_ptr<const ChangesBlock>>, KelmError> ChangeStore::blocks_in_span(
    PeerID peer, Counter start, Counter end) const {
  Counter load_start = start, load_end = end;
  if (start >= end) {
    // A reversed span is turned round for loading. A start of 10 and an end of 4 load from 5 up to
    // 11 exclusive, which is counters 5 to 10. The addition saturates so that it cannot overflow
    // at the top of the range.
    load_start = saturating_counter_add(end, 1);
    load_end = saturating_counter_add(load_start, std::int64_t(start) - end);
  }
  if (load_start < load_end) {
    WF_TRY_VOID(load_blocks_in_range(KeyBound::included(ID{peer, load_start}), KeyBound::excluded(ID{peer, load_end}),
                                     true));
  }
  Lock inner(inner_mutex_.m);
  Counter s = start;
  auto before = inner_.blocks.upper_bound(ID{peer, load_start});
  // Moves the beginning back to the key of the block that may contain the first counter, since a
  // lower bound on the counter itself would pass over a block starting earlier.
  if (before != inner_.blocks.begin() && std::prev(before)->first.peer == peer) s = std::prev(before)->first.counter;
  std::vector<std::shared_ptr<const ChangesBlock>> out;
  for (auto it = inner_.blocks.lower_bound(ID{peer, s}); it != inner_.blocks.end() && it->first <= ID{peer, end}; ++it) {
    // Blocks are handed out as held, so they may still be unparsed.
    out.push_back(it->second);
  }
  return out;
}

// Loads the table into memory first, so the cost grows with the stored history. Blocks that fail
// to decode are not counted.
std::size_t ChangeStore::block_count() const {
  (void)load_blocks_in_range(KeyBound::unbounded(), KeyBound::unbounded(), false);
  Lock inner(inner_mutex_.m);
  return inner_.blocks.size();
}

// Unlike blocks(), this loads nothing and reports what memory holds at the moment, with the form
// of each block.
std::vector<std::pair<ID, BlockContent>> ChangeStore::memory_blocks() const {
  Lock inner(inner_mutex_.m);
  std::vector<std::pair<ID, BlockContent>> out;
  for (const auto& [key, block] : inner_.blocks) out.emplace_back(key, block->content());
  return out;
}

std::vector<std::shared_ptr<const ChangesBlock>> ChangeStore::blocks() const {
  (void)load_blocks_in_range(KeyBound::unbounded(), KeyBound::unbounded(), false);
  Lock inner(inner_mutex_.m);
  std::vector<std::shared_ptr<const ChangesBlock>> out;
  for (const auto& [key, block] : inner_.blocks) out.push_back(block);
  return out;
}

}  // namespace kelm
