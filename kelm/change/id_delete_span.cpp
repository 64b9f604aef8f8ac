/*
 * Decides whether deletion b can extend deletion a into one span, judging by peer, position, start
 * counter and signed length. A positive length deletes forwards, with the position fixed and
 * counters rising; a negative one moves both down. A span of length 1 or -1 fits either direction.
 */
#include "kelm/change/id_delete_span.hpp"

#include <limits>

namespace kelm {
namespace {

// Counter sums saturate at the limits of the signed 32-bit range.
std::int64_t counter_plus(Counter c, std::int64_t n) {
  std::int64_t sum = std::int64_t(c) + n;
  if (sum > std::numeric_limits<Counter>::max()) return std::numeric_limits<Counter>::max();
  if (sum < std::numeric_limits<Counter>::min()) return std::numeric_limits<Counter>::min();
  return sum;
}
std::int64_t magnitude(std::int64_t v) { return v < 0 ? -v : v; }

}  // namespace

bool can_merge(const IdDeleteSpan& a, const IdDeleteSpan& b) {
  if (a.id_start.peer != b.id_start.peer) return false;
  const Counter ac = a.id_start.counter, bc = b.id_start.counter;
  const bool a_single = a.signed_len == 1 || a.signed_len == -1;
  const bool b_single = b.signed_len == 1 || b.signed_len == -1;
  if (a_single) {
    if (b_single) {
      // After a at position 5, counter 10, b may be position 5, counter 11 (forwards) or position
      // 4, counter 9 (backwards).
      return (a.pos == b.pos && bc == counter_plus(ac, 1)) || (a.pos == b.pos + 1 && ac == counter_plus(bc, 1));
    }
    if (b.signed_len > 1) return a.pos == b.pos && bc == counter_plus(ac, 1);
    return a.pos == b.pos + 1 && ac == counter_plus(bc, magnitude(b.signed_len));
  }
  if (a.signed_len > 0) {
    if (b_single) return a.pos == b.pos && bc == counter_plus(ac, a.signed_len);
    return a.pos == b.pos && b.signed_len > 0 && bc == counter_plus(ac, a.signed_len);
  }
  if (b_single) return a.pos + a.signed_len == b.pos && ac == counter_plus(bc, 1);
  // id_start holds the lowest counter even when running backwards: a at position 5, length -2,
  // counter 10 accepts b at position 3, length -3, counter 7.
  return a.pos + a.signed_len == b.pos && b.signed_len <= 0 && ac == counter_plus(bc, magnitude(b.signed_len));
}

}  // namespace kelm
