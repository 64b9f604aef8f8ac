/*
 * Exercises the tracker's text store through its public calls: texts go in with a claimed scalar
 * count, and ranges come back out as slices. Two helpers carry the checks, one gathering what a
 * read reports as offset and string pairs, the other counting scalars independently of the store.
 * The cases cover how long texts are cut into entries, which counts are refused, how skipping
 * interacts with multi-byte characters, and when neighbouring slices are merged. The last case
 * expects the process to die on a read beyond the end.
 */
#include "kelm/diff_calc/tracker_texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelm {
namespace {

std::vector<std::pair<std::uint32_t, std::string>> read(const TrackerTexts& texts, std::uint32_t a, std::uint32_t b) {
  std::vector<std::pair<std::uint32_t, std::string>> out;
  texts.slices(a, b, [&](std::uint32_t offset, const TextSlice& s) { out.emplace_back(offset, std::string(s.bytes())); });
  return out;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", two bytes, counts as
// one.
std::uint32_t scalars(std::string_view s) {
  std::uint32_t n = 0;
  for (unsigned char b : s) n += (b & 0xC0) != 0x80;
  return n;
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(TrackerTexts, EntrySizes) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t entries;
  };
  // Text whose byte length equals its count stays whole at any length. The 200 two-byte characters
  // take 400 bytes and are cut after 128 characters (256 bytes). The three-byte ones are cut after
  // 86 (258 bytes), so 300 need entries of 86, 86, 86 and 42.
  const std::vector<Case> cases = {
      {"10,000 ASCII bytes", std::string(10000, 'x'), 1},
      {"200 two-byte characters", repeat("é", 200), 2},
      {"100 two-byte characters", repeat("é", 100), 1},
      {"300 three-byte characters", repeat("€", 300), 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrackerTexts texts;
    auto count = scalars(c.text);
    auto range = texts.insert(TextSlice::from_text(c.text), count);
    ASSERT_TRUE(range.ok()) << range.error().to_string();
    EXPECT_EQ(*range, std::make_pair(0u, count));
    EXPECT_EQ(texts.entry_count(), c.entries);
    // One op's entries come from one buffer: the whole range reads back as one slice.
    auto all = read(texts, 0, count);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].second, c.text);
  }
  TrackerTexts two;
  ASSERT_TRUE(two.insert(TextSlice::from_text(repeat("é", 200)), 200).ok());
  // The first entry holds positions 0 to 127, so this range takes one character from each side of
  // the cut and must still arrive as one piece.
  EXPECT_EQ(read(two, 127, 129), (std::vector<std::pair<std::uint32_t, std::string>>{{0, "éé"}}));
}

TEST(TrackerTexts, CountsThatDisagreeWithTheTextAreRefused) {
  struct Case {
    std::string text;
    std::uint32_t count;
    std::string error;
  };
  const std::vector<Case> cases = {
      {std::string(300, 'x'), 299, "op unicode_len does not match its text"},
      {"é", 2, "op unicode_len does not match its text"},  // as many bytes as the count claims
      {"abc", 4, "op unicode_len does not match its text"},
      {"", 1, "op unicode_len does not match its text"},
      {"a", 0xFFFFFFFC, "rich-text tracker text exceeds the u32 index space"},
  };
  for (const auto& c : cases) {
    TrackerTexts texts;
    ASSERT_TRUE(texts.insert(TextSlice::from_text("ab"), 2).ok());
    auto r = texts.insert(TextSlice::from_text(c.text), c.count);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().to_string(), "Decode error: (" + c.error + ")");
    // A refused insert must leave the earlier "ab" as the sole content.
    EXPECT_EQ(texts.total(), 2u);
    EXPECT_EQ(texts.entry_count(), 1u);
  }
  TrackerTexts texts;
  auto none = texts.insert(TextSlice::from_text(""), 0);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, std::make_pair(0u, 0u));
  EXPECT_EQ(texts.entry_count(), 0u);
}

TEST(TrackerTexts, SkipsAndReads) {
  TrackerTexts texts;
  auto slice = TextSlice::from_text("héllo");
  // Two scalars of "héllo" are three bytes, so the stored rest starts at byte 3.
  auto skipped = texts.insert_after_skip(slice, 5, 2);
  ASSERT_TRUE(skipped.ok());
  EXPECT_EQ(*skipped, std::make_pair(0u, 3u));
  auto all = texts.insert_after_skip(slice, 5, 5);
  ASSERT_TRUE(all.ok());
  // Skipping the whole text is allowed and yields an empty range at the current end.
  EXPECT_EQ(*all, std::make_pair(3u, 3u));
  auto past = texts.insert_after_skip(slice, 5, 6);
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(past.error().to_string(), "Decode error: (skip is within the op text)");
  // Texts of two ops join on reading only where their bytes are adjacent in one buffer.
  TextSlice head{slice.buffer, 0, 3}, tail{slice.buffer, 3, 6};
  ASSERT_TRUE(texts.insert(head, 2).ok());
  ASSERT_TRUE(texts.insert(tail, 3).ok());
  ASSERT_TRUE(texts.insert(TextSlice::from_text("x"), 1).ok());
  using Pieces = std::vector<std::pair<std::uint32_t, std::string>>;
  // The stored "llo" ends at byte 6 while the head starts at byte 0, so those two stay apart; head
  // and tail meet at byte 3 and merge.
  EXPECT_EQ(read(texts, 0, 9), (Pieces{{0, "llo"}, {3, "héllo"}, {8, "x"}}));
  EXPECT_EQ(read(texts, 4, 7), (Pieces{{0, "éll"}}));
  EXPECT_TRUE(read(texts, 4, 4).empty());
}

#if GTEST_HAS_DEATH_TEST
TEST(TrackerTexts, ReadingPastTheEndIsACallerFault) {
  TrackerTexts texts;
  ASSERT_TRUE(texts.insert(TextSlice::from_text("abc"), 3).ok());
  EXPECT_DEATH(read(texts, 0, 4), "0..4 is out of 3");
}
#endif

}  // namespace
}  // namespace kelm
