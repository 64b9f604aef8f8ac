/*
 * Exercises the prefix compression of positions. encode_position_arena reduces each position to
 * the length it shares with the row before and the remaining bytes, the rows pass through a
 * two-column table, and decode_position_arena rebuilds the positions in order. Bad prefixes,
 * excessive total size and uneven columns are covered as well.
 */
#include "kelm/state_codec/position_arena_codec.hpp"

#include <gtest/gtest.h>

#include "kelm/columnar/columns.hpp"
#include "kelm/state_codec/state_columns.hpp"

namespace kelm {
namespace {

// The views refer to the byte vectors in positions, which must outlive them.
std::vector<BytesView> views(const std::vector<Bytes>& positions) {
  return std::vector<BytesView>(positions.begin(), positions.end());
}

TEST(PositionArenaCodec, PositionsShareThePrefixOfTheRowBefore) {
  std::vector<Bytes> positions{{0x80}, {0x80, 0x01}, {0x80, 0x01, 0x02}, {0x81}, {0x81}};
  auto rows = encode_position_arena(views(positions));
  // Sharing counts only against the row directly before: 0x81 shares nothing with 80 01 02, and
  // its duplicate shares its whole length, leaving an empty rest.
  const std::pair<std::uint64_t, Bytes> expected[] = {{0, {0x80}}, {1, {0x01}}, {2, {0x02}}, {0, {0x81}}, {1, {}}};
  ASSERT_EQ(rows.size(), 5u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].common_prefix_length, expected[i].first);
    EXPECT_EQ(Bytes(rows[i].rest.begin(), rows[i].rest.end()), expected[i].second);
  }
  Bytes bytes = position_arena_to_bytes(rows);
  CompactReader in(bytes);
  auto back = deserialize_position_arena(in);
  ASSERT_TRUE(back.ok()) << back.error();
  auto rebuilt = decode_position_arena(*back);
  ASSERT_TRUE(rebuilt.ok());
  EXPECT_EQ(*rebuilt, positions);

  EXPECT_TRUE(encode_position_arena({}).empty());
  EXPECT_TRUE(decode_position_arena({})->empty());
  // One field, two columns, an empty prefix column, then a one-byte column holding the count 0.
  EXPECT_EQ(position_arena_to_bytes({}), (Bytes{0x01, 0x02, 0x00, 0x01, 0x00}));
}

TEST(PositionArenaCodec, RebuildRefusesPrefixesThatPointNowhere) {
  Bytes ab{0xAA, 0xBB}, c{0xCC};
  struct Case {
    std::vector<PositionDelta> rows;
    const char* error;
  };
  // A first row has nothing to share, so its prefix must be 0. After the two bytes AA BB a prefix
  // of 2 is the largest accepted, and 3 is out of range.
  const Case cases[] = {
      {{{1, ab}}, "Decode error: (Decode position arena failed: first common prefix is nonzero)"},
      {{{0, ab}, {3, c}}, "Decode error: (Decode position arena failed: common prefix out of range)"},
      {{{0, ab}, {2, c}}, nullptr},
  };
  for (const Case& k : cases) {
    auto r = decode_position_arena(k.rows);
    if (k.error) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().to_string(), k.error);
    } else {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(r->back(), (Bytes{0xAA, 0xBB, 0xCC}));
    }
  }
}

// Siblings inserted one after another: each position extends the one before by a byte, and
// 12,000 of them add up to 72 MB.
TEST(PositionArenaCodec, PositionsThatGrowRowByRowRebuildWhole) {
  constexpr std::size_t kRows = 12000;
  const Bytes step{0x7F};
  std::vector<PositionDelta> rows{{0, step}};
  // Row i shares i bytes, the full length of the row before it, so every prefix sits at the upper
  // bound.
  for (std::size_t i = 1; i < kRows; ++i) rows.push_back({i, step});
  auto r = decode_position_arena(rows);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  ASSERT_EQ(r->size(), kRows);
  EXPECT_EQ(r->back(), Bytes(kRows, 0x7F));
}

TEST(PositionArenaCodec, RepeatedLongPrefixesAreBoundedInTotal) {
  Bytes long_rest(1 << 20, 0x80);
  std::vector<PositionDelta> rows{{0, long_rest}};
  // Each row adds no bytes of its own yet repeats 1 MiB, so about 1 MiB of input would rebuild to
  // 301 MiB. The limit applies to the sum, since no single position is longer than the first.
  for (int i = 0; i < 300; ++i) rows.push_back({long_rest.size(), {}});
  auto r = decode_position_arena(rows);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text(), "Decode position arena failed: positions exceed the size limit");
}

TEST(PositionArenaCodec, EncodedArenaNeedsTwoColumnsAndPairsRowsByTheShorter) {
  // Field count 1, column count 1, and one column of length 0.
  Bytes one_column{0x01, 0x01, 0x00};
  CompactReader in(one_column);
  EXPECT_EQ(deserialize_position_arena(in).error(), column_metadata_error());

  RleEncoder<std::uint64_t> prefixes;
  for (int i = 0; i < 3; ++i) prefixes.append(0);
  // Two rests, each of length one, against three prefixes; the third prefix has no partner and is
  // dropped.
  Bytes rests{0x02, 0x01, 0x80, 0x01, 0x81};
  const Bytes prefix_column = prefixes.finish();
  Bytes bytes{0x01};
  write_column_table(bytes, {prefix_column, rests});
  CompactReader in2(bytes);
  auto rows = deserialize_position_arena(in2);
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(rows->size(), 2u);

  // A table that declares a third column it does not hold: nothing after the second is read.
  Bytes declares_three{0x01};
  write_column_table(declares_three, {prefix_column, rests});
  // Byte 0 is the field count, so byte 1 is the column count, raised here from 2 to 3.
  declares_three[1] = 0x03;
  CompactReader in3(declares_three);
  auto three = deserialize_position_arena(in3);
  ASSERT_TRUE(three.ok()) << three.error();
  EXPECT_EQ(three->size(), 2u);
  EXPECT_EQ(in3.remaining(), 0u);
}

}  // namespace
}  // namespace kelm
