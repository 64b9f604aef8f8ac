#include "base/numbers/decimal_reader.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/numbers/number_text.hpp"
#include "base/numbers/testing/comma_decimal_locale.hpp"

namespace base {
namespace {

TEST(DecimalReaderTest, ReadsDoublesRoundedToNearestEven) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"120.5", 120.5},
      {"-2.5", -2.5},
      {"+7", 7.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"-0", -0.0},
      {"0.000", 0.0},
      {"1e3", 1000.0},
      {"1E-3", 0.001},
      {"00012.50e+1", 125.0},
      {"0.1", 0.1},
      {"9007199254740993", 9007199254740992.0},  // halfway: to the even neighbour
      {"9007199254740995", 9007199254740996.0},
      {"9007199254740993.0000000000000000000001", 9007199254740994.0},  // just above halfway
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
      {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
      {"2.4703282292062328e-324", std::numeric_limits<double>::denorm_min()},  // above half the least
      {"2.4703282292062327e-324", 0.0},                                        // below it
      {"1e-400", 0.0},
      {"1e400", std::numeric_limits<double>::infinity()},
      {"-1e99999999999999999999", -std::numeric_limits<double>::infinity()},
      {"1.7976931348623159e308", std::numeric_limits<double>::infinity()},  // past max + half ulp
      {"123456789012345678901234567890e-10", 12345678901234567890.1234567890},
      {"3.14159265358979323846264338327950288419716939937510", 3.141592653589793},
  };
  for (const auto& c : cases) {
    const auto v = read_f64(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(*v, c.value) << c.text;
    EXPECT_EQ(std::signbit(*v), std::signbit(c.value)) << c.text;
  }
  EXPECT_EQ(read_f32("0.1"), 0.1f);
  EXPECT_EQ(read_f32("16777217"), 16777216.0f);  // halfway between floats, to even
  EXPECT_EQ(read_f32("3.4028235e38"), std::numeric_limits<float>::max());
  EXPECT_EQ(read_f32("3.5e38"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(read_f32("1.401298464324817e-45"), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(read_f32("0.30000001192092896"), 0.3f);
}

TEST(DecimalReaderTest, RefusesWhatIsNoDecimalNumber) {
  for (const char* text : {"", "-", "+", ".", "e5", "1e", "1e+", "1,5", "1.5.2", " 1", "1 ", "inf", "nan", "0x10",
                           "1.5f", "--1", "1e5.5"}) {
    EXPECT_FALSE(read_f64(text)) << text;
    EXPECT_FALSE(read_f32(text)) << text;
  }
}

TEST(DecimalReaderTest, LongDigitStringsRoundOnTheirLastDigit) {
  // 1 + 2^-53 is halfway between 1 and the next double; a non-zero digit far beyond the
  // first hundreds decides that it rounds up.
  const std::string half = "1.00000000000000011102230246251565404236316680908203125";
  EXPECT_EQ(read_f64(half), 1.0);
  EXPECT_EQ(read_f64(half + std::string(2000, '0') + "1"), 1.0000000000000002);
  EXPECT_EQ(read_f64(half + std::string(2000, '0')), 1.0);
  EXPECT_EQ(read_f64(std::string(1000, '9') + "e-1000"), 1.0);
}

TEST(DecimalReaderTest, TheProcessLocaleDoesNotMatter) {
  WF_ENTER_COMMA_DECIMAL_LOCALE(locale);
  EXPECT_EQ(read_f64("120.5"), 120.5);
  EXPECT_EQ(read_f64("1.5e-7"), 1.5e-7);
  EXPECT_FALSE(read_f64("120,5"));
  EXPECT_EQ(read_f32("2.5"), 2.5f);
  EXPECT_EQ(shortest_f64_text(120.5), "120.5");
  EXPECT_EQ(shortest_f32_text(2.5f), "2.5");
}

#if defined(__cpp_lib_to_chars)
// Where the standard library reads floating point itself, both readers agree on the shortest
// texts of random values and on random digit strings.
TEST(DecimalReaderTest, AgreesWithTheStandardLibrary) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto next = [&] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string text = std::to_string(next() % 100000000000000000ull);
    const int digits = static_cast<int>(next() % 40);
    text = text.substr(0, static_cast<std::size_t>(digits % 20 + 1)) + "." + std::to_string(next()) + "e" +
           std::to_string(static_cast<int>(next() % 680) - 340);
    double expected = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), expected);
    if (r.ec == std::errc()) EXPECT_EQ(read_f64(text), expected) << text;
    float expected_f = 0;
    const auto rf = std::from_chars(text.data(), text.data() + text.size(), expected_f);
    if (rf.ec == std::errc()) EXPECT_EQ(read_f32(text), expected_f) << text;
  }
}
#endif

}  // namespace
}  // namespace base
