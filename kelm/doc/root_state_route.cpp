/*
 * Supplies the numbers that decide whether a snapshot's root state is replayed: op counts first,
 * then a size estimate. Sums saturate instead of wrapping, and each nested estimate gets only the
 * budget still left. A result above its budget therefore means "too large" and is no real size;
 * the excess carries up through every caller's sum.
 */
#include "kelm/doc/root_state_route.hpp"

#include <vector>

#include "kelm/core/size_estimate.hpp"

namespace kelm {
namespace {

constexpr std::uint64_t kPerItem = 16;

// Stops at 0, as the unsigned subtraction would otherwise wrap to a huge budget.
std::uint64_t remaining(std::uint64_t budget, std::uint64_t used) { return used >= budget ? 0 : budget - used; }

// The payload an op carries, estimated within budget.
std::uint64_t content_size(const OpContent& content, std::uint64_t budget) {
  return std::visit(
      [&](const auto& c) -> std::uint64_t {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, ListInsert>) {
          std::uint64_t sum = 0;
          c.slice.for_each([&](const KelmValue& v) {
            // for_each runs to the end, so values after the overrun are merely skipped. With
            // budget 40 and three integers the sum goes 16, 32, then 41: the third has 8 left,
            // less than 16, and returns 9.
            if (sum <= budget) sum = saturating_add(sum, estimated_value_size(v, remaining(budget, sum)));
          });
          return sum;
        } else if constexpr (std::is_same_v<T, ListInsertText>) {
          return c.slice.byte_len();
        } else if constexpr (std::is_same_v<T, ListSet>) {
          return estimated_value_size(c.op->value, budget);
        } else if constexpr (std::is_same_v<T, StyleStart>) {
          const std::uint64_t key = c.op->key.size();
          return saturating_add(key, estimated_value_size(c.op->value, remaining(budget, key)));
        } else if constexpr (std::is_same_v<T, MapOp>) {
          const std::uint64_t key = c.op->key.size();
          // An op without a value costs its key alone.
          return c.op->value ? saturating_add(key, estimated_value_size(*c.op->value, remaining(budget, key))) : key;
        } else if constexpr (std::is_same_v<T, TreeOp>) {
          return c.op->position.size();
        } else if constexpr (std::is_same_v<T, UnknownOp>) {
          std::uint64_t sum = saturating_add(kPerItem, c.value->encoded.size());
          if (c.value->key) sum = saturating_add(sum, c.value->key->size());
          if (c.value->value) sum = saturating_add(sum, estimated_value_size(*c.value->value, remaining(budget, sum)));
          return sum;
        } else {  // deletes, moves, style ends, counters
          // The 16 bytes the caller adds per op cover these.
          return 0;
        }
      },
      content);
}

}  // namespace

std::uint64_t dropped_op_count(const VersionVector& root_vv) {
  std::uint64_t dropped = 0;
  for (const auto& [peer, counter] : root_vv) {
    // Skips counters of zero or below; a negative one would become enormous when cast to unsigned.
    if (counter > 0) dropped = saturating_add(dropped, std::uint64_t(counter));
  }
  return dropped;
}

// With 65,536 kept ops the ratio admits 1,048,576 dropped ones, so the cap of 1,000,000 decides;
// with 65,535 kept the answer is no whatever was dropped.
bool replay_route_allowed(bool at_latest, bool whole_history, std::uint64_t dropped_ops, std::uint64_t kept_ops) {
  return at_latest && whole_history && dropped_ops <= saturating_mul(kReplayMaxRatio, kept_ops) &&
         dropped_ops <= kReplayMaxDroppedOps && kept_ops >= kReplayMinKeptOps;
}

std::uint64_t estimated_value_size(const KelmValue& value, std::uint64_t budget) {
  std::uint64_t total = 0;
  std::vector<const KelmValue*> stack{&value};
  while (!stack.empty()) {
    const KelmValue& v = *stack.back();
    stack.pop_back();
    // Tested before adding, so a long list stops at the first value that no longer fits. The map
    // {"ab": "xyz"} costs 16 + 2 + 16 + 3 = 37.
    if (remaining(budget, total) < kPerItem) return saturating_add(budget, 1);
    total += kPerItem;
    if (v.is_string()) {
      total = saturating_add(total, v.as_string().size());
    } else if (v.is_binary()) {
      total = saturating_add(total, v.as_binary().size());
    } else if (v.is_list()) {
      for (const KelmValue& e : v.as_list()) stack.push_back(&e);
    } else if (v.is_map()) {
      for (const auto& [key, e] : v.as_map()) {
        total = saturating_add(total, key.size());
        stack.push_back(&e);
      }
    }
    if (total > budget) return saturating_add(budget, 1);
  }
  return total;
}

std::uint64_t estimated_history_size(const ChangeStore& store, const SharedArena& arena, const VersionVector& root_vv,
                                     std::uint64_t budget) {
  const std::uint64_t over = saturating_add(budget, 1);
  std::uint64_t total = 0;
  for (const auto& [peer, end] : root_vv.sorted_entries()) {
    if (end <= 0) continue;
    for (const Change& change : store.changes_in_span(peer, 0, end)) {
      if (change.commit_msg) total = saturating_add(total, change.commit_msg->size());
      if (total > budget) return over;
      for (const Op& op : change.ops) {
        const std::uint64_t left = remaining(budget, total);
        if (left < kPerItem) return over;
        std::uint64_t cost = kPerItem;
        // The root's name is charged on every op, not once per container: inserting 5 bytes of
        // text into root "notes" costs 16 + 5 + 5 = 26.
        if (std::optional<ContainerID> id = arena.idx_to_id(op.container); id && id->is_root()) {
          cost = saturating_add(cost, id->name().size());
        }
        cost = saturating_add(cost, content_size(op.content, remaining(left, cost)));
        total = saturating_add(total, cost);
        if (total > budget) return over;
      }
    }
  }
  return total;
}

}  // namespace kelm
