/*
 * Pins the wire format from both sides: exact bytes out of the encoders, a table of valid and
 * refused messages into the decoder, and a round trip of large blobs.
 */
#include "common/collab_messages/collab_frame.hpp"

#include <gtest/gtest.h>

namespace wrenfold {
namespace {

using namespace std::string_literals;

TEST(CollabFrameTest, EncodesByteExact) {
  EXPECT_EQ(encode_pdf_frame("%PDF"), "\x02%PDF"s);
  EXPECT_EQ(encode_pdf_frame(""), "\x02"s);
  // The s suffix keeps the zero bytes inside the expected string; as a plain literal it would end
  // at the first one.
  EXPECT_EQ(encode_collaboration_frame(CollabDocKind::Show, "vv", "up"), "\x03\x00\x00\x00\x02vvup"s);
  EXPECT_EQ(encode_collaboration_frame(CollabDocKind::Session, "", "u"), "\x04\x00\x00\x00\x00u"s);
  // The literal is split because a, b and c are hex digits and would be read as part of the \x03
  // escape.
  EXPECT_EQ(encode_vv_frame(CollabDocKind::Show, "abc"), "\x05\x00\x00\x00\x03" "abc"s);
  EXPECT_EQ(encode_vv_frame(CollabDocKind::Session, "z"), "\x06\x00\x00\x00\x01z"s);
  // The length is big-endian: 300 is 00 00 01 2C.
  std::string vv(300, 'v');
  EXPECT_EQ(encode_vv_frame(CollabDocKind::Show, vv).substr(0, 5), "\x05\x00\x00\x01\x2c"s);
}

TEST(CollabFrameTest, Decodes) {
  struct Case {
    std::string wire;
    std::optional<CollaborationFrame> frame;
  };
  // The pairs sit on the edges of the rules: an update frame may lack one blob but not both, a
  // version vector must fill its frame exactly, and kinds 0, 1 and 7 lie just outside the known
  // range. A length of ff ff ff ff with 3 bytes behind it must be refused, not read past the end.
  const Case cases[] = {
      {"", std::nullopt},
      {"\x02"s, PdfFrame{""}},
      {"\x02%PDF-1.7"s, PdfFrame{"%PDF-1.7"}},
      {"\x03\x00\x00\x00\x00u"s, CrdtUpdateFrame{CollabDocKind::Show, "", "u"}},
      {"\x03\x00\x00\x00\x00"s, std::nullopt},
      {"\x04\x00\x00\x00\x02vv"s, CrdtUpdateFrame{CollabDocKind::Session, "vv", ""}},
      {"\x03\x00\x00\x00\x02vvupdate"s, CrdtUpdateFrame{CollabDocKind::Show, "vv", "update"}},
      {"\x04\x00\x00\x00\x03vv"s, std::nullopt},
      {"\x03\x00\x00\x00"s, std::nullopt},
      {"\x04"s, std::nullopt},
      {"\x05\x00\x00\x00\x02vv"s, CrdtVvFrame{CollabDocKind::Show, "vv"}},
      {"\x05\x00\x00\x00\x02vvx"s, std::nullopt},
      {"\x06\x00\x00\x00\x00"s, std::nullopt},
      {"\x06\x00\x00\x00\x01z"s, CrdtVvFrame{CollabDocKind::Session, "z"}},
      {"\x06\x00\x00"s, std::nullopt},
      {"\xff\xff\xff\xff\xff"s, std::nullopt},
      {"\x03\xff\xff\xff\xff" "abc"s, std::nullopt},
      {"\x00\x00\x00\x00\x00"s, std::nullopt},
      {"\x01"s, std::nullopt},
      {"\x07\x00\x00\x00\x01z"s, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_collaboration_frame(c.wire), c.frame) << testing::PrintToString(c.wire);
}

TEST(CollabFrameTest, RoundTripsLargeBlobs) {
  // Both sizes exceed 65535, so the length needs more than its low two bytes: 70000 is 00 01 11
  // 70.
  std::string vv(70000, '\x7f');
  std::string update(100000, '\x01');
  auto frame = decode_collaboration_frame(encode_collaboration_frame(CollabDocKind::Session, vv, update));
  EXPECT_EQ(frame, CollaborationFrame(CrdtUpdateFrame{CollabDocKind::Session, vv, update}));
}

}  // namespace
}  // namespace wrenfold
