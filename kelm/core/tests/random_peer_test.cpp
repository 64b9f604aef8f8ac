#include "kelm/core/random_peer.hpp"

#include <set>

#ifndef __EMSCRIPTEN__
#include <sys/wait.h>
#include <unistd.h>
#endif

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

#ifndef __EMSCRIPTEN__
// A process forked after its first draw draws other ids than its parent: each draw reads the
// operating system's source, where a generator seeded once would continue alike in both.
TEST(RandomPeerId, AForkedProcessDrawsOtherIds) {
  (void)random_peer_id(0, kPeerIdMax - 1);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const PeerID id = random_peer_id(0, kPeerIdMax - 1);
    const bool written = write(pipe_ends[1], &id, sizeof id) == static_cast<ssize_t>(sizeof id);
    _exit(written ? 0 : 1);
  }
  const PeerID mine = random_peer_id(0, kPeerIdMax - 1);
  PeerID theirs = 0;
  ASSERT_EQ(read(pipe_ends[0], &theirs, sizeof theirs), static_cast<ssize_t>(sizeof theirs));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  EXPECT_NE(mine, theirs);
}
#endif

}  // namespace
}  // namespace kelm
