#include "common/cue_migration/migration_strategies.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace wrenfold {
namespace {

TEST(MigrationStrategiesTest, DefaultsAreIndependentRecords) {
  MigrationStrategies a = default_migration_strategies();
  MigrationStrategies b = default_migration_strategies();
  ASSERT_TRUE(a.line_strategy && b.line_strategy);
  EXPECT_NE(a.line_strategy.get(), b.line_strategy.get());
  const auto* line = dynamic_cast<const SequenceLineAlignmentStrategy*>(a.line_strategy.get());
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->fuzzy_match);
  std::uint32_t bits = 0;
  std::memcpy(&bits, &a.word_strategy.threshold, sizeof bits);
  EXPECT_EQ(bits, 0x3F4CCCCDu);
  EXPECT_EQ(static_cast<double>(a.word_strategy.threshold), 0.800000011920929);
}

TEST(MigrationStrategiesTest, WordSimilarityAtTheThreshold) {
  const WordAlignmentStrategy words = default_migration_strategies().word_strategy;
  // One letter of five: 1 - 1/5 in 32-bit arithmetic is exactly the threshold.
  EXPECT_EQ(word_similarity("house", "horse"), words.threshold);
  EXPECT_TRUE(words.words_match("house", "horse"));
  EXPECT_FALSE(words.words_match("house", "hoops"));  // two of five
  EXPECT_TRUE(words.words_match("", ""));
  EXPECT_EQ(word_similarity("", ""), 1.0f);
  EXPECT_EQ(word_similarity("abc", ""), 0.0f);
  EXPECT_EQ(normalized_line_similarity("kitten", "sitting"), 1.0f - 3.0f / 7.0f);
}

TEST(MigrationStrategiesTest, LinesPairInOrder) {
  const std::vector<std::string> old_lines = {"ACT ONE", "Scene 1", "HAMLET: To be, or not to be", "Exit.", "Blackout"};
  const std::vector<std::string> new_lines = {"ACT ONE", "A new line", "Scene 1", "HAMLET: To be or not to be",
                                              "Blackout"};
  const SequenceLineAlignmentStrategy fuzzy(true);
  EXPECT_EQ(fuzzy.align(old_lines, new_lines, nullptr, nullptr), (LinePairing{{0, 0}, {1, 2}, {2, 3}, {4, 4}}));
  const SequenceLineAlignmentStrategy exact(false);
  EXPECT_EQ(exact.align(old_lines, new_lines, nullptr, nullptr), (LinePairing{{0, 0}, {1, 2}, {4, 4}}));
  // Order is kept: a line that moved before its neighbours pairs with only one of them.
  const std::vector<std::string> moved = {"Blackout", "ACT ONE", "Scene 1"};
  EXPECT_EQ(exact.align(old_lines, moved, nullptr, nullptr), (LinePairing{{0, 1}, {1, 2}}));
  EXPECT_TRUE(exact.align({}, moved, nullptr, nullptr).empty());
}

TEST(MigrationStrategiesTest, ProgressAndCancel) {
  std::vector<std::string> lines;
  for (int i = 0; i < 50; ++i) lines.push_back("line " + std::to_string(i));
  std::vector<float> seen;
  const AlignmentProgress progress = [&](float f) { seen.push_back(f); };
  const SequenceLineAlignmentStrategy strategy(true);
  EXPECT_EQ(strategy.align(lines, lines, &progress, nullptr).size(), 50u);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 1.0f);
  std::atomic<bool> cancel{true};
  EXPECT_TRUE(strategy.align(lines, lines, nullptr, &cancel).empty());
}

}  // namespace
}  // namespace wrenfold
