#include "kelm/state_codec/compact_format.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(CompactFormat, NumbersHaveTheirLeb128AndZigzagForms) {
  const std::pair<std::uint64_t, Bytes> unsigned_cases[] = {
      {0, {0x00}}, {127, {0x7F}}, {128, {0x80, 0x01}},
      {~std::uint64_t(0), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
  };
  for (const auto& [v, bytes] : unsigned_cases) {
    Bytes out;
    write_leb128_u64(out, v);
    EXPECT_EQ(out, bytes);
    CompactReader in(bytes);
    EXPECT_EQ(*in.read_u64(), v);
  }
  const std::pair<std::int64_t, Bytes> signed_cases[] = {{-1, {0x01}}, {1, {0x02}}, {-64, {0x7F}}, {64, {0x80, 0x01}}};
  for (const auto& [v, bytes] : signed_cases) {
    Bytes out;
    write_zigzag_i64(out, v);
    EXPECT_EQ(out, bytes);
    CompactReader in(bytes);
    EXPECT_EQ(*in.read_i64(), v);
  }
}

TEST(CompactFormat, ReadFaultsHaveTheirTexts) {
  Bytes tenth_two{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02};
  Bytes all_continue(10, 0xFF);
  Bytes fifth_big{0xFF, 0xFF, 0xFF, 0xFF, 0x10};
  EXPECT_EQ(CompactReader(tenth_two).read_u64().error(), CompactError::BadVarint);
  EXPECT_EQ(CompactReader(all_continue).read_u64().error(), CompactError::BadVarint);
  EXPECT_EQ(CompactReader(fifth_big).read_u32().error(), CompactError::BadVarint);
  Bytes short_bytes{0x05, 1, 2, 3, 4};
  EXPECT_EQ(CompactReader(short_bytes).read_bytes().error(), CompactError::UnexpectedEnd);
  Bytes bad_text{0x02, 0xC3, 0x28};
  EXPECT_EQ(CompactReader(bad_text).read_string().error(), CompactError::BadUtf8);
  Bytes bad_bool{0x02};
  EXPECT_EQ(CompactReader(bad_bool).read_bool().error(), CompactError::BadBool);
  EXPECT_EQ(compact_error_text(CompactError::UnexpectedEnd), "Hit the end of buffer, expected more data");
  EXPECT_EQ(compact_error_text(CompactError::BadUtf8), "Tried to parse invalid utf-8");
  EXPECT_EQ(compact_error_text(CompactError::BadBool), "Found a bool that wasn't 0 or 1");
  EXPECT_EQ(compact_error_text(CompactError::BadChar), "Found an invalid unicode char");
  EXPECT_EQ(compact_error_text(CompactError::BadEncoding), "The original data was not well encoded");
  EXPECT_EQ(compact_error_text(CompactError::BadCrc), "Bad CRC while deserializing");
}

TEST(CompactFormat, InternedStringsOfEveryLengthReadBack) {
  for (std::string text : {"", "seven!!", "eight!!!"}) {
    Bytes out;
    write_leb128_prefixed_bytes(out, text);
    CompactReader in(out);
    auto s = in.read_interned_string();
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->view(), text);
    EXPECT_TRUE(in.empty());
  }
}

}  // namespace
}  // namespace kelm
