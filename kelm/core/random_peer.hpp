// A peer identifier drawn at random, as each new document takes one: two documents that drew the
// same identifier would mix their operations, so the draw is uniform over the whole range given.
#pragma once

#include <cstdint>

#include "kelm/core/ids.hpp"

namespace kelm {

// 8 bytes of the operating system's random source, little-endian; a failing source stops the
// program.
std::uint64_t random_u64_from_os();

// Uniform over [lowest, highest]; the all-ones identifier marks detached containers, so callers
// leave it out (highest < kPeerIdMax).
PeerID random_peer_id(PeerID lowest, PeerID highest);

}  // namespace kelm
