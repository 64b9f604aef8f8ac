// Exports of the change store: the blocks of ID spans as a fast-updates body, the transfer of
// spans into another store's table, and the trimmed store after a start version.
//
// An export never reports success for data it did not write: a recorded block failure, a block
// that fails to parse or verify, and history the store does not hold are errors, never an empty
// or shortened body.
#include <algorithm>
#include <map>

#include "kelm/oplog/change_store/change_store.hpp"

namespace kelm {

namespace {

KelmError missing(ID id) {
  return KelmError::not_found_error("the change store does not hold " + to_string(id));
}

// [start, end) of a span in either direction, raised to at least 0.
std::pair<Counter, Counter> normalised(const IdSpan& span) {
  Counter start = span.counter.start, end = span.counter.end;
  // A span whose start lies above its end runs backwards: it includes start and excludes end. {5,
  // 2} means 5, 4, 3 and becomes [3, 6). The additions saturate, so a bound at the largest counter
  // cannot wrap.
  if (start > end) {
    Counter s = saturating_counter_add(end, 1);
    end = saturating_counter_add(start, 1);
    start = s;
  }
  return {std::max<Counter>(start, 0), std::max<Counter>(end, 0)};
}

}  // namespace

// Walks the peer's blocks in counter order. Blocks wholly inside the range go to the sink as
// stored, and blocks cut by an edge are sliced and packed again. The sink may already have
// received blocks when an error is found, so on failure the caller must discard what it collected.
base::Result<void, KelmError> ChangeStore::export_range(PeerID peer, Counter start, Counter end,
                                                        const ContainerTable& table, const BlockSink& sink) const {
  if (start >= end) return {};
  WF_TRY(auto blocks, blocks_in_span(peer, start, end));
  const bool unchecked = unchecked_blocks();
  std::vector<Change> pending;
  std::uint64_t pending_size = 0;
  // Encodes the waiting pieces as one block, keyed by its first change. It does nothing when none
  // wait, so it can be called before each whole block and once more at the end.
  auto pack = [&]() -> base::Result<void, KelmError> {
    if (pending.empty()) return {};
    WF_TRY(auto block, encode_change_block(pending, table, false));
    sink(pending.front().id, pending.back().ctr_end(), block.bytes);
    pending.clear();
    pending_size = 0;
    return {};
  };
  // The first counter not yet accounted for. For [10, 50) over blocks [0, 20) and [20, 40) it
  // moves from 10 to 20 to 40, and the check after the loop reports 40 as missing.
  Counter covered = start;
  for (const auto& shared : blocks) {
    const ChangesBlock& b = *shared;
    if (b.counter_end <= start || b.counter_start >= end) continue;
    const ID key{b.peer, b.counter_start};
    if (b.counter_start > covered) return base::Err(missing(ID{peer, covered}));
    if (b.counter_start >= start && b.counter_end <= end) {
      // Waiting pieces have lower counters than this block, so they must reach the sink first.
      WF_TRY_VOID(pack());
      if (b.bytes) {
        // These bytes are passed on without being parsed, so this is where damage in a block not
        // yet checked would be noticed.
        if (unchecked && !b.bytes->checked()) {
          if (auto verified = verify_block_bytes(*b.bytes, arena_or_die()); !verified) {
            warn(kChangeStoreTarget, "failed to verify change block", key, &verified.error());
            return base::Err(fail_block(key, verified.error()));
          }
        }
        sink(key, b.counter_end, b.bytes->bytes());
      } else {
        // A block without bytes holds only parsed changes. The encoding goes to the sink and is
        // not kept in the block.
        WF_TRY(auto block, encode_change_block(b.change_list(), table, false));
        sink(key, b.counter_end, block.bytes);
      }
    } else {
      // A cut block: its changes are sliced to the range and packed again.
      std::vector<Change> parsed;
      if (!b.parsed()) {
        auto decoded = parse_block_bytes(*b.bytes, arena_or_die());
        if (!decoded) {
          warn(kChangeStoreTarget, "failed to parse change block", key, &decoded.error());
          return base::Err(fail_block(key, decoded.error()));
        }
        parsed = std::move(*decoded);
      }
      // `parsed` is declared outside the branch above because this reference may point to it
      // throughout the loop.
      const std::vector<Change>& changes = b.parsed() ? b.change_list() : parsed;
      auto first = first_change_ending_after(changes, start);
      for (auto c = first; c != changes.end() && c->ctr_start() < end; ++c) {
        const std::uint32_t len = atom_len(*c);
        // Offsets within the change, not counters. For a change [10, 20) and a range [13, 18) they
        // are 3 and 8; a range that reaches past either side clamps to 0 or to len. The
        // subtraction is done in 64 bits so that it cannot overflow.
        const auto from = static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t(start) - c->ctr_start(), 0, len));
        const auto to = static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t(end) - c->ctr_start(), 0, len));
        if (from >= to) continue;
        Change piece = from == 0 && to == len ? *c : change_slice(*c, from, to);
        const std::uint64_t estimate = change_estimated_storage_size(piece);
        // Pieces of neighbouring cut blocks may share a block: [5, 15) over [0, 10) and [10, 20)
        // can give one block starting at 5. The limit is tested on estimates before adding, so a
        // single piece above it still gets a block of its own.
        if (!pending.empty() && pending_size + estimate > kChangeBlockSizeLimit) WF_TRY_VOID(pack());
        pending_size += estimate;
        pending.push_back(std::move(piece));
      }
    }
    covered = std::max(covered, std::min(b.counter_end, end));
  }
  WF_TRY_VOID(pack());
  // Catches a missing tail, and also a range for which no block was found at all, where `covered`
  // is still `start`.
  if (covered < end) return base::Err(missing(ID{peer, covered}));
  return {};
}

// Writes each block as its length in ULEB128 followed by its bytes. A block failure recorded
// earlier refuses the export even if it concerns none of these spans.
base::Result<Bytes, KelmError> ChangeStore::export_blocks(const std::vector<IdSpan>& spans,
                                                          const ContainerTable& table) const {
  WF_TRY_VOID(check_block_failure());
  Bytes out;
  const BlockSink append_block = [&out](ID, Counter, const Bytes& bytes) {
    // Most exports are a peer's last transaction, one block: sized for it at once.
    if (out.empty()) out.reserve(uleb128_len(bytes.size()) + bytes.size());
    write_uleb128(out, bytes.size());
    append(out, bytes);
  };
  // One span (a transaction's update) is its own only pass.
  if (spans.size() == 1) {
    auto [start, end] = normalised(spans.front());
    WF_TRY_VOID(export_range(spans.front().peer, start, end, table, append_block));
    return out;
  }
  // Ranges by peer, sorted and merged where they touch or overlap; peers in a fixed order.
  std::map<PeerID, std::vector<std::pair<Counter, Counter>>> by_peer;
  for (const IdSpan& span : spans) {
    auto range = normalised(span);
    if (range.first < range.second) by_peer[span.peer].push_back(range);
  }
  std::vector<std::vector<std::pair<PeerID, std::pair<Counter, Counter>>>> passes;
  for (auto& [peer, ranges] : by_peer) {
    // The merge below compares only with the last merged range, so it depends on this order.
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<Counter, Counter>> merged;
    for (const auto& r : ranges) {
      // [0, 5) and [5, 8) become [0, 8). The max keeps a contained range from shortening the
      // result: [0, 9) with [2, 4) stays [0, 9).
      if (!merged.empty() && r.first <= merged.back().second) merged.back().second = std::max(merged.back().second, r.second);
      else merged.push_back(r);
    }
    // Pass i takes the i-th range of each peer that has one. With peer 1 at [0, 5) and [8, 9) and
    // peer 2 at [3, 4), the output order is 1:[0, 5), 2:[3, 4), 1:[8, 9).
    for (std::size_t i = 0; i < merged.size(); ++i) {
      if (passes.size() <= i) passes.emplace_back();
      passes[i].emplace_back(peer, merged[i]);
    }
  }
  for (const auto& pass : passes) {
    for (const auto& [peer, range] : pass) WF_TRY_VOID(export_range(peer, range.first, range.second, table, append_block));
  }
  return out;
}

base::Result<void, KelmError> ChangeStore::transfer_span_to(ChangeStore& target, PeerID peer, Counter start,
                                                            Counter end, const ContainerTable& table) const {
  // Blocks go straight into the target's table, past its in-memory blocks, and its table version
  // follows each block's end. The locks are taken in the order flush_to_kv uses, table before
  // version.
  return export_range(peer, start, end, table, [&target](ID key, Counter block_end, const Bytes& bytes) {
    Lock kv(target.kv_mutex_.m);
    Lock vv(target.vv_mutex_.m);
    kv_locked_set(target.kv_, id_to_key_bytes(key), bytes);
    target.kv_vv_.insert(key.peer, block_end);
  });
}

base::Result<Bytes, KelmError> ChangeStore::export_from(const VersionVector& start_vv, const Frontiers& start_frontiers,
                                                        const VersionVector& latest_vv,
                                                        const Frontiers& latest_frontiers,
                                                        const ContainerTable& table) const {
  DiagnosticSpan span(kChangeStoreTarget, "export_from", DiagnosticLevel::Info, [&] {
    return DiagnosticFields{{"start_vv", debug_string(start_vv)},
                            {"start_frontiers", debug_string(start_frontiers)},
                            {"latest_vv", debug_string(latest_vv)},
                            {"latest_frontiers", debug_string(latest_frontiers)}};
  });
  WF_TRY_VOID(check_block_failure());
  // A temporary store with no in-memory blocks: the transfers fill its table, and the flush below
  // only adds the version and frontiers. On an error it is dropped with whatever it received.
  ChangeStore target;
  for (const auto& [peer, end] : latest_vv.sorted_entries()) {
    if (end < 1) continue;
    const Counter start = std::max<Counter>(start_vv.get_or_zero(peer), 0);
    if (start < end) WF_TRY_VOID(transfer_span_to(target, peer, start, end, table));
  }
  kv_locked_set(target.kv_, as_bytes_view(kStartVersionKey), start_vv.encode());
  kv_locked_set(target.kv_, as_bytes_view(kStartFrontiersKey), start_frontiers.encode());
  // Must be set before the flush. With an empty start version flush_to_kv panics unless the
  // table's version equals latest_vv, and a peer whose ops all lie before the start has no block
  // in this table.
  target.inner_.start_vv = start_vv;
  target.inner_.start_frontiers = start_frontiers;
  WF_TRY_VOID(target.flush_to_kv(latest_vv, latest_frontiers, table));
  return kv_locked_export(target.kv_);
}

}  // namespace kelm
