#include "kelm/container/list/list_state_codec.hpp"

#include <gtest/gtest.h>

#include "kelm/state_codec/state_columns.hpp"
#include "kelm/state_codec/state_value_codec.hpp"

namespace kelm::list_state_codec_test {
namespace {

KelmValue num(int i) { return KelmValue(std::int64_t{i}); }

Bytes encode(const ListState& s) {
  Bytes out;
  list_state_encode(s, out);
  return out;
}

TEST(ListStateCodec, BodiesHaveTheirExactBytes) {
  EXPECT_EQ(encode(ListState()), (Bytes{0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00}));

  ListState three;
  for (int i = 0; i < 3; ++i) three.insert(i, num(i), IdFull{9, Lamport(5 + i), i});
  Bytes expected{0x03, 0x03, 0x00, 0x03, 0x02, 0x03, 0x04,  // values 0, 1, 2
                 0x01, 9, 0, 0, 0, 0, 0, 0, 0,             // one peer
                 0x01, 0x03,                                // one field, three columns
                 0x02, 0x06, 0x00,                          // peer_idx: three zero differences
                 0x04, 0x01, 0x00, 0x04, 0x02,              // counter: 0, then two differences of 1
                 0x04, 0x01, 0x0A, 0x04, 0x00};             // lamport - counter: 5, then two zeros
  EXPECT_EQ(encode(three), expected);
  auto back = decode_list_state_body(expected);
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  EXPECT_EQ(back->get_value(), three.get_value());
  EXPECT_EQ(back->get_id(2), (IdFull{9, 7, 2}));
  EXPECT_EQ(encode(*back), expected);
}

TEST(ListStateCodec, LongListsRebuildIntoTheTreeFormWithTheirIds) {
  ListState s;
  for (int i = 0; i < 40; ++i) s.insert(i / 2, num(i), IdFull{PeerID(1 + i % 3), Lamport(100 - i), i});
  Bytes bytes = encode(s);
  auto back = decode_list_state_body(bytes);
  ASSERT_TRUE(back.ok());
  EXPECT_FALSE(back->is_small());
  for (std::uint64_t i = 0; i < s.len(); ++i) EXPECT_EQ(back->get_id(i), s.get_id(i));
  EXPECT_EQ(encode(*back), bytes);
}

// A body with the given values and id rows (peer_idx, counter, lamport - counter).
Bytes body(int values, std::vector<PeerID> peers, std::vector<std::array<std::int64_t, 3>> rows) {
  Bytes out;
  KelmList list;
  for (int i = 0; i < values; ++i) list.push_back(num(i));
  encode_value_list(list, out);
  write_uleb128(out, peers.size());
  for (PeerID p : peers) write_u64_le(out, p);
  std::vector<std::int64_t> a, b, c;
  for (auto& r : rows) {
    a.push_back(r[0]);
    b.push_back(r[1]);
    c.push_back(r[2]);
  }
  write_uleb128(out, 1);
  write_column_table(out, {encode_delta_column(a.begin(), a.end()), encode_delta_column(b.begin(), b.end()),
                           encode_delta_column(c.begin(), c.end())});
  return out;
}

TEST(ListStateCodec, MalformedBodiesAreRefusedWithTheirTexts) {
  const std::pair<Bytes, const char*> cases[] = {
      {body(2, {1}, {{0, 0, 0}}), "Decode list state failed: id/value length mismatch"},
      {body(1, {1}, {{0, 0, 0}, {0, 1, 0}}), "Decode list state failed: id/value length mismatch"},
      {body(1, {1}, {{1, 0, 0}}), "Decode list state failed: peer index out of range"},
      {body(1, {1}, {{0, -1, 3}}), "Decode list state failed: negative counter"},
      {body(1, {1}, {{0, 5, -6}}), "Decode list state failed: negative lamport"},
      {body(1, {1}, {{0, 2147483647, 1}}), "Decode list state failed: lamport overflow"},
      {body(1, {1}, {{0, 0, 2147483648}}),
       "Decode list state failed: invalid id table: `2147483648 cannot be safely converted from the i128 sum` during "
       "rle decoding"},
      {Bytes{0x00, 0x01, 1, 2}, "Decode list state failed: truncated peer table"},
      {Bytes{0x00, 0x00, 0x00}, "Decode list state failed: invalid id table: Column reader failed: Deserialization "
                                "of a record failed"},
      {Bytes{0x00, 0x00, 0x01, 0x02, 0x00, 0x00},
       "Decode list state failed: invalid id table: Column reader failed: Deserialization of a record failed"},
      {Bytes{0x01, 0x00, 0x00, 0x01, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00},
       "Decode list state failed: invalid id table: `Invalid count` during rle decoding"},
      // A fault past the rows the values need is still the table's fault.
      {body(1, {1}, {{0, 0, 0}, {0, 1, 0}, {0, 2, 2147483648}}),
       "Decode list state failed: invalid id table: `2147483648 cannot be safely converted from the i128 sum` during "
       "rle decoding"},
  };
  for (const auto& [bytes, text] : cases) {
    auto r = decode_list_state_body(bytes);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error().kind(), KelmErrorKind::DecodeError);
    EXPECT_EQ(r.error().text(), text);
  }
  // A bad run in a column longer than the others, past the rows the shortest one holds and the
  // one row more the values are checked against.
  for (std::size_t longer = 0; longer < 3; ++longer) {
    Bytes bad = body(1, {1}, {});
    bad.resize(bad.size() - 4);  // the empty id table: three columns of no bytes
    const std::int64_t zeros[] = {0, 0};
    std::vector<Bytes> columns(3, encode_delta_column(zeros, zeros + 1));
    columns[longer] = encode_delta_column(zeros, zeros + 2);
    columns[longer].push_back(0x00);  // a run count of 0
    write_column_table(bad, {columns[0], columns[1], columns[2]});
    auto r = decode_list_state_body(bad);
    ASSERT_FALSE(r.ok()) << longer;
    EXPECT_EQ(r.error().text(), "Decode list state failed: invalid id table: `Invalid count` during rle decoding");
  }
  // A run that promises a billion ids costs nothing beyond the values it is checked against.
  Bytes billion{0x01, 0x00, 0x00, 0x01, 0x03};
  Bytes run{0x80, 0xA8, 0xD6, 0xB9, 0x07, 0x00};
  for (int i = 0; i < 3; ++i) {
    write_uleb128(billion, run.size());
    billion.insert(billion.end(), run.begin(), run.end());
  }
  EXPECT_EQ(decode_list_state_body(billion).error().text(), "Decode list state failed: id/value length mismatch");
  // Counters that climb by one through three such runs leave their type at row 2^31.
  Bytes climbing{0x01, 0x00, 0x00, 0x01, 0x03};
  for (std::uint8_t delta : {0x00, 0x02, 0x00}) {
    Bytes column;
    for (int i = 0; i < 3; ++i) {
      column.insert(column.end(), run.begin(), run.end() - 1);
      column.push_back(delta);
    }
    write_uleb128(climbing, column.size());
    climbing.insert(climbing.end(), column.begin(), column.end());
  }
  EXPECT_EQ(decode_list_state_body(climbing).error().text(),
            "Decode list state failed: invalid id table: `2147483648 cannot be safely converted from the i128 sum` "
            "during rle decoding");
}

TEST(ListStateCodec, TrailingBytesAndExtraColumnsAreIgnored) {
  Bytes b = body(1, {4}, {{0, 3, 1}});
  b.push_back(0xEE);
  auto r = decode_list_state_body(b);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->get_id(0), (IdFull{4, 4, 3}));
  // A fourth column is never read, so a table that declares one it does not hold decodes.
  Bytes declares_four = body(1, {4}, {{0, 3, 1}});
  const std::size_t column_count_at = declares_four.size() - 1 - 2 - 3 - 3 - 1;
  ASSERT_EQ(declares_four[column_count_at], 0x03);
  declares_four[column_count_at] = 0x04;
  auto four = decode_list_state_body(declares_four);
  ASSERT_TRUE(four.ok()) << four.error().to_string();
  EXPECT_EQ(four->get_id(0), (IdFull{4, 4, 3}));
}

}  // namespace
}  // namespace kelm::list_state_codec_test
