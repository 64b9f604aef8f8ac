/*
 * Checks the compact format against literal bytes, in both directions, and ties each kind of
 * malformed input to the text users see for it. Later tests combine the primitives: a run of mixed
 * fields read back in the order written, then the block envelope with its computed size, trailing
 * bytes and a cut input.
 */
#include "kelm/encoding/compact_format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelm {
namespace {

constexpr std::string_view kEnd = "Hit the end of buffer, expected more data";
constexpr std::string_view kVarint = "Found a varint that didn't terminate. Is the usize too big for this platform?";

TEST(CompactFormat, IntegerBytes) {
  struct Case {
    std::uint64_t value;
    Bytes bytes;
  };
  // The values sit where the length changes: 127 is the last to fit in one byte and 128 the first
  // to need two. The 64-bit maximum takes nine full bytes and a tenth holding the single remaining
  // bit.
  const Case unsigned_cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {300, {0xAC, 0x02}},
      {~0ull, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
  };
  for (const Case& c : unsigned_cases) {
    Bytes out;
    write_leb128_u64(out, c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
    EXPECT_EQ(leb128_len(c.value), c.bytes.size());
    CompactReader in(out);
    EXPECT_EQ(*in.read_u64(), c.value);
  }
  struct SignedCase {
    std::int64_t value;
    Bytes bytes;
  };
  // Zigzag maps -64 to 127, the last one-byte form, and 64 to 128, the first two-byte one.
  const SignedCase signed_cases[] = {{0, {0x00}}, {-1, {0x01}}, {1, {0x02}}, {-2, {0x03}}, {-64, {0x7F}}, {64, {0x80, 0x01}}};
  for (const SignedCase& c : signed_cases) {
    Bytes out;
    write_zigzag_i64(out, c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
    CompactReader in(out);
    EXPECT_EQ(*in.read_i64(), c.value);
    // Small values have the same bytes at every width, so the 32-bit and 128-bit readers must
    // agree with the 64-bit one.
    CompactReader in32(out);
    EXPECT_EQ(*in32.read_i32(), c.value);
    CompactReader in128(out);
    EXPECT_TRUE(*in128.read_i128() == c.value);
  }
}

TEST(CompactFormat, ReadErrors) {
  struct Case {
    const char* name;
    Bytes bytes;
    int reader;  // 0 u64, 1 u32, 2 bytes, 3 bool, 4 string, 5 option, 6 f64, 7 enum
    std::string_view text;
  };
  // The limits are missed by the least possible amount: a tenth byte of 02 would set bit 64, and a
  // fifth byte of 0x10 sets bit 32. Those same five bytes give BadVarint as a u32 but BadEnum as
  // an enum index, which is read at 64 bits first. In the text case, C3 needs a continuation byte
  // and 28 is not one.
  const Case cases[] = {
      {"tenth byte 02", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02}, 0, kVarint},
      {"ten continuation bytes", Bytes(10, 0xFF), 0, kVarint},
      {"u64 cut short", {0x80, 0x80}, 0, kEnd},
      {"u32 fifth byte 16", {0x80, 0x80, 0x80, 0x80, 0x10}, 1, kVarint},
      {"byte string of 5 with 4 left", {0x05, 1, 2, 3, 4}, 2, kEnd},
      {"bool 2", {0x02}, 3, "Found a bool that wasn't 0 or 1"},
      {"invalid utf-8", {0x02, 0xC3, 0x28}, 4, "Tried to parse invalid utf-8"},
      {"option marker 2", {0x02}, 5, "The marker byte of an optional value was neither 0 nor 1"},
      {"double cut short", {1, 2, 3}, 6, kEnd},
      {"enum index beyond 32 bits", {0x80, 0x80, 0x80, 0x80, 0x10}, 7, "An enum discriminant exceeded the 32-bit maximum"},
      {"empty input", {}, 3, kEnd},
  };
  // Each case must fail, since the switch takes the error without looking for a value.
  for (const Case& c : cases) {
    CompactReader in(c.bytes);
    std::string text;
    switch (c.reader) {
      case 0: text = compact_error_text(in.read_u64().error()); break;
      case 1: text = compact_error_text(in.read_u32().error()); break;
      case 2: text = compact_error_text(in.read_borrowed_bytes().error()); break;
      case 3: text = compact_error_text(in.read_bool().error()); break;
      case 4: text = compact_error_text(in.read_interned_string().error()); break;
      case 5: text = compact_error_text(in.read_option_tag().error()); break;
      case 6: text = compact_error_text(in.read_f64().error()); break;
      case 7: text = compact_error_text(in.read_enum_index().error()); break;
    }
    EXPECT_EQ(text, c.text) << c.name;
  }
  // The largest forms that still fit.
  const Bytes u32_max = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
  CompactReader in(u32_max);
  EXPECT_EQ(*in.read_u32(), 0xFFFFFFFFu);
}

TEST(CompactFormat, StringsAndScalars) {
  Bytes out;
  encode_string_field(out, InternalString("seven77"));
  encode_string_field(out, InternalString("eight888"));
  write_bool(out, true);
  write_f64(out, 1.5);
  // The double 1.5 has the bits 0x3FF8000000000000, stored low byte first, so F8 3F comes last.
  EXPECT_EQ(out, (Bytes{0x07, 's', 'e', 'v', 'e', 'n', '7', '7', 0x08, 'e', 'i', 'g', 'h', 't', '8', '8', '8', 0x01,
                        0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
  CompactReader in(out);
  InternalString seven = *in.read_interned_string();
  InternalString eight = *in.read_interned_string();
  EXPECT_EQ(seven, "seven77");
  // Seven bytes is the longest inline text; the eight-byte one below takes the interned path.
  EXPECT_TRUE(seven.is_inline());
  EXPECT_EQ(eight, "eight888");
  EXPECT_FALSE(eight.is_inline());
  EXPECT_TRUE(*in.read_bool());
  EXPECT_EQ(*in.read_f64(), 1.5);
  EXPECT_EQ(in.remaining(), 0u);
}

TEST(CompactFormat, BlockEnvelope) {
  BlockEnvelope empty;
  empty.numbers = {1, 2, 3, 4, 127};
  Bytes out;
  write_block_envelope(empty, out);
  // Five one-byte numbers, then a zero length for each of the eight empty sections: 13 bytes.
  EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 127, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(block_envelope_size(empty), 13u);

  const Bytes header = {0xAA, 0xBB};
  const Bytes values(200, 0x11);
  BlockEnvelope block;
  block.numbers = {300, 0, 0xFFFFFFFFu, 5, 1};
  block.sections[0] = header;
  block.sections[7] = values;
  Bytes bytes;
  write_block_envelope(block, bytes);
  EXPECT_EQ(bytes.size(), block_envelope_size(block));
  // In order: 300 takes two bytes, 0 one, the 32-bit maximum five, then one each for 5 and 1. The
  // header section adds its length and two bytes, the six empty sections a byte each, and 200
  // needs a two-byte length: 221 in all.
  EXPECT_EQ(bytes.size(), 2u + 1 + 5 + 1 + 1 + (1 + 2) + 6 + (2 + 200));
  bytes.push_back(0x99);  // trailing bytes are left unread
  CompactReader in(bytes);
  auto back = read_block_envelope(in);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->numbers, block.numbers);
  EXPECT_EQ(Bytes(back->sections[0].begin(), back->sections[0].end()), header);
  EXPECT_EQ(back->sections[7].size(), 200u);
  EXPECT_EQ(in.remaining(), 1u);

  // The numbers take 10 bytes, the header section 3 and the empty ones 6, so byte 20 is the first
  // half of the last section's length and the cut falls inside that varint.
  CompactReader cut(BytesView(bytes).first(20));
  EXPECT_EQ(read_block_envelope(cut).error(), CompactError::UnexpectedEnd);
}

TEST(CompactFormat, NeighbourErrors) {
  EXPECT_EQ(lamport_length_error(CompactError::UnexpectedEnd).to_string(),
            "Decode error: (Failed to read lamport length: Hit the end of buffer, expected more data)");
  EXPECT_EQ(redact_style_values_error().to_string(),
            "Decode error: (Redact dead style values failed: invalid text value)");
}

}  // namespace
}  // namespace kelm
