// Walks over stored history that need the causal graph: the dependency frontiers of the changes
// between two versions, the start of a shallow export, and whether a version lies in trimmed
// history.
#include <algorithm>

#include "kelm/oplog/change_store/change_store_queries.hpp"

#include "kelm/core/panic.hpp"

namespace kelm {

// Lists the id and dependencies of each change that meets [start, end). A change cut by `start` is
// listed under its own first counter, which is then below `start`. Blocks that are not parsed
// answer from their header, without decoding their ops.
base::Result<std::vector<std::pair<ID, Frontiers>>, KelmError> ChangeStore::dep_items_in_span(PeerID peer, Counter start,
                                                                                              Counter end) const {
  std::vector<std::pair<ID, Frontiers>> items;
  if (start >= end) return items;
  // The scan below sees only blocks in memory, so those in the table have to be loaded first.
  WF_TRY_VOID(load_blocks_in_range(KeyBound::included(ID{peer, start}), KeyBound::excluded(ID{peer, end}), true));
  Lock inner(inner_mutex_.m);
  const bool unchecked = inner_.unchecked_blocks;
  auto it = inner_.blocks.upper_bound(ID{peer, start});
  // The block holding `start` is keyed at or before it. With blocks at 10 and 20 and start 15,
  // upper_bound gives 20 and the step back gives 10.
  if (it != inner_.blocks.begin() && std::prev(it)->first.peer == peer) --it;
  for (; it != inner_.blocks.end() && it->first <= ID{peer, end}; ++it) {
    const ChangesBlock& b = *it->second;
    if (b.peer != peer || b.counter_end <= start || b.counter_start >= end) continue;
    const ID key = it->first;
    if (b.parsed()) {
      const std::vector<Change>& changes = b.change_list();
      auto first = first_change_ending_after(changes, start);
      for (auto c = first; c != changes.end() && c->ctr_start() < end; ++c) items.emplace_back(c->id, c->deps);
      continue;
    }
    if (unchecked && !b.bytes->checked()) {
      if (auto verified = verify_block_bytes(*b.bytes, arena_or_die()); !verified) {
        warn(kChangeStoreTarget, "failed to verify change block", key, &verified.error());
        return base::Err(fail_block(key, verified.error()));
      }
    }
    auto header = b.bytes->header();
    if (!header) return base::Err(fail_block(key, header.error()));
    const DecodedBlockHeader& h = **header;
    // The loop below reads counters[i + 1] for each dependency entry, so a header of another shape
    // is refused as corrupt.
    if (h.counters.size() != h.deps.size() + 1 || h.deps.size() != h.n_changes) {
      return base::Err(fail_block(key, KelmError::decode_data_corruption_error()));
    }
    // Changes i whose range [counters[i], counters[i + 1]) meets [start, end).
    auto first = std::upper_bound(h.counters.begin(), h.counters.end() - 1, start);
    // With counters {0, 4, 9, 12} and start 5, the search over {0, 4, 9} stops at index 2, so i is
    // 1, the change [4, 9).
    std::size_t i = first == h.counters.begin() ? 0 : static_cast<std::size_t>(first - h.counters.begin()) - 1;
    for (; i < h.deps.size() && h.counters[i] < end; ++i) {
      if (h.counters[i + 1] <= start) continue;
      items.emplace_back(ID{h.peer, h.counters[i]}, h.deps[i]);
    }
  }
  return items;
}

// For each change between the two versions, works out the version it is entered from and keeps
// those strictly before from_vv. Equal entries are not merged. An empty optional means the graph
// could not resolve one of them, and the entries gathered so far are dropped; errors come from
// reading the store.
base::Result<std::optional<std::vector<Frontiers>>, KelmError> collect_dep_frontiers_in_spans(
    const ChangeStore& store, const ChangeDag& dag, const VersionVector& from_vv, const Frontiers& from_frontiers,
    const VersionVector& to_vv) {
  std::vector<Frontiers> out;
  for (const auto& [peer, end] : to_vv.sorted_entries()) {
    const Counter start = std::max<Counter>(from_vv.get_or_zero(peer), 0);
    if (start >= end) continue;
    WF_TRY(auto items, store.dep_items_in_span(peer, start, end));
    for (auto& [id, deps] : items) {
      // The version a walk entering this change starts from.
      Frontiers entry;
      // The range begins inside this change, so the op just before it is the only dependency: for
      // a change at 10 and start 13 that is counter 12.
      if (id.counter < start) {
        entry = Frontiers::from_id(ID{peer, start - 1});
      } else if (id.counter > 0) {
        // The peer's previous op replaces any dependency on the same peer, since it already
        // includes them. A change at A5 with deps {A3, B7} is entered from {A4, B7}.
        entry = deps;
        entry.remove(ID{peer, id.counter - 1});
        for (const ID& dep : deps.heads()) {
          if (dep.peer == peer) entry.remove(dep);
        }
        entry.push(ID{peer, id.counter - 1});
      } else {
        entry = deps;
      }
      if (entry == from_frontiers) continue;
      const auto ids = entry.ids();
      // An entry with an op outside from_vv cannot be before it. An empty entry passes this test
      // and is left to the comparison.
      if (!std::all_of(ids.begin(), ids.end(), [&](ID dep) { return from_vv.includes_id(dep); })) continue;
      auto vv = dag.frontiers_to_vv(entry);
      if (!vv) return std::optional<std::vector<Frontiers>>();
      if (vv->partial_cmp(from_vv) == VersionOrder::Less) out.push_back(std::move(entry));
    }
  }
  return std::optional<std::vector<Frontiers>>(std::move(out));
}

// A reversed span counts as empty here, unlike in export_blocks. The failure check follows the
// read so that a failure recorded during it also fails the call.
base::Result<std::vector<BlockChangeRange>, KelmError> shallow_export_span_changes(const ChangeStore& store,
                                                                                  const IdSpan& span) {
  if (span.counter.start >= span.counter.end) return std::vector<BlockChangeRange>();
  WF_TRY(auto ranges, store.iter_changes_in_span(span.peer, span.counter.start, span.counter.end, false));
  WF_TRY_VOID(store.check_block_failure());
  return ranges;
}

// Only a version strictly before the root, or one the graph cannot resolve, is replaced by the
// root. Equal, later and concurrent versions are returned unchanged, as is any version when the
// history is complete.
Frontiers clamp_frontiers_to_shallow_root(const ChangeDag& dag, const Frontiers& frontiers) {
  if (dag.shallow_start_vv().empty()) return frontiers;
  auto vv = dag.frontiers_to_vv(frontiers);
  if (!vv) return dag.shallow_start_frontiers();
  if (vv->partial_cmp(dag.shallow_start_vv()) == VersionOrder::Less) return dag.shallow_start_frontiers();
  return frontiers;
}

base::Result<Frontiers, KelmError> shallow_start_frontiers(const ChangeStore& store, const ChangeDag& dag,
                                                          const Frontiers& requested) {
  if (requested.is_empty()) return clamp_frontiers_to_shallow_root(dag, Frontiers());
  // The requested version's own heads.
  auto vv = dag.frontiers_to_vv(requested);
  if (!vv) {
    // Ops the trimmed history no longer walks: the kept history's root is the earliest start.
    const std::vector<ID> ids = requested.ids();
    if (!dag.shallow_start_vv().empty() &&
        std::all_of(ids.begin(), ids.end(), [&](const ID& id) { return dag.vv().includes_id(id); })) {
      // The graph has just failed to resolve these frontiers, so the clamp returns the root.
      return clamp_frontiers_to_shallow_root(dag, requested);
    }
    for (const ID& id : requested.to_sorted_ids()) {
      if (!dag.vv().includes_id(id)) return base::Err(KelmError::frontiers_not_found(id));
    }
    // Each id is known but the version cannot be resolved. front() is valid because an empty
    // request returned earlier.
    return base::Err(KelmError::frontiers_not_found(requested.to_sorted_ids().front()));
  }
  // Going through the version vector drops ids that others already include: {A3, A7} becomes {A7}.
  WF_TRY(Frontiers heads, dag.vv_to_frontiers(*vv));
  std::vector<ID> out;
  for (const ID& id : heads.heads()) {
    ID chosen = id;
    if (auto ref = store.get_change(id)) {
      auto op = op_at_counter(ref->block, ref->index, id.counter);
      // A start on a style's first op moves to the style's end so that the pair stays whole.
      if (op && std::holds_alternative<StyleStart>(op->op().content) && dag.vv().get_or_zero(id.peer) > id.counter + 1) {
        // A start at 8 moves to 9, provided the peer's ops reach at least 10. If the change was
        // not found, the head stays as it is.
        chosen = ID{id.peer, id.counter + 1};
      }
    }
    out.push_back(chosen);
  }
  // Clamped last, because the heads chosen above may still lie before the root.
  return clamp_frontiers_to_shallow_root(dag, Frontiers::from_ids(out));
}

OpCursor op_cursor_in_block(std::shared_ptr<const ChangesBlock> block, std::size_t change_index, Counter start,
                            Counter end) {
  if (change_index >= block->change_list().size()) panic("op_cursor_in_block: change index out of range");
  // Found before the return, which moves `block` into the cursor and leaves the local pointer
  // empty.
  const std::size_t op = op_index_of_counter(block->change_list()[change_index].ops, start);
  return OpCursor{std::move(block), change_index, start, end, op};
}

}  // namespace kelm
