/*
 * Exercises Result through small parsers: values, errors passed up by WF_TRY, equal value and
 * error types, void, and a move-only value.
 */
#include "base/result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

base::Result<int, std::string> parse_digit(char c) {
  if (c < '0' || c > '9') return base::Err(std::string("not a digit: ") + c);
  return c - '0';
}

base::Result<int, std::string> sum_digits(const std::string& text) {
  int total = 0;
  for (char c : text) {
    // Returns the error from sum_digits at once: in "1x3" the 3 is never parsed.
    WF_TRY(int digit, parse_digit(c));
    total += digit;
  }
  return total;
}

TEST(Result, CarriesValueOrError) {
  auto good = sum_digits("123");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 6);
  auto bad = sum_digits("1x3");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "not a digit: x");
  EXPECT_EQ(bad.value_or(-1), -1);
}

TEST(Result, SameValueAndErrorTypeIsUnambiguous) {
  base::Result<std::string, std::string> value = std::string("text");
  // Only the Err wrapper selects the error here; the bare string above becomes the value.
  base::Result<std::string, std::string> failure = base::Err(std::string("broken"));
  EXPECT_TRUE(value.ok());
  EXPECT_EQ(*value, "text");
  EXPECT_FALSE(failure.ok());
  EXPECT_EQ(failure.error(), "broken");
}

TEST(Result, VoidAndMoveOnlyValues) {
  auto check = [](bool fine) -> base::Result<void, std::string> {
    if (!fine) return base::Err(std::string("no"));
    return {};
  };
  EXPECT_TRUE(check(true).ok());
  EXPECT_EQ(check(false).error(), "no");

  base::Result<std::unique_ptr<int>, std::string> owned = std::make_unique<int>(7);
  // std::move selects the rvalue overload of value(), without which the unique_ptr would have to
  // be copied and would not compile.
  std::unique_ptr<int> taken = std::move(owned).value();
  EXPECT_EQ(*taken, 7);
}

}  // namespace
