/*
 * Feeds handmade bytes to the column readers and checks the rows or the exact error text, then
 * does the same for column tables, stored lamports and peer tables. Most column cases go through
 * read_all, which calls next() until the column ends or fails. Limits are tested on both sides
 * where an off-by-one would change which states are accepted.
 */
#include "kelm/state_codec/state_columns.hpp"

#include <gtest/gtest.h>

#include "kelm/state_codec/peer_table.hpp"

namespace kelm {
namespace {

// Takes the column by value and drains that copy. A failed result is a fault, an empty optional is
// the end, and rows read before a fault are dropped.
template <class Column>
auto read_all(Column column) {
  using T = typename std::decay_t<decltype(column.next().value())>::value_type;
  using R = base::Result<std::vector<T>, std::string>;
  std::vector<T> out;
  while (true) {
    auto v = column.next();
    if (!v) return R(base::Err(v.error()));
    if (!*v) return R(out);
    out.push_back(**v);
  }
}

TEST(StateColumns, BoolRunsAlternateStartingWithFalse) {
  // The value flips before every run, and a run of zero rows only flips it. So 00 02 skips false
  // and gives two trues, while 02 00 01 joins two falses and one false around an empty run of
  // true.
  const std::pair<Bytes, std::vector<bool>> cases[] = {
      {{0x00, 0x02}, {true, true}},
      {{0x02, 0x00, 0x01}, {false, false, false}},
      {{}, {}},
      {{0x01, 0x80}, {false}},  // a run length cut off by the column's end ends the column
  };
  for (const auto& [bytes, expected] : cases) {
    auto r = read_all(BoolColumn(bytes));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, expected);
  }
  Bytes big{0x81, 0x94, 0xEB, 0xDC, 0x03};  // 1,000,000,001
  EXPECT_EQ(read_all(BoolColumn(big)).error(), "` decode Rle count is too large : 1000000001` during rle decoding");
}

TEST(StateColumns, ValueRunHeadersAreCheckedAndLiteralRunsRead) {
  // 0x04 is zigzag for 2, so one 7 fills two rows; 0x03 is zigzag for -2, so two separate values
  // follow.
  Bytes ok{0x04, 0x07, 0x03, 0x01, 0x02};  // run of 2 sevens, literal run of 2
  auto r = read_all(ValueRunColumn<std::uint64_t>(ok));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, (std::vector<std::uint64_t>{7, 7, 1, 2}));

  Bytes zero{0x00, 0x05};
  EXPECT_EQ(read_all(ValueRunColumn<std::uint64_t>(zero)).error(), "`Invalid count` during rle decoding");
  Bytes too_large{0x82, 0xA8, 0xD6, 0xB9, 0x07, 0x01};  // zigzag of 1,000,000,001
  EXPECT_EQ(read_all(ValueRunColumn<std::uint64_t>(too_large)).error(),
            "` decode Rle count is too large : 1000000001` during rle decoding");
  // The limit itself is allowed. Only one row is taken, because draining this column would build a
  // billion values.
  Bytes limit{0x80, 0xA8, 0xD6, 0xB9, 0x07, 0x05};  // exactly 1,000,000,000
  ValueRunColumn<std::uint64_t> accepted(limit);
  EXPECT_EQ(**accepted.next(), 5u);
  // A header without its value is a fault, unlike a bool run length cut short, which merely ends
  // the column.
  Bytes cut_value{0x02};
  EXPECT_EQ(read_all(ValueRunColumn<std::uint64_t>(cut_value)).error(),
            "Column reader failed: Hit the end of buffer, expected more data");
  // The cap stops the read inside the run, after three of its billion rows.
  EXPECT_EQ(ValueRunColumn<std::uint64_t>(limit).read_up_to(3), (std::vector<std::uint64_t>{5, 5, 5}));
}

TEST(StateColumns, DeltaSumsMustFitTheRowField) {
  // One literal difference of 2^32.
  Bytes bytes;
  // A count of -1 announces one literal, here the first difference, which is also the first sum.
  write_uleb128(bytes, zigzag64(-1));
  ColumnValue<i128>::write(bytes, i128(1) << 32);
  // Sums are kept in 128 bits and checked against the row type, so the same bytes fail for 32 bits
  // and pass for 64.
  auto narrow = read_all(DeltaColumn<std::uint32_t>(bytes));
  ASSERT_FALSE(narrow.ok());
  EXPECT_EQ(narrow.error(), "`4294967296 cannot be safely converted from the i128 sum` during rle decoding");
  auto wide = read_all(DeltaColumn<std::uint64_t>(bytes));
  ASSERT_TRUE(wide.ok());
  EXPECT_EQ(*wide, (std::vector<std::uint64_t>{4294967296ull}));

  // The stored differences are 0, 1, 1 and -7, and their running sums give the values back.
  std::vector<std::int32_t> values{0, 1, 2, -5};
  Bytes encoded = encode_delta_column(values.begin(), values.end());
  EXPECT_EQ(*read_all(DeltaColumn<std::int32_t>(encoded)), values);
}

TEST(StateColumns, TablesNeedTheirColumns) {
  Bytes table;
  write_column_table(table, {Bytes{0x01}, Bytes{}, Bytes{0x02, 0x03}});
  // The column count 3, then each column as length and bytes; the empty one is just a 0.
  EXPECT_EQ(table, (Bytes{0x03, 0x01, 0x01, 0x00, 0x02, 0x02, 0x03}));
  CompactReader in(table);
  auto columns = read_column_table(in, 2);
  ASSERT_TRUE(columns.ok());
  EXPECT_EQ(columns->size(), 2u);
  EXPECT_TRUE(in.empty());  // the third column is skipped
  CompactReader short_in(table);
  // The table declares three columns, fewer than the four demanded.
  EXPECT_EQ(read_column_table(short_in, 4).error(), "Column reader failed: Deserialization of a record failed");
}

TEST(StateLamport, StoredPairsAreChecked) {
  const char* prefix = "Decode list state failed";
  struct Case {
    std::int32_t counter, offset;
    const char* error;  // nullptr: accepted
    Lamport lamport;
  };
  // The lamport is counter plus offset. 5 - 5 = 0 is the lowest accepted and 5 - 6 is refused. A
  // counter of -1 is refused even though its sum would be 4, and 2147483647 + 1 leaves the 32-bit
  // signed range.
  const Case cases[] = {
      {0, 0, nullptr, 0},
      {5, -5, nullptr, 0},
      {5, -6, "Decode list state failed: negative lamport", 0},
      {-1, 5, "Decode list state failed: negative counter", 0},
      {2147483647, 1, "Decode list state failed: lamport overflow", 0},
      {3, 4, nullptr, 7},
  };
  for (const Case& c : cases) {
    auto r = decode_state_lamport(c.counter, c.offset, prefix);
    if (c.error) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().text(), c.error);
    } else {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(*r, c.lamport);
    }
  }
}

TEST(PeerTable, PeersAreNumberedByFirstUseAndReadBackChecked) {
  PeerRegister reg;
  // 9 gets index 0 and 7 gets index 1, and the second 9 adds nothing. The peers from 100 to 119
  // then take 2 to 21, which puts 105 at 7.
  for (PeerID p : {9u, 7u, 9u}) reg.register_index(p);
  for (PeerID p = 100; p < 120; ++p) reg.register_index(p);
  EXPECT_EQ(reg.register_index(9), 0u);
  EXPECT_EQ(reg.register_index(7), 1u);
  EXPECT_EQ(reg.register_index(105), 7u);
  EXPECT_EQ(reg.values().size(), 22u);

  Bytes out;
  write_peer_table(out, {7, 9});
  CompactReader in(out);
  auto peers = read_peer_table(in, "Decode map state failed");
  ASSERT_TRUE(peers.ok());
  EXPECT_EQ(*peers, (std::vector<PeerID>{7, 9}));

  // The first length is cut off inside its varint. The second is 2^61 peers, which at eight bytes
  // each is 2^64 and does not fit 64 bits. The third promises one peer but holds three bytes.
  const std::pair<Bytes, const char*> bad[] = {
      {{0x80}, "Decode map state failed: invalid peer table length"},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x20}, "Decode map state failed: peer table byte length overflow"},
      {{0x01, 1, 2, 3}, "Decode map state failed: truncated peer table"},
  };
  for (const auto& [bytes, text] : bad) {
    CompactReader r(bytes);
    EXPECT_EQ(read_peer_table(r, "Decode map state failed").error().text(), text);
  }
}

}  // namespace
}  // namespace kelm
