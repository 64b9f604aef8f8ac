/*
 * Measures, searches, slices and compares changes, decides whether two neighbours can be joined,
 * and estimates their sizes. The searches are binary and lengths come from the first and last op
 * alone, so all of it relies on ops being sorted and contiguous by counter. Slicing builds a new
 * change from partial ops and panics when the requested range is not covered. The size estimates
 * use saturating sums, so huge inputs stop at the maximum instead of wrapping.
 */
#include "kelm/change/change.hpp"

#include <algorithm>

#include "kelm/change/debug_forms.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/core/size_estimate.hpp"

namespace kelm {

namespace {

bool is_text_container(ContainerIdx idx) { return idx.container_type() == ContainerType::text(); }
bool is_list_container(ContainerIdx idx) {
  auto t = idx.container_type();
  return t == ContainerType::list() || t == ContainerType::movable_list();
}

// next - last <= interval, for any timestamps a peer may send (no overflow).
bool timestamp_within(std::int64_t last, std::int64_t next, std::int64_t interval) {
  // Here the difference is zero or negative, so any non-negative interval holds without computing
  // it. Only a negative interval needs the subtraction, after the underflow case is ruled out.
  if (next <= last) {
    if (interval >= 0) return true;
    if (last > 0 && next < INT64_MIN + last) return true;  // the difference is below INT64_MIN
    return next - last <= interval;
  }
  // Unsigned subtraction gives the exact distance even from INT64_MIN to INT64_MAX, where the
  // signed one would overflow.
  std::uint64_t diff = static_cast<std::uint64_t>(next) - static_cast<std::uint64_t>(last);
  return interval >= 0 && diff <= static_cast<std::uint64_t>(interval);
}

}  // namespace

Counter Change::ctr_end() const {
  if (ops.empty()) return id.counter;
  return op_end(ops.back());
}

const Op* change_op_at(const Change& change, Counter counter) {
  auto it = std::partition_point(change.ops.begin(), change.ops.end(),
                                 [&](const Op& op) { return op_end(op) <= counter; });
  // The search only guarantees that the op ends after counter, so its start is checked too. With
  // ops at 10..13 and 13..15, counter 13 gives the second op, while counter 9 lands on the first
  // and returns null.
  return it != change.ops.end() && it->counter <= counter ? &*it : nullptr;
}

std::vector<Change>::const_iterator first_change_ending_after(const std::vector<Change>& changes, Counter counter) {
  // With changes starting at 0, 10 and 20 and counter 12, this lands on 20. The change at 10 is
  // the answer if it ends at 15, but not if it ends at 12.
  auto after = std::partition_point(changes.begin(), changes.end(), [&](const Change& c) { return c.id.counter <= counter; });
  // Every change before the last one starting at or below counter ends where a later one starts.
  if (after != changes.begin() && std::prev(after)->ctr_end() > counter) return std::prev(after);
  return after;
}

Lamport Change::lamport_end() const { return lamport + atom_len(*this); }

std::uint32_t atom_len(const Change& change) {
  if (change.ops.empty()) return 0;
  // The subtraction is done in 64 bits, so it cannot overflow the counter type.
  return static_cast<std::uint32_t>(std::int64_t(op_end(change.ops.back())) - change.ops.front().counter);
}

bool changes_equal(const Change& a, const Change& b) {
  // Messages are compared by text, since equal messages may live in separate allocations; an
  // absent message equals only another absent one.
  bool msg_equal = (!a.commit_msg && !b.commit_msg) ||
                   (a.commit_msg && b.commit_msg && *a.commit_msg == *b.commit_msg);
  return a.id == b.id && a.lamport == b.lamport && a.deps == b.deps && a.timestamp == b.timestamp &&
         msg_equal && a.ops == b.ops;
}

Change change_slice(const Change& change, std::uint32_t from, std::uint32_t to) {
  // An empty range is refused, so a change without ops can't be sliced at all.
  if (from >= to) panic("assertion failed: from < to");
  if (to > atom_len(change)) panic("assertion failed: to <= self.atom_len()");
  Counter s = saturating_counter_add(change.id.counter, from);
  Counter e = saturating_counter_add(change.id.counter, to);
  auto first = change.ops.begin();
  // Short op lists are scanned from the front and longer ones start from a binary search. The skip
  // inside the loop makes both give the same result.
  if (change.ops.size() >= 8) {
    first = std::partition_point(change.ops.begin(), change.ops.end(),
                                 [&](const Op& op) { return op_end(op) <= s; });
  }
  Change out;
  for (auto it = first; it != change.ops.end() && it->counter < e; ++it) {
    std::uint32_t len = atom_len(*it);
    if (op_end(*it) <= s) continue;
    // a and b are offsets within this op, clamped to it. For counters 12..16, an op at 10 of
    // length 4 gives 2..4 and the next op at 14 of length 5 gives 0..2.
    auto a = static_cast<std::uint32_t>(std::max<std::int64_t>(std::int64_t(s) - it->counter, 0));
    auto b = static_cast<std::uint32_t>(std::min<std::int64_t>(std::int64_t(e) - it->counter, len));
    if (a == b) panic("assertion failed: start != end");
    out.ops.push_back(op_slice(*it, a, b));
  }
  if (out.ops.empty() || out.ops.front().counter != s || op_end(out.ops.back()) != e) {
    panic("assertion failed: sliced change covers the requested counters");
  }
  out.id = ID{change.id.peer, s};
  // Lamport values advance by one per atom, in step with the counter, so both shift by from.
  out.lamport = change.lamport + from;
  out.timestamp = change.timestamp;
  out.commit_msg = change.commit_msg;
  out.deps = from == 0 ? change.deps : Frontiers::from_id(ID{change.id.peer, saturating_counter_add(s, -1)});
  return out;
}

bool change_can_merge_right(const Change& last, const Change& next, std::int64_t merge_interval) {
  return change_can_merge_right(last, saturating_counter_add(last.id.counter, atom_len(last)), next, merge_interval);
}

bool change_can_merge_right(const Change& last, Counter last_end, const Change& next, std::int64_t merge_interval) {
  if (next.id.peer != last.id.peer) return false;
  if (next.id.counter != last_end) return false;
  // A merged change keeps only the deps of last, so next may depend on nothing but a single id of
  // the same peer; a dependency on another peer would be lost.
  auto single = next.deps.as_single();
  if (!single || single->peer != last.id.peer) return false;
  if (!timestamp_within(last.timestamp, next.timestamp, merge_interval)) return false;
  if (!last.commit_msg && !next.commit_msg) return true;
  return last.commit_msg && next.commit_msg &&
         (last.commit_msg == next.commit_msg || *last.commit_msg == *next.commit_msg);
}

std::uint64_t op_estimated_storage_size(const Op& op) {
  if (auto* ins = std::get_if<ListInsert>(&op.content)) {
    if (is_text_container(op.container)) return ins->slice.len();
    if (is_list_container(op.container)) return 4ULL * ins->slice.len();
    panic(kUnreachable);
  }
  if (auto* text = std::get_if<ListInsertText>(&op.content)) return text->slice.byte_len();
  // The case numbers are positions in the OpContent variant, so reordering its alternatives would
  // change the estimates without a compile error. The same holds for the switch in
  // pending_change_size.
  switch (op.content.index()) {
    case 2: case 3: return 8;  // Delete, Move
    case 4: return 7;          // Set
    case 5: return 10;         // StyleStart
    case 6: return 1;          // StyleEnd
    case 7: return 3;          // Map
    case 8: return 8;          // Tree
    case 9: return 4;          // Counter
    default: return 6;         // Unknown
  }
}

std::uint64_t change_estimated_storage_size(const Change& change) {
  std::uint64_t deps = change.deps.len();
  // Up to one dep is covered by the base 4 and each further one adds 4, so three deps give 12.
  std::uint64_t size = 4 + 4 * (deps > 0 ? deps - 1 : 0);
  for (const Op& op : change.ops) size = saturating_add(size, op_estimated_storage_size(op));
  return size;
}

std::uint64_t pending_change_size(const Change& change) {
  // The total is 128 plus 40 per op, then deps, op contents, message bytes and a final 32. One map
  // op with one dep and no message gives 168 + 20 + 3 + 32 = 223.
  std::uint64_t size = saturating_add(saturating_mul(40, change.ops.size()), 128);
  std::uint64_t deps = change.deps.len();
  size = saturating_add(size, deps == 0 ? 4 : saturating_mul(20, deps));
  for (const Op& op : change.ops) {
    std::uint64_t s;
    if (auto* ins = std::get_if<ListInsert>(&op.content)) {
      if (is_text_container(op.container)) s = ins->slice.len();
      else if (is_list_container(op.container)) s = 4ULL * ins->slice.len();
      else panic(kUnreachable);
    } else if (auto* text = std::get_if<ListInsertText>(&op.content)) {
      s = text->slice.byte_len();
    } else {
      switch (op.content.index()) {
        case 2: case 3: case 8: s = 8; break;
        case 4: s = 7; break;
        case 5: s = 10; break;
        case 6: s = 1; break;
        case 7: s = 3; break;
        // Counter and unknown ops are sized by their sub kind here, unlike the fixed 4 and 6 of
        // op_estimated_storage_size.
        default: s = 4 + 2 * future_sub_kind(op.content); break;
      }
    }
    size = saturating_add(size, s);
  }
  if (change.commit_msg) size = saturating_add(size, change.commit_msg->size());
  return saturating_add(size, 32);
}

std::string debug_string(const Change& change) { return debug_form(change).plain(); }

}  // namespace kelm
