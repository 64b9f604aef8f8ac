/*
 * Pins the bytes of the blob header and the exact refusals of its reader. Most cases start from a
 * blob made by write_blob_with_header and alter a byte or two, so a failure points at one rule.
 * The MD5 form is put together by hand, because the writer stores an xxHash32 digest.
 */
#include <gtest/gtest.h>

#include "kelm/encoding/blob_header.hpp"
#include "kelm/encoding/checksum.hpp"

namespace kelm {
namespace {

Bytes empty_updates_blob() {
  auto blob = write_blob_with_header(EncodeMode::FastUpdates, 0, [](Bytes&) -> base::Result<void, KelmError> {
    return {};
  });
  return std::move(blob).value();
}

TEST(Checksums, PublishedVectors) {
  // xxHash32 of the empty input with seed 0 and of "abc"; MD5 of "abc".
  EXPECT_EQ(xxhash32({}, 0), 0x02CC5D05u);
  EXPECT_EQ(xxhash32(as_bytes_view("abc"), 0), 0x32D153FFu);
  // Compares all 16 bytes as hex, so a wrong byte order within the digest's words would show here.
  EXPECT_EQ(to_hex(md5(as_bytes_view("abc"))), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(BlobHeader, WrittenLayout) {
  Bytes blob = empty_updates_blob();
  ASSERT_EQ(blob.size(), 22u);
  EXPECT_EQ(std::string(blob.begin(), blob.begin() + 4), "kelm");
  for (int i = 4; i < 16; ++i) EXPECT_EQ(blob[i], 0) << i;
  EXPECT_EQ(blob[20], 0);
  EXPECT_EQ(blob[21], 4);
  // With an empty body the digest covers just the two mode bytes, 00 04.
  std::uint32_t digest = xxhash32(Bytes{0, 4}, kBlobChecksumSeed);
  EXPECT_EQ(load_u32_le(blob.data() + 16), digest);
  auto parts = split_blob(blob, true);
  ASSERT_TRUE(parts.ok());
  EXPECT_EQ(parts->mode, EncodeMode::FastUpdates);
  EXPECT_TRUE(parts->body.empty());
  EXPECT_EQ(parts->covered.size(), 2u);
}

// The stored digest stays as it was, so a new mode that parses fails at verification instead,
// while a mode the parser refuses does not get that far.
Bytes with_mode(std::uint8_t hi, std::uint8_t lo) {
  Bytes blob = empty_updates_blob();
  blob[20] = hi;
  blob[21] = lo;
  return blob;
}

TEST(BlobHeader, Refusals) {
  Bytes upper = empty_updates_blob();
  upper[0] = 'K';
  struct Case {
    Bytes blob;
    std::string error;
  };
  const std::string future = "\" is incompatible. Kelm's encoding is backward compatible but not forward compatible. "
                             "Please upgrade the version of Kelm to support this version of the exported data.";
  // The 21 bytes are one short of a header, and length is checked before the magic. Modes 01 00
  // and 03 00 show that the high byte counts, and 00 03 is a valid mode that gets through parsing
  // and fails on the checksum.
  const Case cases[] = {
      {Bytes(21, 'k'), "Decode error: (Invalid import data)"},
      {upper, "Decode error: (Invalid magic bytes)"},
      {with_mode(0, 0), "Decode error: Encoding version \"0" + future},
      {with_mode(0, 5), "Decode error: Encoding version \"5" + future},
      {with_mode(0, 0xff), "Decode error: (Invalid import mode `Auto` in encoded blob)"},
      {with_mode(1, 0), "Decode error: Encoding version \"256" + future},
      {with_mode(3, 0), "Decode error: Encoding version \"768" + future},
      {with_mode(0, 3), "Decode error: Checksum mismatch. The data is corrupted."},
  };
  for (const auto& c : cases) {
    auto got = split_blob(c.blob, true);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().to_string(), c.error);
  }
  // Without verification a mode change alone passes.
  EXPECT_TRUE(split_blob(with_mode(0, 3), false).ok());
}

TEST(BlobHeader, ChecksumCoverage) {
  auto blob = write_blob_with_header(EncodeMode::FastSnapshot, 64, [](Bytes& out) -> base::Result<void, KelmError> {
    append(out, as_bytes_view("body bytes"));
    return {};
  });
  ASSERT_TRUE(blob.ok());
  Bytes good = *blob;
  // The Fast modes do not compare bytes 4 to 15, so altering them changes nothing.
  for (std::size_t i = 4; i < 16; ++i) {
    Bytes b = good;
    b[i] ^= 0x5a;
    EXPECT_TRUE(split_blob(b, true).ok()) << i;
  }
  // The reason for refusal varies with the position: 16 to 19 alter the stored digest, byte 20
  // turns mode 3 into 259, byte 21 turns it into 2 and so selects the MD5 check, and from 22 on
  // the body no longer matches.
  for (std::size_t i = 16; i < good.size(); ++i) {
    Bytes b = good;
    b[i] ^= 0x01;
    EXPECT_FALSE(split_blob(b, true).ok()) << i;
  }
  // The digest big-endian is a mismatch.
  Bytes be = good;
  std::reverse(be.begin() + 16, be.begin() + 20);
  EXPECT_EQ(split_blob(be, true).error().kind(), KelmErrorKind::DecodeChecksumMismatchError);
  auto shared = split_blob(std::make_shared<const Bytes>(good), true);
  ASSERT_TRUE(shared.ok());
  EXPECT_EQ(as_string_view(shared->body), "body bytes");
}

TEST(BlobHeader, OutdatedModesUseMd5) {
  Bytes blob = {'k', 'e', 'l', 'm'};
  Bytes covered = {0, 2, 'x', 'y'};
  auto digest = md5(covered);
  // The MD5 digest fills the whole field, bytes 4 to 19, and the mode bytes it covers follow at
  // 20.
  blob.insert(blob.end(), digest.begin(), digest.end());
  blob.insert(blob.end(), covered.begin(), covered.end());
  auto parts = split_blob(blob, true);
  ASSERT_TRUE(parts.ok());
  EXPECT_EQ(parts->mode, EncodeMode::OutdatedSnapshot);
  // Byte 5 lies in the part that the Fast modes leave out; the MD5 check compares it.
  blob[5] ^= 1;
  EXPECT_EQ(split_blob(blob, true).error().kind(), KelmErrorKind::DecodeChecksumMismatchError);
}

TEST(BlobHeader, BodyWriterErrorPassesThrough) {
  auto blob = write_blob_with_header(EncodeMode::FastUpdates, 0, [](Bytes&) -> base::Result<void, KelmError> {
    return base::Err(KelmError::unknown("boom"));
  });
  ASSERT_FALSE(blob.ok());
  // The callback's own error comes back as it was, without a decode prefix.
  EXPECT_EQ(blob.error().to_string(), "Unknown Error (boom)");
}

}  // namespace
}  // namespace kelm
