#include "kelm/oplog/op_comparison.hpp"

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {

bool same_container(const OpArenas& arenas, ContainerIdx incoming, ContainerIdx stored) {
  if (arenas.incoming == arenas.stored) return incoming == stored;
  auto a = arenas.incoming ? arenas.incoming->id_of(incoming) : std::nullopt;
  auto b = arenas.stored ? arenas.stored->id_of(stored) : std::nullopt;
  return a == b;
}

// A one-element delete reads the same in either direction.
bool same_delete(const ListDelete& a, const ListDelete& b) {
  auto norm = [](std::int32_t len) { return len == -1 ? 1 : len; };
  return a.span.id_start == b.span.id_start && a.span.pos == b.span.pos &&
         norm(a.span.signed_len) == norm(b.span.signed_len);
}

bool same_content(const OpContent& a, const OpContent& b) {
  if (a.index() != b.index()) return false;
  if (auto* da = std::get_if<ListDelete>(&a)) return same_delete(*da, std::get<ListDelete>(b));
  if (auto* ca = std::get_if<CounterOp>(&a)) {
    double x = ca->delta;
    double y = std::get<CounterOp>(b).delta;
    return x == y || (std::isnan(x) && std::isnan(y));
  }
  return a == b;
}

Op atoms_of(const Op& op, Counter from, Counter to) {
  auto start = static_cast<std::uint32_t>(from - op.counter);
  auto end = static_cast<std::uint32_t>(to - op.counter);
  return start == 0 && end == atom_len(op) ? op : op_slice(op, start, end);
}

}  // namespace

bool op_eq_across_arenas(const OpArenas& arenas, const Op& incoming, const Op& stored) {
  return same_container(arenas, incoming.container, stored.container) && atom_len(incoming) == atom_len(stored) &&
         same_content(incoming.content, stored.content);
}

OpComparison compare_ops(const Change& stored, const Change& incoming, Counter from, Counter to,
                         const OpArenas& arenas) {
  for (Counter at = from; at < to;) {
    const Op* s = change_op_at(stored, at);
    const Op* i = change_op_at(incoming, at);
    if (!s || !i) return {true, at};
    Counter stop = std::min({op_end(*s), op_end(*i), to});
    if (!op_eq_across_arenas(arenas, atoms_of(*i, at, stop), atoms_of(*s, at, stop))) {
      for (Counter k = at; k < stop; ++k) {
        if (!op_eq_across_arenas(arenas, atoms_of(*i, k, k + 1), atoms_of(*s, k, k + 1))) return {true, k};
      }
    }
    at = stop;
  }
  return {};
}

Frontiers deps_at(const Change& change, Counter counter) {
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
