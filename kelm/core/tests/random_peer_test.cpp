#include "kelm/core/random_peer.hpp"

#include <set>

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(RandomPeerId, DrawsStayInTheirRangeAndDiffer) {
  struct Range {
    PeerID lowest, highest;
  };
  const Range ranges[] = {{7, 7}, {0, 1}, {1, (PeerID{1} << 53) - 1}, {0, kPeerIdMax - 1}, {kPeerIdMax - 2, kPeerIdMax - 1}};
  for (const auto& range : ranges) {
    std::set<PeerID> seen;
    for (int i = 0; i < 200; ++i) {
      PeerID id = random_peer_id(range.lowest, range.highest);
      ASSERT_GE(id, range.lowest);
      ASSERT_LE(id, range.highest);
      seen.insert(id);
    }
    // Two values drawn from a range of 2 come out both; a wide range repeats nothing in 200 draws.
    const PeerID width = range.highest - range.lowest;
    EXPECT_EQ(seen.size(), width == 0 ? 1u : width == 1 ? 2u : 200u) << range.lowest << ".." << range.highest;
  }
}

}  // namespace
}  // namespace kelm
