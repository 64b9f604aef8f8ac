/*
 * Pins the byte layout of a block envelope, which is five LEB128 numbers and then eight
 * length-prefixed sections, together with its read faults and some error texts.
 */
#include "kelm/state_codec/block_envelope.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(BlockEnvelope, SmallNumbersAndEmptySectionsTake13Bytes) {
  BlockEnvelope empty;
  empty.numbers = {1, 2, 3, 4, 127};
  Bytes out;
  write_block_envelope(empty, out);
  // Each number up to 127 takes one byte and each empty section is a lone zero length: 5 + 8 = 13.
  EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 127, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(block_envelope_size(empty), 13u);
}

TEST(BlockEnvelope, WritesSizesAndReadsBack) {
  const Bytes header = {0xAA, 0xBB};
  const Bytes values(200, 0x11);
  BlockEnvelope block;
  block.numbers = {300, 0, 0xFFFFFFFFu, 5, 1};
  block.sections[0] = header;
  block.sections[7] = values;
  Bytes bytes;
  write_block_envelope(block, bytes);
  EXPECT_EQ(bytes.size(), block_envelope_size(block));
  // The numbers take 2, 1, 5, 1 and 1 bytes. The length 200 is above 127 and needs two bytes,
  // while the six empty sections take one each, 221 in all.
  EXPECT_EQ(bytes.size(), 2u + 1 + 5 + 1 + 1 + (1 + 2) + 6 + (2 + 200));
  bytes.push_back(0x99);  // trailing bytes are left unread
  CompactReader in(bytes);
  auto back = read_block_envelope(in);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->numbers, block.numbers);
  EXPECT_EQ(Bytes(back->sections[0].begin(), back->sections[0].end()), header);
  EXPECT_EQ(back->sections[7].size(), 200u);
  EXPECT_EQ(in.remaining(), 1u);

  // The first 19 bytes reach the end of the sixth empty section, so byte 20 is only the first half
  // of the two-byte length 200.
  CompactReader cut(BytesView(bytes).first(20));
  EXPECT_EQ(read_block_envelope(cut).error(), CompactError::UnexpectedEnd);
  // The fifth byte sets bit 32, one past what a 32-bit number holds.
  const Bytes long_number = {0x80, 0x80, 0x80, 0x80, 0x10};
  CompactReader bad(long_number);
  EXPECT_EQ(read_block_envelope(bad).error(), CompactError::BadVarint);
}

TEST(BlockEnvelope, NeighbourErrors) {
  KelmError lamport = lamport_length_error(CompactError::UnexpectedEnd);
  EXPECT_EQ(lamport.text(), "Failed to read lamport length: Hit the end of buffer, expected more data");
  EXPECT_EQ(lamport.to_string(), "Decode error: (Failed to read lamport length: Hit the end of buffer, expected more data)");
  EXPECT_EQ(redact_style_values_error().text(), "Redact dead style values failed: invalid text value");
}

}  // namespace
}  // namespace kelm
