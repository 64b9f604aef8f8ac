// Checks the generated tables against ICU for every scalar. ICU serves here as an independent
// reading of the same character database; the library itself never uses it.
#include <gtest/gtest.h>

#include <string>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/uversion.h>

#include "common/unicode/lower_case.hpp"
#include "common/unicode/utf8.hpp"
#include "common/unicode/white_space.hpp"

namespace wrenfold::unicode {
namespace {

bool is_scalar(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

std::string icu_lower(char32_t scalar) {
  UChar in[2];
  int32_t in_length = 0;
  U16_APPEND_UNSAFE(in, in_length, scalar);
  UChar out[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t out_length = u_strToLower(out, 8, in, in_length, "", &status);
  std::string text;
  for (int32_t i = 0; i < out_length;) {
    UChar32 c;
    U16_NEXT(out, i, out_length, c);
    append_utf8(text, static_cast<char32_t>(c));
  }
  return text;
}

TEST(IcuOracle, SameUnicodeVersion) {
  UVersionInfo version;
  u_getUnicodeVersion(version);
  // The table says which version it was made from; ICU must be reading the same one.
  EXPECT_EQ(version[0], 15) << "ICU reads another Unicode version; compare against a matching one";
}

TEST(IcuOracle, WhiteSpaceMatchesForEveryScalar) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (!is_scalar(c)) continue;
    ASSERT_EQ(is_white_space(c), static_cast<bool>(u_isUWhiteSpace(static_cast<UChar32>(c)))) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(IcuOracle, LowerCaseMatchesForEveryScalar) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (!is_scalar(c) || c == U'\u03a3') continue;  // ICU applies the final-sigma rule to a lone Σ
    std::string text;
    append_utf8(text, c);
    ASSERT_EQ(to_lower(text), icu_lower(c)) << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace wrenfold::unicode
