/*
 * Checks the append-only text store that hands out slices and keeps an index of byte, UTF-16 and
 * Unicode positions. The tests append text, compare lengths and index entries, and find slices by
 * byte or character position. They also hold on to slices while the store grows, rolls back or
 * shrinks, since a slice must keep its text through all of these.
 */
#include "kelm/arena/str_arena.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelm::str_arena_test {
namespace {

using Entry = StrArena::IndexEntry;

TEST(StrArena, ChunksAndIndex) {
  struct Case {
    const char* name;
    std::string text;
    std::uint32_t bytes, utf16, unicode;
    std::vector<Entry> index;
  };
  // An index entry marks the start of a chunk, and a chunk ends at the first character boundary
  // past 128 bytes. ASCII is therefore cut at 129 and 258, while two-byte characters are cut at
  // 130, after 65 of them.
  std::string two_byte;
  for (int i = 0; i < 129; ++i) two_byte += "\xC3\xA9";  // é
  const Case cases[] = {
      {"three ascii letters", "abc", 3, 3, 3, {{0, 0, 0}}},
      {"300 ascii bytes", std::string(300, 'x'), 300, 300, 300, {{0, 0, 0}, {129, 129, 129}, {258, 258, 258}}},
      {"259 ascii bytes leave a last chunk of 1", std::string(259, 'x'), 259, 259, 259,
       {{0, 0, 0}, {129, 129, 129}, {258, 258, 258}}},
      {"129 two-byte characters are cut after the 65th", two_byte, 258, 129, 129, {{0, 0, 0}, {130, 65, 65}}},
      {"outside the BMP", "\xF0\x9F\x8E\xAD", 4, 2, 1, {{0, 0, 0}}},
      {"empty", "", 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    StrArena arena;
    StrSlice s = arena.alloc_str(c.text);
    EXPECT_EQ(s.view(), c.text) << c.name;
    EXPECT_EQ(s.start, 0u) << c.name;
    EXPECT_EQ(s.end, c.bytes) << c.name;
    EXPECT_EQ(s.unicode_start, 0u) << c.name;
    EXPECT_EQ(s.unicode_end, c.unicode) << c.name;
    EXPECT_EQ(arena.len_bytes(), c.bytes) << c.name;
    EXPECT_EQ(arena.len_utf16(), c.utf16) << c.name;
    EXPECT_EQ(arena.len_unicode(), c.unicode) << c.name;
    EXPECT_EQ(arena.index(), c.index) << c.name;
  }
}

TEST(StrArena, SlicesSurviveGrowthAndRollback) {
  StrArena arena;
  StrSlice first = arena.alloc_str("héllo");
  StrArenaCheckpoint cp = arena.checkpoint();
  std::vector<StrSlice> later;
  for (int i = 0; i < 50; ++i) later.push_back(arena.alloc_str(std::string(100, char('a' + i % 26))));
  EXPECT_EQ(first.view(), "héllo");
  EXPECT_EQ(later[3].view(), std::string(100, 'd'));

  arena.rollback(cp);
  EXPECT_EQ(arena.checkpoint(), cp);
  // New text starts at byte 6, right after "héllo", where the dropped text used to begin. Slices
  // of that dropped text must still read as before.
  StrSlice again = arena.alloc_str("zz");
  EXPECT_EQ(again.start, 6u);
  EXPECT_EQ(again.unicode_start, 5u);
  EXPECT_EQ(again.view(), "zz");
  EXPECT_EQ(later[3].view(), std::string(100, 'd'));
  EXPECT_EQ(first.view(), "héllo");

  // A default checkpoint stands for the empty store, so the next append starts at 0.
  arena.rollback(StrArenaCheckpoint{});
  EXPECT_EQ(arena.len_bytes(), 0u);
  EXPECT_TRUE(arena.index().empty());
  EXPECT_EQ(arena.alloc_str("q").start, 0u);
  EXPECT_EQ(again.view(), "zz");
}

TEST(StrArena, EmptyAppendChangesNothing) {
  StrArena arena;
  arena.alloc_str("ab");
  StrArenaCheckpoint before = arena.checkpoint();
  // Empty text yields an empty slice at the current end and adds no index entry.
  StrSlice s = arena.alloc_str("");
  EXPECT_EQ(s.start, 2u);
  EXPECT_EQ(s.end, 2u);
  EXPECT_EQ(arena.checkpoint(), before);
}

TEST(StrArena, UnicodeSlicesUseTheIndex) {
  StrArena arena;
  std::string text;
  for (int i = 0; i < 200; ++i) text += i % 3 == 0 ? "\xE2\x82\xAC" : "a";  // €
  arena.alloc_str("x");
  arena.alloc_str(text);
  // Unicode 1 is the first character of `text`.
  EXPECT_EQ(arena.slice_by_unicode(1, 4).view(), "\xE2\x82\xAC" "aa");
  // Position 151 is character 150 of `text` because of the leading "x". As 150 and 153 are
  // multiples of 3, the slice starts and ends with the three-byte character.
  EXPECT_EQ(arena.slice_by_unicode(151, 155).view(), "\xE2\x82\xAC" "aa" "\xE2\x82\xAC");
  EXPECT_EQ(arena.slice_by_unicode(0, 201).view(), "x" + text);
  EXPECT_EQ(arena.slice_by_unicode(201, 201).view(), "");
}

TEST(StrArena, ShrinkKeepsText) {
  StrArena arena;
  StrSlice s = arena.alloc_str(std::string(70, 'k'));
  arena.shrink_to_fit();
  // Capacity drops to exactly the 70 bytes in use, so the append below has to grow the buffer and
  // still continue at 70.
  EXPECT_EQ(arena.buffer_capacity(), 70u);
  EXPECT_EQ(arena.slice_bytes(0, 70).view(), s.view());
  EXPECT_EQ(arena.alloc_str("!").start, 70u);
}

#if GTEST_HAS_DEATH_TEST
TEST(StrArenaDeathTest, SlicingBeyondTheEndStops) {
  StrArena arena;
  arena.alloc_str("abc");
  EXPECT_DEATH(arena.slice_bytes(0, 4), "assertion failed: end <= max_len");
}
#endif

}  // namespace
}  // namespace kelm::str_arena_test
