/*
 * Joins and cuts runs whose elements are named by the id of the first one. SeqDelta::push reaches
 * try_append when two inserts meet, and compose reaches split_front when an insert is consumed in
 * parts. Both step ids through the saturating helpers, so the ids of a cut's two parts still
 * follow on.
 */
#include "kelm/delta/list_seq_delta.hpp"

#include <algorithm>
#include <limits>

#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

Lamport lamport_plus(Lamport l, std::uint64_t n) {
  std::uint64_t sum = std::uint64_t(l) + n;
  return sum > std::numeric_limits<Lamport>::max() ? std::numeric_limits<Lamport>::max() : Lamport(sum);
}
Counter counter_plus(Counter c, std::uint64_t n) {
  // Capping n at 32 bits keeps its signed cast from turning negative.
  std::int64_t sum = std::int64_t(c) + std::int64_t(std::min<std::uint64_t>(n, 0xFFFFFFFFull));
  return sum > std::numeric_limits<Counter>::max() ? std::numeric_limits<Counter>::max() : Counter(sum);
}

}  // namespace

bool SliceWithId::try_append(const SliceWithId& next) {
  const std::uint64_t n = len();
  // All checks come before the merge, so a refused run is left unchanged. A run of length 2 at
  // counter 6 accepts only counter 8.
  if (values.is_single() || next.values.is_single() || values.arena() != next.values.arena() ||
      values.end() != next.values.start()) {
    return false;
  }
  if (next.elem_id.peer != elem_id.peer || next.elem_id.lamport != lamport_plus(elem_id.lamport, n) ||
      next.elem_id.counter != counter_plus(elem_id.counter, n)) {
    return false;
  }
  values.merge(next.values);
  return true;
}

SliceWithId SliceWithId::split_front(std::uint64_t n) {
  if (n > len()) panic("assertion failed: from <= to && to <= self.len()");
  const auto cut = static_cast<std::uint32_t>(n);
  SliceWithId front{values.sub(0, cut), elem_id};
  values = values.sub(cut, values.len());
  elem_id.lamport = lamport_plus(elem_id.lamport, n);
  elem_id.counter = counter_plus(elem_id.counter, n);
  return front;
}

}  // namespace kelm
