/*
 * Feeds pairs of delete spans to can_merge and checks whether the second may extend the first. A
 * single table drives the test, and each row's name is printed on a mismatch, so a new rule needs
 * only a new row.
 */
#include "kelm/change/id_delete_span.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

IdDeleteSpan span(PeerID peer, Counter counter, std::int64_t pos, std::int64_t len) {
  return IdDeleteSpan{ID{peer, counter}, pos, len};
}

TEST(IdDeleteSpan, CanMerge) {
  struct Case {
    const char* name;
    IdDeleteSpan a, b;
    bool merges;
  };
  // A span's id is its lowest counter in both directions. Forward, counter 10 with length 4 covers
  // 10 to 13, so the next span starts at counter 14 and the same position 3. Backward, counter 20
  // at position 8 with length -3 continues with counter 19 at position 5.
  const Case cases[] = {
      {"forward twice at 3", span(1, 10, 3, 1), span(1, 11, 3, 1), true},
      {"backspace at 5 then 4", span(1, 20, 5, 1), span(1, 19, 4, 1), true},
      {"backspace with a gap in ids", span(1, 20, 5, 1), span(1, 18, 4, 1), false},
      {"two peers", span(1, 10, 3, 1), span(2, 11, 3, 1), false},
      {"two peers backwards", span(1, 20, 5, 1), span(2, 19, 4, 1), false},
      {"single then longer forward", span(1, 10, 3, 1), span(1, 11, 3, 4), true},
      {"single then longer backward", span(1, 20, 5, 1), span(1, 17, 4, -3), true},
      {"single then longer backward, ids off", span(1, 20, 5, 1), span(1, 18, 4, -3), false},
      {"forward span then single", span(1, 10, 3, 4), span(1, 14, 3, 1), true},
      {"forward span then forward span", span(1, 10, 3, 4), span(1, 14, 3, 2), true},
      {"forward span then backward span", span(1, 10, 3, 4), span(1, 14, 3, -2), false},
      {"backward span then single", span(1, 20, 8, -3), span(1, 19, 5, 1), true},
      {"backward span then backward span", span(1, 20, 8, -3), span(1, 17, 5, -3), true},
      {"backward span then forward span", span(1, 20, 8, -3), span(1, 17, 5, 3), false},
      {"forward single at another position", span(1, 10, 3, 1), span(1, 11, 4, 1), false},
      {"counter saturates", span(1, INT32_MAX, 3, 1), span(1, INT32_MAX, 3, 1), true},
  };
  for (const Case& c : cases) EXPECT_EQ(can_merge(c.a, c.b), c.merges) << c.name;
}

}  // namespace
}  // namespace kelm
