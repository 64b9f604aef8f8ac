/*
 * Carries a log's newest changes straight into a state when they form one chain back to the
 * target. import_changes_after_frontiers collects that chain, oldest first, noting where each
 * change's new part starts, or gives nullopt when the history does not fit.
 * import_check_ops_direct then has to return true before import_apply_ops_direct runs, because
 * applying panics on an op that is refused. Both go through for_each_new_op, so they see the same
 * ops with the same cuts.
 */
#include "kelm/oplog/direct_import.hpp"

#include <algorithm>
#include <unordered_set>

#include "kelm/core/bytes.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm {

namespace {

// Tested before each further fetch, so a chain of exactly 100000 changes can still be returned.
constexpr std::size_t kMaxDirectChanges = 100000;

// Whether the state, at known_vv, lacks the op id.
bool is_new_to(const VersionVector& known_vv, ID id) {
  auto entry = known_vv.get(id.peer);
  // A version entry is an exclusive end: with entry 5, counter 4 is known and 5 is new. A peer
  // without an entry is new.
  return id.counter < 0 || !entry || *entry <= id.counter;
}

std::uint32_t utf8_scalars(std::string_view bytes) {
  // Counts the bytes that are not UTF-8 continuation bytes, which is right only for valid text:
  // "aé" is three bytes and gives 2.
  return static_cast<std::uint32_t>(std::count_if(bytes.begin(), bytes.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

StateOpContent convert(const OpContent& content) {
  if (const auto* insert = std::get_if<ListInsert>(&content)) return StateInsert{insert->slice.values(), insert->pos};
  if (const auto* text = std::get_if<ListInsertText>(&content)) {
    const TextSlice& s = text->slice;
    if (!s.buffer || s.start > s.end || s.end > s.buffer->size()) panic("assertion failed: start <= end && end <= text.len()");
    std::string_view bytes = s.bytes();
    if (!is_valid_utf8(BytesView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))) {
      panic("validated UTF-8 before apply_ops");
    }
    // The length is counted from the bytes here, not taken from the op's unicode_len.
    return StateInsertText{std::string(bytes), utf8_scalars(bytes), text->pos};
  }
  if (const auto* del = std::get_if<ListDelete>(&content)) {
    return StateDelete{del->span.id_start, del->span.pos, del->span.signed_len};
  }
  if (const auto* map = std::get_if<MapOp>(&content)) return StateMapSet{map->op->key, map->op->value};
  if (const auto* counter = std::get_if<CounterOp>(&content)) return StateCounterAdd{counter->delta};
  // Moves, list sets, styles, tree ops and unknown ops end here, so the check must have turned
  // them down.
  panic("internal error: entered unreachable code: is_direct_op only keeps direct ops");
}

// Calls f for every op of the items that is new to the state, cut to its new tail.
template <class F>
bool for_each_new_op(std::span<const DirectImportItem> items, F&& f) {
  for (const DirectImportItem& item : items) {
    for (const Op& op : item.change.change().ops) {
      Counter end = op_end(op);
      if (item.start >= end) continue;
      // An op over counters 3..7 with start 5 is sliced from offset 2 and yields 5..7.
      bool go_on = op.counter < item.start
                       ? f(item, op_slice(op, static_cast<std::uint32_t>(item.start - op.counter), atom_len(op)))
                       : f(item, op);
      // A false from f ends the whole walk, not just this item; with nothing to visit the result
      // is true.
      if (!go_on) return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::vector<DirectImportItem>> import_changes_after_frontiers(const OpLog& log, const Frontiers& target,
                                                                            const VersionVector& known_vv) {
  auto head = log.frontiers().as_single();
  if (!head) return std::nullopt;
  ID current = *head;
  std::unordered_set<ID, IdHash> visited;
  std::vector<DirectImportItem> items;
  for (;;) {
    if (items.size() >= kMaxDirectChanges) return std::nullopt;
    auto ref = log.store().get_change(current);
    if (!ref) return std::nullopt;
    const Change& c = ref->change();
    if (!visited.insert(c.id).second) return std::nullopt;
    Counter known = known_vv.get_or_zero(c.id.peer);
    if (c.ctr_end() <= known) return std::nullopt;
    // The state holds the front of this change, so the walk ends here: for counters 10..19 with
    // known 14, the item starts at 14.
    if (c.id.counter < known) {
      items.push_back({*ref, known});
      break;
    }
    items.push_back({*ref, c.id.counter});
    // Compared before the tests below, which would refuse a target the state already has.
    if (c.deps == target) break;
    if (auto dep = c.deps.as_single()) {
      if (!is_new_to(known_vv, *dep)) return std::nullopt;  // the state has it: not the target
      current = *dep;
      continue;
    }
    if (c.deps.is_empty()) return std::nullopt;
    // A merge: follow the one branch the state lacks.
    std::optional<ID> next;
    for (ID dep : c.deps.heads()) {
      if (!is_new_to(known_vv, dep)) continue;
      // Two branches new to the state cannot be laid out as one chain.
      if (next) return std::nullopt;
      next = dep;
    }
    if (!next) return std::nullopt;
    current = *next;
  }
  // Collected from the head backwards, but a change must be applied after the ones it depends on.
  std::reverse(items.begin(), items.end());
  return items;
}

base::Result<bool, KelmError> import_check_ops_direct(DirectImportState& state, std::span<const DirectImportItem> items) {
  DirectCheckScratch scratch;
  std::optional<KelmError> failure;
  bool direct = for_each_new_op(items, [&](const DirectImportItem&, const Op& op) {
    auto r = state.check_direct_op(scratch, op);
    if (!r) {
      // The callback's false can mean an error or a plain refusal; failure tells them apart after
      // the walk.
      failure = std::move(r).error();
      return false;
    }
    return *r;
  });
  if (failure) return base::Err(std::move(*failure));
  return direct;
}

void import_apply_ops_direct(DirectImportState& state, std::span<const DirectImportItem> items) {
  for_each_new_op(items, [&](const DirectImportItem& item, const Op& op) {
    direct_apply_op(state, item.change, op);
    return true;
  });
}

void direct_apply_op(DirectImportState& state, const ChangeRef& change, const Op& op) {
  const Change& c = change.change();
  // Lamports advance with counters: in a change at counter 10 and lamport 50, op 12 gets 52. A cut
  // op already carries its advanced counter, so its tail gets the matching lamport.
  Lamport lamport = c.lamport + static_cast<Lamport>(op.counter - c.id.counter);
  StateOp converted{op.container, convert(op.content), ID{c.id.peer, op.counter}, lamport};
  if (!state.apply_state_op(converted)) panic("direct apply was bounds-checked before any write");
}

}  // namespace kelm
