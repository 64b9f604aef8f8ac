#include "kelm/core/random_peer.hpp"

#include <unistd.h>

#include <limits>

#include "kelm/core/panic.hpp"

namespace kelm {

// Every draw reads the operating system's random source afresh: a generator seeded once would
// give the same ids to two processes forked after its seeding, and its seed holds fewer bits
// than an id.
std::uint64_t random_u64_from_os() {
  unsigned char bytes[8];
  if (getentropy(bytes, sizeof bytes) != 0) panic("called `Result::unwrap()` on an `Err` value");
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

PeerID random_peer_id(PeerID lowest, PeerID highest) {
  const std::uint64_t width = highest - lowest;
  if (width == std::numeric_limits<std::uint64_t>::max()) return random_u64_from_os();
  // Draws above the last whole multiple of the range's size are drawn again, so that every id
  // of the range is equally likely.
  const std::uint64_t size = width + 1;
  const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % size;
  for (;;) {
    const std::uint64_t draw = random_u64_from_os();
    if (draw < limit) return lowest + draw % size;
  }
}

}  // namespace kelm
