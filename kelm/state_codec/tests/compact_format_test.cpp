/*
 * Checks the byte-level reader and writers against literal bytes, in both directions where a
 * writer exists. Malformed inputs are matched to their CompactError and its exact text, which the
 * decoders of container states place in their own messages. The last test also writes fields of
 * several types in a row and reads them back in the same order, since the bytes carry no type
 * marks.
 */
#include "kelm/state_codec/compact_format.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(CompactFormat, NumbersHaveTheirLeb128AndZigzagForms) {
  // 127 is the last value that fits seven bits, so 128 needs a second byte. The largest value
  // fills nine bytes with 63 bits and leaves one bit for the tenth.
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
  // Zigzag maps n to 2n and a negative n to -2n - 1. So -64 becomes 127 and still fits one byte,
  // while 64 becomes 128 and takes two.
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
  // Ten bytes can carry 70 bits, but only the lowest bit of the tenth fits in 64; a 2 there would
  // be bit 64.
  Bytes tenth_two{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02};
  // The tenth byte still has its continuation bit set, so the number never ends within the longest
  // allowed form.
  Bytes all_continue(10, 0xFF);
  Bytes fifth_big{0xFF, 0xFF, 0xFF, 0xFF, 0x10};
  EXPECT_EQ(CompactReader(tenth_two).read_u64().error(), CompactError::BadVarint);
  EXPECT_EQ(CompactReader(all_continue).read_u64().error(), CompactError::BadVarint);
  EXPECT_EQ(CompactReader(fifth_big).read_u32().error(), CompactError::BadVarint);
  // The prefix promises five bytes and only four follow.
  Bytes short_bytes{0x05, 1, 2, 3, 4};
  EXPECT_EQ(CompactReader(short_bytes).read_bytes().error(), CompactError::UnexpectedEnd);
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte.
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
  // The lengths 0, 7 and 8 include both sides of the inline limit: seven bytes are stored inline
  // and eight are not, as the last test checks.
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

TEST(CompactFormat, EveryReaderOfEveryWidth) {
  // 300 and the zigzag forms through the 32-, 64- and 128-bit readers.
  Bytes out;
  // The low seven bits of 300 are 44, written as 0x2C with the continuation bit, 0xAC; the
  // remaining 300 / 128 = 2 follows.
  write_leb128_u64(out, 300);
  EXPECT_EQ(out, (Bytes{0xAC, 0x02}));
  EXPECT_EQ(leb128_len(300), 2u);
  EXPECT_EQ(leb128_len(~std::uint64_t(0)), 10u);
  const std::pair<std::int64_t, Bytes> signed_cases[] = {{0, {0x00}}, {-1, {0x01}}, {1, {0x02}}, {-2, {0x03}}};
  for (const auto& [v, bytes] : signed_cases) {
    EXPECT_EQ(*CompactReader(bytes).read_i32(), v);
    EXPECT_TRUE(*CompactReader(bytes).read_i128() == v);
  }
  // Four bytes give 28 bits and 0x0F gives the last four, the most a fifth byte may hold for 32
  // bits.
  const Bytes u32_max{0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
  EXPECT_EQ(*CompactReader(u32_max).read_u32(), 0xFFFFFFFFu);
}

TEST(CompactFormat, OptionalsEnumsAndScalars) {
  struct Case {
    const char* name;
    Bytes bytes;
    int reader;  // 0 option tag, 1 enum index, 2 f64, 3 bool
    CompactError error;
    std::string_view text;
  };
  // An enum index past 32 bits has its own fault, BadEnum, where read_u32 reports BadVarint for
  // the same overflow.
  const Case cases[] = {
      {"option marker 2", {0x02}, 0, CompactError::BadOption, "The marker byte of an optional value was neither 0 nor 1"},
      {"enum index beyond 32 bits", {0x80, 0x80, 0x80, 0x80, 0x10}, 1, CompactError::BadEnum,
       "An enum discriminant exceeded the 32-bit maximum"},
      {"double cut short", {1, 2, 3}, 2, CompactError::UnexpectedEnd, "Hit the end of buffer, expected more data"},
      {"empty input", {}, 3, CompactError::UnexpectedEnd, "Hit the end of buffer, expected more data"},
  };
  for (const Case& c : cases) {
    CompactReader in(c.bytes);
    // Each case must fail, because error() is taken without first testing the result.
    CompactError e = c.reader == 0   ? in.read_option_tag().error()
                     : c.reader == 1 ? in.read_enum_index().error()
                     : c.reader == 2 ? in.read_f64().error()
                                     : in.read_bool().error();
    EXPECT_EQ(e, c.error) << c.name;
    EXPECT_EQ(compact_error_text(e), c.text) << c.name;
  }
  EXPECT_EQ(compact_error_text(CompactError::BadVarint),
            "Found a varint that didn't terminate. Is the usize too big for this platform?");

  Bytes out;
  encode_string_field(out, InternalString("seven77"));
  write_bool(out, true);
  write_f64(out, 1.5);
  out.push_back(0x01);  // an optional that is present
  write_leb128_u64(out, 3);  // an enum variant index
  // A length and seven characters, the bool, eight little-endian bytes of 1.5, the option tag and
  // the enum index: 19 bytes.
  EXPECT_EQ(out, (Bytes{0x07, 's', 'e', 'v', 'e', 'n', '7', '7', 0x01, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0x01, 0x03}));
  CompactReader in(out);
  InternalString seven = *in.read_interned_string();
  EXPECT_TRUE(seven.is_inline());
  EXPECT_TRUE(*in.read_bool());
  EXPECT_EQ(*in.read_f64(), 1.5);
  EXPECT_TRUE(*in.read_option_tag());
  EXPECT_EQ(*in.read_enum_index(), 3u);
  // Reaching the end exactly shows that every reader consumed just what its writer produced.
  EXPECT_EQ(in.position(), out.size());
  Bytes eight;
  write_leb128_prefixed_bytes(eight, std::string_view("eight888"));
  EXPECT_FALSE(CompactReader(eight).read_interned_string()->is_inline());
  EXPECT_EQ(redact_style_values_error().to_string(),
            "Decode error: (Redact dead style values failed: invalid text value)");
}

}  // namespace
}  // namespace kelm
