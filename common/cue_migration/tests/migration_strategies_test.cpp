/*
 * Checks how the lines of two scripts, and the words of two lines, are paired. Line alignment is
 * run on short scripts with known pairs, then on random ones against naive_align, a plain
 * longest-common-subsequence table that serves as the reference. Both sides have to use the same
 * normalised keys, the same 0.9 similarity and the same choice on ties, or their maps differ.
 * Progress, cancelling and the size limit are tested through the same strategy class.
 */
#include "common/cue_migration/migration_strategies.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/cue_migration/tests/alignment_test_support.hpp"
#include "common/cue_migration/text_similarity.hpp"

namespace wrenfold {
namespace {

using testing::make_line;
using testing::make_lines;
using testing::pointers;

// Reports a refusal as a test failure and returns an empty map, so the caller's comparison still
// runs. A test that expects an error has to call the strategy directly.
AlignmentMap align(const SequenceLineAlignmentStrategy& strategy, const std::vector<ExtractedLine>& a,
                   const std::vector<ExtractedLine>& b, const AlignmentProgress* progress = nullptr,
                   const std::atomic<bool>* cancel = nullptr) {
  auto result = strategy.align(pointers(a), pointers(b), progress, cancel);
  EXPECT_TRUE(result) << result.error();
  return result ? *result : AlignmentMap{};
}

// The alignment exactly as the plain method states it: the whole table of suffix lengths,
// plain similarities, the read-back that skips the old element on equal values.
AlignmentMap naive_align(const std::vector<std::string>& a, const std::vector<std::string>& b, bool fuzzy) {
  const std::size_t m = a.size(), n = b.size();
  if (m == 0 || n == 0) return {};
  // Takes normalised keys, not raw lines. Equal keys match in both modes; similarity counts in
  // fuzzy mode alone.
  auto match = [&](std::size_t i, std::size_t j) {
    return a[i] == b[j] || (fuzzy && normalized_line_similarity(a[i], b[j]) >= 0.9f);
  };
  // t[i][j] is the number of pairs possible from a[i] and b[j] onward. The extra row and column of
  // zeros stand for an ended script, so the fill needs no bounds checks.
  std::vector<std::vector<std::size_t>> t(m + 1, std::vector<std::size_t>(n + 1, 0));
  for (std::size_t i = m; i-- > 0;)
    for (std::size_t j = n; j-- > 0;) t[i][j] = match(i, j) ? t[i + 1][j + 1] + 1 : std::max(t[i + 1][j], t[i][j + 1]);
  AlignmentMap pairs;
  // Reads the table from the front and takes a match at once. Otherwise it steps towards the
  // larger remainder: for A, B against B, A both are 1, so the old A is skipped and the two Bs
  // pair.
  for (std::size_t i = 0, j = 0; i < m && j < n;) {
    if (match(i, j)) pairs.emplace(i++, j++);
    else if (t[i + 1][j] < t[i][j + 1]) ++j;
    else ++i;
  }
  return pairs;
}

TEST(MigrationStrategiesTest, DefaultsAreIndependentRecords) {
  MigrationStrategies a = default_migration_strategies();
  MigrationStrategies b = default_migration_strategies();
  ASSERT_TRUE(a.line_strategy && b.line_strategy);
  EXPECT_NE(a.line_strategy.get(), b.line_strategy.get());
  // A view into the strategy that a still owns.
  const auto* line = dynamic_cast<const SequenceLineAlignmentStrategy*>(a.line_strategy.get());
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->fuzzy_matching);
  // Compares the bits, since a threshold one step off could change the verdict for words that
  // score exactly 0.8.
  std::uint32_t bits = 0;
  std::memcpy(&bits, &a.word_strategy.threshold, sizeof bits);
  EXPECT_EQ(bits, 0x3F4CCCCDu);
  EXPECT_EQ(static_cast<double>(a.word_strategy.threshold), 0.800000011920929);
}

TEST(MigrationStrategiesTest, LinesPairInOrder) {
  const auto old_lines = make_lines({"ACT ONE", "Scene 1", "HAMLET: To be, or not to be", "Exit.", "Blackout"});
  const auto new_lines = make_lines({"ACT ONE", "A new line", "Scene 1", "HAMLET: To be or not to be", "Blackout"});
  const SequenceLineAlignmentStrategy fuzzy(true);
  // The HAMLET lines differ by a comma, one edit in 27 characters or about 0.96, so fuzzy mode
  // pairs them and exact mode below does not. "Exit." has no partner in either.
  EXPECT_EQ(align(fuzzy, old_lines, new_lines), (AlignmentMap{{0, 0}, {1, 2}, {2, 3}, {4, 4}}));
  const SequenceLineAlignmentStrategy exact(false);
  EXPECT_EQ(align(exact, old_lines, new_lines), (AlignmentMap{{0, 0}, {1, 2}, {4, 4}}));
  // Order is kept: a line that moved before its neighbours pairs with only one of them.
  const auto moved = make_lines({"Blackout", "ACT ONE", "Scene 1"});
  EXPECT_EQ(align(exact, old_lines, moved), (AlignmentMap{{0, 1}, {1, 2}}));
  EXPECT_TRUE(align(exact, {}, moved).empty());
  // Keys are normalised: case and white space do not count.
  EXPECT_EQ(align(exact, make_lines({"Exit  PURSUED"}), make_lines({"exit pursued"})), (AlignmentMap{{0, 0}}));
  // On equal table values the old line is skipped.
  EXPECT_EQ(align(exact, make_lines({"A", "B"}), make_lines({"B", "A"})), (AlignmentMap{{1, 0}}));
  // An inserted new line and a deleted old line stay unpaired.
  EXPECT_EQ(align(fuzzy, make_lines({"one", "two", "gone", "three"}), make_lines({"one", "new", "two", "three"})),
            (AlignmentMap{{0, 0}, {1, 2}, {3, 3}}));
}

TEST(MigrationStrategiesTest, ProgressAndCancel) {
  const auto lines = make_lines({"a", "b", "c"});
  std::vector<std::pair<std::size_t, std::size_t>> seen;
  const AlignmentProgress progress = [&](std::size_t done, std::size_t total) { seen.emplace_back(done, total); };
  const SequenceLineAlignmentStrategy strategy(true);
  EXPECT_EQ(align(strategy, lines, lines, &progress).size(), 3u);
  // One call per line, counted from 1, with the last reaching the total.
  EXPECT_EQ(seen, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {2, 3}, {3, 3}}));
  seen.clear();
  // Set before the start, so no row is worked on. A cancelled run is a success with an empty map,
  // not an error, as the helper checks.
  std::atomic<bool> cancel{true};
  EXPECT_TRUE(align(strategy, lines, lines, &progress, &cancel).empty());
  EXPECT_TRUE(seen.empty());
}

TEST(MigrationStrategiesTest, RefusesScriptsBeyondTheTableLimit) {
  const ExtractedLine line = make_line("x", 1);
  // The same line is pointed to 32769 times, as the count alone matters. 32768 by 32768 is exactly
  // 1073741824 pairs, and one line more on each side goes past that.
  const std::vector<const ExtractedLine*> many(32769, &line);
  auto result = SequenceLineAlignmentStrategy(true).align(many, many, nullptr, nullptr);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "The scripts are too long to align: 32769 lines against 32769 lines is more than 1073741824 line pairs");
}

// The bounded table with its per-row match search gives the plain method's pairs exactly.
TEST(MigrationStrategiesTest, EqualsTheNaiveAlignmentOnRandomScripts) {
  // A fixed seed, and remainders in place of library distributions, make the scripts the same on
  // each platform.
  std::mt19937 random(2024);
  // Few words, two of them a letter apart, so that repeated lines, near matches and ties come up
  // often.
  const std::vector<std::string> vocabulary = {"the", "house", "horse", "exit", "HAMLET", "enter", "a", "to", "be"};
  auto text = [&] {
    std::string s;
    for (std::size_t k = 0, words = 1 + random() % 4; k < words; ++k) s += vocabulary[random() % vocabulary.size()] + " ";
    return s;
  };
  for (int round = 0; round < 300; ++round) {
    // Up to 29 lines, and sometimes none, which covers the empty script.
    std::vector<std::string> a(random() % 30), b;
    for (auto& s : a) s = text();
    for (const auto& s : a) {  // an edited copy: kept, changed by a letter, dropped or with an insertion
      // One line in five is dropped, one in five gets a new line before it, and a kept line has a
      // letter changed about half the time.
      switch (random() % 5) {
        case 0: break;
        case 1: b.push_back(text()); [[fallthrough]];
        default: {
          std::string t = s;
          if (random() % 2 && !t.empty()) t[random() % t.size()] = 'q';
          b.push_back(t);
        }
      }
    }
    const auto old_lines = make_lines(a), new_lines = make_lines(b);
    // naive_align does not normalise, so it is handed the keys that the strategy derives for
    // itself.
    std::vector<std::string> old_keys, new_keys;
    for (const auto& line : old_lines) old_keys.push_back(SequenceLineAlignmentStrategy::line_key(line));
    for (const auto& line : new_lines) new_keys.push_back(SequenceLineAlignmentStrategy::line_key(line));
    for (const bool fuzzy : {true, false})
      ASSERT_EQ(align(SequenceLineAlignmentStrategy(fuzzy), old_lines, new_lines), naive_align(old_keys, new_keys, fuzzy))
          << "round " << round;
  }
}

TEST(MigrationStrategiesTest, WordAlignment) {
  const WordAlignmentStrategy words{0.8f};
  // A line without words gives no result at all, unlike the empty map below for lines whose words
  // do not match.
  EXPECT_FALSE(words.align(make_line("", 1), make_line("a b", 1)));
  // "be" and "bee," stay apart: even without the comma, one edit in three letters is about 0.67.
  EXPECT_EQ(words.align(make_line("To be or not", 1), make_line("TO bee, or NOT", 1)),
            (AlignmentMap{{0, 0}, {2, 2}, {3, 3}}));
  // One edit in five is exactly 0.8, so the threshold itself counts as a match.
  EXPECT_EQ(words.align(make_line("house", 1), make_line("horse", 1)), (AlignmentMap{{0, 0}}));
  EXPECT_EQ(words.align(make_line("cat", 1), make_line("dog", 1)), AlignmentMap{});
}

}  // namespace
}  // namespace wrenfold
