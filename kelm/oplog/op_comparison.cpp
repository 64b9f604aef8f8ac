/*
 * Compares two changes over a counter range even when their ops are cut at different places.
 * overlap_conflict first checks the deps seen at the range's start, then compare_ops goes through
 * the ops in pieces that each lie inside one op on both sides.
 */
#include "kelm/oplog/op_comparison.hpp"

#include <algorithm>

#include "kelm/oplog/oplog_lookups.hpp"

namespace kelm {

namespace {

Op atoms_of(const Op& op, Counter from, Counter to) {
  auto start = static_cast<std::uint32_t>(from - op.counter);
  auto end = static_cast<std::uint32_t>(to - op.counter);
  return start == 0 && end == atom_len(op) ? op : op_slice(op, start, end);
}

}  // namespace

bool op_eq_across_arenas(const OpArenas& arenas, const Op& incoming, const Op& stored) {
  return op_eq_across_arenas(arenas, arenas.lenient, incoming, stored);
}

OpComparison compare_ops(const Change& stored, const Change& incoming, Counter from, Counter to,
                         const OpArenas& arenas) {
  for (Counter at = from; at < to;) {
    const Op* s = change_op_at(stored, at);
    const Op* i = change_op_at(incoming, at);
    if (!s || !i) return {true, at};
    // With a stored op over [0, 5), an incoming op over [3, 8) and to at 7, counter 3 compares [3,
    // 5) and the next piece starts at 5.
    Counter stop = std::min({op_end(*s), op_end(*i), to});
    if (!op_eq_across_arenas(arenas, atoms_of(*i, at, stop), atoms_of(*s, at, stop))) {
      // The piece differs as a whole, so single atoms are tried to name the first differing
      // counter.
      for (Counter k = at; k < stop; ++k) {
        if (!op_eq_across_arenas(arenas, atoms_of(*i, k, k + 1), atoms_of(*s, k, k + 1))) return {true, k};
      }
    }
    at = stop;
  }
  return {};
}

Frontiers deps_at(const Change& change, Counter counter) {
  // For a change starting at 5, counter 5 gives its own deps and counter 7 gives the id at 6.
  return counter == change.id.counter ? change.deps : Frontiers::from_id(ID{change.id.peer, counter - 1});
}

std::optional<Counter> overlap_conflict(const Change& other, const Change& incoming, Counter from, Counter to,
                                        const OpArenas& arenas) {
  if (from >= to) return std::nullopt;
  if (!(deps_at(incoming, from) == deps_at(other, from))) return from;
  OpComparison c = compare_ops(other, incoming, from, to, arenas);
  if (c.conflict) return c.counter;
  return std::nullopt;
}

}  // namespace kelm
