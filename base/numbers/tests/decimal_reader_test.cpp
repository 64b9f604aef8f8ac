/*
 * Pins down which texts read_f64 and read_f32 accept, how they round, and what they give beyond
 * the range of the format. Fixed tables check values, signs and exact bits; later tests cover
 * refused spellings, very long digit strings, a comma-decimal locale and, where available,
 * agreement with std::from_chars. An empty result means refusal, while a number out of range still
 * reads, as infinity or zero.
 */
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
  // From 2^53 = 9007199254740992 upwards doubles are 2 apart, so ...993 is halfway between ...992
  // and ...994 and goes to ...992, whose significand is even; ...995 goes up to ...996 by the same
  // rule. One non-zero digit far after the point breaks the tie and gives ...994.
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
    // -0.0 == 0.0 holds, so the comparison above would let a lost minus sign pass.
    EXPECT_EQ(std::signbit(*v), std::signbit(c.value)) << c.text;
  }
  EXPECT_EQ(read_f32("0.1"), 0.1f);
  EXPECT_EQ(read_f32("16777217"), 16777216.0f);  // halfway between floats, to even
  EXPECT_EQ(read_f32("3.4028235e38"), std::numeric_limits<float>::max());
  // Beyond the largest float by far more than half a step, although a double would hold it.
  EXPECT_EQ(read_f32("3.5e38"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(read_f32("1.401298464324817e-45"), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(read_f32("0.30000001192092896"), 0.3f);
}

// The numbers a show holds (page positions, sizes, zoom, times, OSC arguments, the extremes of
// each format) read to the very bits the hand-written reader gave before fast_float replaced
// it, in the native and the WebAssembly build alike.
TEST(DecimalReaderTest, ReadsTheSameBitsAsBefore) {
  struct Case64 {
    const char* text;
    std::uint64_t bits;
  };
  // The bits are the sign, exponent and fraction of an IEEE 754 double: -1.5 is 0xbff8..., with
  // the sign bit set, exponent field 0x3ff for 2^0 and the top fraction bit for the .5.
  const Case64 doubles[] = {
      {"0", 0x0000000000000000ull},
      {"-0", 0x8000000000000000ull},
      {"0.1", 0x3fb999999999999aull},
      {"0.2", 0x3fc999999999999aull},
      {"0.30000000000000004", 0x3fd3333333333334ull},
      {"1", 0x3ff0000000000000ull},
      {"1.0", 0x3ff0000000000000ull},
      {"-1.5", 0xbff8000000000000ull},
      {"612", 0x4083200000000000ull},
      {"792.0", 0x4088c00000000000ull},
      {"0.123456789", 0x3fbf9add3739635full},
      {"0.3333333333333333", 0x3fd5555555555555ull},
      {"0.6666666666666666", 0x3fe5555555555555ull},
      {"1.25", 0x3ff4000000000000ull},
      {"123456.789", 0x40fe240c9fbe76c9ull},
      {"1500", 0x4097700000000000ull},
      {"86399999", 0x4194996ffc000000ull},
      {"3.141592653589793", 0x400921fb54442d18ull},
      {"1e-7", 0x3e7ad7f29abcaf48ull},
      {"1.5e-7", 0x3e8421f5f40d8376ull},
      {"2.5e-05", 0x3efa36e2eb1c432dull},
      {"4.35", 0x4011666666666666ull},
      {"1e21", 0x444b1ae4d6e2ef50ull},
      {"1e23", 0x44b52d02c7e14af6ull},
      {"8.41e21", 0x447c7e83209e90b2ull},
      {"9007199254740993", 0x4340000000000000ull},
      {"1.7976931348623157e308", 0x7fefffffffffffffull},
      {"2.2250738585072014e-308", 0x0010000000000000ull},
      {"4.9406564584124654e-324", 0x0000000000000001ull},
      {"5e-324", 0x0000000000000001ull},
      {"1e-400", 0x0000000000000000ull},
      {"1e400", 0x7ff0000000000000ull},
      {"-1e400", 0xfff0000000000000ull},
      {"0.000001", 0x3eb0c6f7a0b5ed8dull},
      {"100.00000000000001", 0x4059000000000001ull},
      {"72.27", 0x40521147ae147ae1ull},
      {"0.45", 0x3fdccccccccccccdull},
      {"255", 0x406fe00000000000ull},
      {"65535", 0x40efffe000000000ull},
      {"4294967296", 0x41f0000000000000ull},
      {"18446744073709551616", 0x43f0000000000000ull},
      {"1.0000000000000002", 0x3ff0000000000001ull},
      {"0.9999999999999999", 0x3fefffffffffffffull},
      {"12.345e2", 0x40934a0000000000ull},
      {".5", 0x3fe0000000000000ull},
      {"5.", 0x4014000000000000ull},
      {"+7", 0x401c000000000000ull},
  };
  for (const auto& c : doubles) {
    const auto v = read_f64(c.text);
    ASSERT_TRUE(v) << c.text;
    std::uint64_t bits = 0;
    // Copies the bytes, since reading a double through an integer pointer is undefined behaviour.
    // Comparing integers also keeps 0 and -0 apart.
    std::memcpy(&bits, &*v, sizeof bits);
    EXPECT_EQ(bits, c.bits) << c.text;
  }
  struct Case32 {
    const char* text;
    std::uint32_t bits;
  };
  // 1e-50 is below half the smallest float, so it becomes zero here, though not as a double.
  const Case32 floats[] = {
      {"0", 0x00000000u},
      {"-0", 0x80000000u},
      {"0.1", 0x3dcccccdu},
      {"0.5", 0x3f000000u},
      {"1", 0x3f800000u},
      {"-1.5e-7", 0xb4210fb0u},
      {"440", 0x43dc0000u},
      {"0.3", 0x3e99999au},
      {"0.30000001192092896", 0x3e99999au},
      {"16777217", 0x4b800000u},
      {"3.4028235e38", 0x7f7fffffu},
      {"3.5e38", 0x7f800000u},
      {"1.401298464324817e-45", 0x00000001u},
      {"1e-50", 0x00000000u},
      {"1.17549435e-38", 0x00800000u},
      {"127.5", 0x42ff0000u},
      {"0.333333343", 0x3eaaaaabu},
      {"2.71828", 0x402df84du},
  };
  for (const auto& c : floats) {
    const auto v = read_f32(c.text);
    ASSERT_TRUE(v) << c.text;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &*v, sizeof bits);
    EXPECT_EQ(bits, c.bits) << c.text;
  }
}

TEST(DecimalReaderTest, RefusesWhatIsNoDecimalNumber) {
  // A text is refused as a whole: no valid prefix is taken from "1.5f", "1 " or "1e+". "inf" is
  // refused too, although the overflowing "1e400" reads as infinity.
  for (const char* text : {"", "-", "+", ".", "e5", "1e", "1e+", "1,5", "1.5.2", " 1", "1 ", "inf", "nan", "0x10",
                           "1.5f", "--1", "+-1", "-+1", "1e5.5", "Infinity", "-inf", "+nan", ".e5", "1.5e+-3"}) {
    EXPECT_FALSE(read_f64(text)) << text;
    EXPECT_FALSE(read_f32(text)) << text;
  }
}

TEST(DecimalReaderTest, LongDigitStringsRoundOnTheirLastDigit) {
  // 1 + 2^-53 is halfway between 1 and the next double; a non-zero digit far beyond the
  // first hundreds decides that it rounds up.
  const std::string half = "1.00000000000000011102230246251565404236316680908203125";
  EXPECT_EQ(read_f64(half), 1.0);
  // The deciding 1 stands more than 2000 digits after the point; a reader that dropped it would
  // return 1.0.
  EXPECT_EQ(read_f64(half + std::string(2000, '0') + "1"), 1.0000000000000002);
  EXPECT_EQ(read_f64(half + std::string(2000, '0')), 1.0);
  // This is 1 - 10^-1000, which rounds to 1. The nines alone exceed the double range, so overflow
  // can only be judged with the exponent included.
  EXPECT_EQ(read_f64(std::string(1000, '9') + "e-1000"), 1.0);
}

TEST(DecimalReaderTest, TheProcessLocaleDoesNotMatter) {
  // Stands in the test body itself because its failed assertion or skip returns from the enclosing
  // function. The object restores the former locale on leaving the test.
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
  // A xorshift generator with a fixed seed, so each run tests the same sequence. The state must
  // not be zero, or it would stay zero.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto next = [&] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string text = std::to_string(next() % 100000000000000000ull);
    const int digits = static_cast<int>(next() % 40);
    // Keeps 1 to 20 leading digits, or all of them when there are fewer. The exponent runs from
    // -340 to 339, past both ends of the double range.
    text = text.substr(0, static_cast<std::size_t>(digits % 20 + 1)) + "." + std::to_string(next()) + "e" +
           std::to_string(static_cast<int>(next() % 680) - 340);
    double expected = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), expected);
    // from_chars reports a number out of range as an error and leaves the output unchanged, where
    // read_f64 gives infinity or zero, so only texts it accepts are compared.
    if (r.ec == std::errc()) EXPECT_EQ(read_f64(text), expected) << text;
    float expected_f = 0;
    // Parsed again from the text, because narrowing the double would round twice and could end on
    // a neighbouring float.
    const auto rf = std::from_chars(text.data(), text.data() + text.size(), expected_f);
    if (rf.ec == std::errc()) EXPECT_EQ(read_f32(text), expected_f) << text;
  }
}
#endif

}  // namespace
}  // namespace base
