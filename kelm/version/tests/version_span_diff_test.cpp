/*
 * Checks membership, intersection and difference of version vectors, with the stress on missing
 * peers and counters at or below 0.
 */
#include "kelm/version/version_span_diff.hpp"

#include <gtest/gtest.h>

namespace kelm::version_span_diff_test {
namespace {

constexpr PeerID A = 1, B = 2, C = 3;

TEST(VersionSpanDiff, IncludesId) {
  const VersionVector vv{{A, 5}};
  struct Case {
    PeerID peer;
    Counter counter;
    bool included;
  };
  // The stored 5 is an exclusive end, so 4 is the last counter inside.
  const Case cases[] = {{A, -1, false}, {A, 5, false}, {A, 4, true}, {A, 0, true}, {B, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(vv_includes_id(vv, c.peer, c.counter), c.included) << c.counter;
  EXPECT_FALSE(vv_includes_id(VersionVector{}, A, 0));
}

TEST(VersionSpanDiff, Intersection) {
  EXPECT_EQ(vv_intersection(VersionVector{{A, 5}, {B, 3}}, VersionVector{{A, 2}, {C, 7}}), (VersionVector{{A, 2}}));
  // The smaller counters are 0 and -3, and neither is above 0, so no peer is entered.
  EXPECT_EQ(vv_intersection(VersionVector{{A, 0}, {B, -3}}, VersionVector{{A, 4}, {B, 2}}), VersionVector{});
}

TEST(VersionSpanDiff, Diff) {
  struct Case {
    const char* name;
    VersionVector self, other;
    VersionSpanDiff::Spans only_in_self, only_in_other;
  };
  // A at 5 against 2 leaves the span from 2 to 5 on the self side. A negative counter is read as
  // 0, so -4 against 2 gives a span from 0, not from -4, and -4 against a missing peer gives none.
  const Case cases[] = {
      {"worked example", {{A, 5}, {B, 3}}, {{A, 2}, {C, 7}}, {{A, {2, 5}}, {B, {0, 3}}}, {{C, {0, 7}}}},
      {"equal", {{A, 5}, {B, 3}}, {{A, 5}, {B, 3}}, {}, {}},
      {"negative against missing", {{A, -4}}, {}, {}, {}},
      {"negative against positive", {{A, -4}}, {{A, 2}}, {}, {{A, {0, 2}}}},
      {"missing against negative", {}, {{A, -4}}, {}, {}},
  };
  for (const Case& c : cases) {
    VersionSpanDiff d = vv_diff(c.self, c.other);
    EXPECT_EQ(d.only_in_self, c.only_in_self) << c.name;
    EXPECT_EQ(d.only_in_other, c.only_in_other) << c.name;
  }
}

}  // namespace
}  // namespace kelm::version_span_diff_test
