#include "kelm/core/random_peer.hpp"

#include <random>

namespace kelm {

PeerID random_peer_id(PeerID lowest, PeerID highest) {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<PeerID> draw(lowest, highest);
  return draw(generator);
}

}  // namespace kelm
