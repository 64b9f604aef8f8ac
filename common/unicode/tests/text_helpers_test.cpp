#include <gtest/gtest.h>

#include <string>

#include "common/unicode/lower_case.hpp"
#include "common/unicode/utf8.hpp"
#include "common/unicode/white_space.hpp"

namespace wrenfold::unicode {
namespace {

struct TextCase {
  std::string input;
  std::string expected;
};

TEST(WhiteSpace, TrimRemovesEveryUnicodeWhiteSpaceAtBothEnds) {
  const TextCase cases[] = {
      {"  cue 1  ", "cue 1"},
      {"\t\n\v\f\r x \x1f", "x \x1f"},       // U+001F is no white space
      {"\u00a0\u2003x\u3000\u2029", "x"},    // no-break space, em space, ideographic, paragraph sep
      {"\u0085a b\u202f", "a b"},            // next line, narrow no-break space
      {"\u200bx\u200b", "\u200bx\u200b"},    // zero width space is not White_Space
      {"\u180ex", "\u180ex"},                // Mongolian vowel separator left White_Space in 6.3
      {"   ", ""},
      {"", ""},
      {"\xff  ", "\xff"},                    // an invalid byte is kept as text
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.input), c.expected) << c.input;
}

TEST(WhiteSpace, RemoveDeletesWhiteSpaceAnywhere) {
  EXPECT_EQ(remove_white_space(" L X\t-\u30001.1 "), "LX-1.1");
  EXPECT_EQ(remove_white_space("\u00a0"), "");
  EXPECT_TRUE(is_white_space(U'\u1680'));
  EXPECT_TRUE(is_white_space(U'\u200a'));
  EXPECT_FALSE(is_white_space(U'\u200b'));
  EXPECT_FALSE(is_white_space(U'\U0010FFFF'));
}

TEST(LowerCase, FullMappingIncludingMultiScalarResults) {
  const TextCase cases[] = {
      {"LX-1.1", "lx-1.1"},
      {"ÅNGSTRÖM", "ångström"},
      {"\u0130", "i\u0307"},          // İ: the one scalar with a two-scalar lower case
      {"\u1e9e", "\u00df"},           // capital sharp s
      {"ΟΔΟΣ", "οδοσ"},               // no final-sigma rule
      {"\u2160", "\u2170"},           // Roman numeral one
      {"\U00010400", "\U00010428"},   // Deseret, four-byte scalars
      {"\U0001E900", "\U0001E922"},   // Adlam
      {"\u01c5", "\u01c6"},           // title-case digraph
      {"ß and ﬁ", "ß and ﬁ"},         // already lower case: unchanged
      {"\xc3(", "\xc3("},             // invalid bytes pass through
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower(c.input), c.expected) << c.input;
}

TEST(Utf8, CountsAndCutsByScalar) {
  EXPECT_EQ(scalar_count(""), 0u);
  EXPECT_EQ(scalar_count("NC"), 2u);
  EXPECT_EQ(scalar_count("Überlänge"), 9u);
  EXPECT_EQ(scalar_count("\U0001F3AD\u00e9"), 2u);
  EXPECT_EQ(scalar_count("\xe2\x82"), 2u);  // a cut-off sequence: each byte counts once
  EXPECT_EQ(scalar_count("\xed\xa0\x80"), 3u);  // an encoded surrogate is no scalar
  EXPECT_EQ(first_scalars("Überlänge", 6), "Überlä");
  EXPECT_EQ(first_scalars("\U0001F3AD\U0001F3AD\U0001F3AD", 2), "\U0001F3AD\U0001F3AD");
  EXPECT_EQ(first_scalars("abc", 6), "abc");
  EXPECT_EQ(first_scalars("abc", 0), "");
}

TEST(Utf8, DecodeRefusesOverlongAndOutOfRangeForms) {
  EXPECT_FALSE(decode_scalar("\xc0\x80", 0).valid);
  EXPECT_FALSE(decode_scalar("\xf4\x90\x80\x80", 0).valid);
  const auto euro = decode_scalar("\xe2\x82\xac", 0);
  EXPECT_TRUE(euro.valid);
  EXPECT_EQ(euro.scalar, U'\u20ac');
  EXPECT_EQ(euro.length, 3u);
  std::string out;
  for (char32_t s : {U'a', U'\u00e9', U'\u20ac', U'\U0001F3AD'}) append_utf8(out, s);
  EXPECT_EQ(out, "a\u00e9\u20ac\U0001F3AD");
}

}  // namespace
}  // namespace wrenfold::unicode
