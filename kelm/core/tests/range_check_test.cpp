/*
 * Checks that a range passes when position plus length fits, that a wrapping sum is out of bound,
 * and that the error text names the calling file.
 */
#include "kelm/core/range_check.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(RangeCheck, RangesThatDoNotFitAreOutOfBound) {
  auto past_end = KELM_CHECK_RANGE(3, 5, 6);
  ASSERT_FALSE(past_end.ok());
  EXPECT_EQ(past_end.error().kind(), KelmErrorKind::OutOfBound);
  std::string text = past_end.error().to_string();
  EXPECT_EQ(text.rfind("Index out of bound. The given pos is 8, but the length is 6. Position: ", 0), 0u) << text;
  EXPECT_NE(text.find("Position: kelm/core/tests/range_check_test.cpp:"), std::string::npos) << text;

  // 18446744073709551614 + 3 wraps to 1, which would pass against 10; the message shows the sum
  // held at the 64-bit maximum.
  auto wraps = KELM_CHECK_RANGE(~std::uint64_t(0) - 1, 3, 10);
  ASSERT_FALSE(wraps.ok());
  EXPECT_EQ(wraps.error().to_string().rfind("Index out of bound. The given pos is 18446744073709551615, but the "
                                            "length is 10. ", 0),
            0u);
  EXPECT_FALSE(KELM_CHECK_RANGE_OVERFLOW(~std::uint64_t(0), 1, 0).ok());
  // 15 passes against 0 because this form looks for a wrapping sum.
  EXPECT_TRUE(KELM_CHECK_RANGE_OVERFLOW(5, 10, 0).ok());

  EXPECT_TRUE(KELM_CHECK_RANGE(100, 0, 6).ok());  // an empty deletion is never checked
  EXPECT_TRUE(KELM_CHECK_RANGE(1, 5, 6).ok());
}

}  // namespace
}  // namespace kelm
