/*
 * Pins the similarity scores to the bit and checks the fast tests against the slow ones. Fixed
 * pairs cover empty, equal, multi-byte and borderline texts; random pairs then hold
 * distance_within, distance_lower_bound and similar_at_least to what edit_distance and
 * normalized_line_similarity give.
 */
#include "common/cue_migration/text_similarity.hpp"

#include <cstring>
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "common/cue_migration/migration_strategies.hpp"

namespace wrenfold {
namespace {

// Exact comparison of floats, strict enough to tell 0.0 from -0.0.
std::uint32_t bits(float f) {
  std::uint32_t out = 0;
  std::memcpy(&out, &f, sizeof out);
  return out;
}

TEST(TextSimilarityTest, Vectors) {
  EXPECT_EQ(bits(kLineSimilarityThreshold), 0x3F666666u);
  EXPECT_EQ(bits(default_migration_strategies().word_strategy.threshold), 0x3F4CCCCDu);
  struct Case {
    std::string a, b;
    float similarity;
  };
  // The score is 1 minus the edits over the longer length in bytes: kitten and sitting need 3
  // edits in 7. Two empty texts count as equal, which avoids a division by zero.
  const Case cases[] = {
      {"", "", 1.0f},
      {"abc", "", 0.0f},
      {"to be or not", "to be or not", 1.0f},
      {"thirteen byte", "thirteen byt", 1.0f - 1.0f / 13.0f},
      {"cat", "cut", 1.0f - 1.0f / 3.0f},
      {"cat", "cats", 0.75f},
      {"house", "horse", 1.0f - 1.0f / 5.0f},
      {"\xC3\xA9", "e", 0.0f},  // é is two bytes: distance 2
      {"kitten", "sitting", 1.0f - 3.0f / 7.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bits(normalized_line_similarity(c.a, c.b)), bits(c.similarity)) << c.a << " / " << c.b;
    // house and horse score exactly 0.8, so the bounded test must include its limit.
    EXPECT_EQ(similar_at_least(c.a, c.b, 0.8f), c.similarity >= 0.8f) << c.a << " / " << c.b;
    EXPECT_EQ(similar_at_least(c.a, c.b, 0.9f), c.similarity >= 0.9f) << c.a << " / " << c.b;
  }
  EXPECT_EQ(bits(word_similarity("house", "horse")), 0x3F4CCCCDu);
  EXPECT_EQ(word_similarity("  HOUSE ", "house"), 1.0f);
  // Tabs, no-break spaces and runs of blanks become one space, and the ends are trimmed.
  EXPECT_EQ(normalize_text("  To\tBE\u00A0or  NOT "), "to be or not");
  EXPECT_EQ(normalize_text("\u039F\u0394\u039F\u03A3"), "\u03BF\u03B4\u03BF\u03C2");  // final sigma
  EXPECT_EQ(normalize_text("\u03A3\u039F\u03A3 \u03A3"), "\u03C3\u03BF\u03C2 \u03C3");  // not after a letter
  EXPECT_EQ(normalize_text(" \n "), "");
  const WordAlignmentStrategy words{0.8f};
  EXPECT_TRUE(words.words_match("House", "horse"));
  EXPECT_FALSE(words.words_match("cat", "cut"));
  EXPECT_FALSE(words.words_match("cat", "cats"));
  EXPECT_TRUE(words.words_match("CAT", " cat"));
}

// The bounded distance must give the plain algorithm's verdict everywhere.
TEST(TextSimilarityTest, BoundedVerdictEqualsPlainOnRandomTexts) {
  std::mt19937 random(24);
  auto text = [&] {
    std::string s(random() % 40, 'a');
    // Index 12 is the literal's closing zero byte, and the two bytes of é are picked separately,
    // so texts can hold zeros and broken UTF-8.
    for (auto& c : s) c = static_cast<char>("abcde fgXY\xC3\xA9"[random() % 13]);
    return s;
  };
  for (int round = 0; round < 20000; ++round) {
    // Half the pairs start out equal, so small distances near the limits are common.
    std::string a = text(), b = random() % 2 ? text() : a;
    if (!b.empty() && random() % 2) b[random() % b.size()] = 'z';
    if (random() % 3 == 0) b += text().substr(0, 3);
    const float plain = normalized_line_similarity(a, b);
    const std::size_t limit = random() % 12;
    ASSERT_EQ(distance_within(a, b, limit), edit_distance(a, b) <= limit) << a << " / " << b;
    // A bound above the true distance would reject texts that do match.
    ASSERT_LE(distance_lower_bound(TextProfile(a), TextProfile(b)), edit_distance(a, b));
    // At 0.0 each pair has to pass.
    for (const float threshold : {0.9f, 0.8f, 0.5f, 0.0f})
      ASSERT_EQ(similar_at_least(a, b, threshold), plain >= threshold) << a << " / " << b;
  }
}

}  // namespace
}  // namespace wrenfold
