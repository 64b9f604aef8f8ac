/*
 * Fixes the layout of shortest_f64_text and shortest_f32_text on chosen values, then writes
 * pseudo-random bit patterns and reads them back with read_f64 and read_f32. A failed round trip
 * can therefore come from the writer or the reader.
 */
#include "base/numbers/number_text.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "base/numbers/decimal_reader.hpp"

namespace base {
namespace {

TEST(NumberTextTest, DoubleLayout) {
  struct Case {
    double value;
    const char* text;
  };
  // The layout changes between 1e15 and 1e16 and between 1e-5 and 1e-6. The last literal is
  // already rounded to ...992 before the call.
  const Case cases[] = {
      {0.0, "0.0"},       {-0.0, "-0.0"},        {1.0, "1.0"},         {-3.0, "-3.0"},
      {0.1, "0.1"},       {1.5, "1.5"},          {123.456, "123.456"}, {1e15, "1000000000000000.0"},
      {1e16, "1e16"},     {1.5e16, "1.5e16"},    {1e20, "1e20"},       {0.0001, "0.0001"},
      {1e-5, "0.00001"},  {1.25e-5, "0.0000125"}, {1e-6, "1e-6"}, {1.5e-7, "1.5e-7"},  {0.001234, "0.001234"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
      {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e308"},
      {9007199254740993.0, "9007199254740992.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortest_f64_text(c.value), c.text) << c.text;
}

TEST(NumberTextTest, FloatLayout) {
  struct Case {
    float value;
    const char* text;
  };
  // Floats switch at other powers than doubles: 1e13f and 1e-7f already take an exponent.
  const Case cases[] = {
      {0.1f, "0.1"},       {0.5f, "0.5"},     {1.0f, "1.0"},       {-2.25f, "-2.25"},
      {1e12f, "1000000000000.0"}, {1e13f, "1e13"}, {0.000001f, "0.000001"}, {1e-7f, "1e-7"},
      {3.4028235e38f, "3.4028235e38"}, {123.456f, "123.456"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortest_f32_text(c.value), c.text) << c.text;
}

TEST(NumberTextTest, ShortestTextReadsBackExactly) {
  std::uint64_t state = 88172645463325252ull;
  for (int i = 0; i < 20000; ++i) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    double d;
    std::uint64_t bits = state;
    std::memcpy(&d, &bits, sizeof d);
    // Random bits can form an infinity or NaN, which the writers do not take. This also skips the
    // float of that round.
    if (!std::isfinite(d)) continue;
    const std::string text = shortest_f64_text(d);
    EXPECT_EQ(read_f64(text), d) << text;
    float f;
    std::uint32_t fbits = static_cast<std::uint32_t>(state >> 17);
    std::memcpy(&f, &fbits, sizeof f);
    if (!std::isfinite(f)) continue;
    const std::string ftext = shortest_f32_text(f);
    EXPECT_EQ(read_f32(ftext), f) << ftext;
  }
}

}  // namespace
}  // namespace base
