/*
 * Fixes the byte layout of a written snapshot blob and the way its body is split again. The first
 * test follows one blob through the writer, the blob splitter and the section splitter. The others
 * feed hand-built bodies straight to the section splitter, covering each refusal text and the line
 * between an empty state and no state.
 */
#include "kelm/snapshot/fast_snapshot.hpp"

#include <gtest/gtest.h>

#include "kelm/encoding/blob_header.hpp"

namespace kelm {
namespace {

// Spells out the little-endian bytes without the writer's helper, so the expected layout does not
// depend on the code under test.
Bytes le32(std::uint32_t n) {
  return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
          static_cast<std::uint8_t>(n >> 24)};
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(FastSnapshot, WrittenBlobHasExactLayoutAndVerifies) {
  FastSnapshotSections sections{Bytes{1, 2, 3}, std::nullopt, Bytes{9}};
  auto blob = write_fast_snapshot_blob(sections);
  ASSERT_TRUE(blob.ok());
  // The fixed 34 bytes are a 22-byte header and three 4-byte lengths; the sections add 3, 1 for
  // the marker and 1.
  ASSERT_EQ(blob->size(), 34u + 3 + 1 + 1);
  // Holds only while the writer reserves exactly what it appends, so a change to the layout must
  // also change the reserve.
  EXPECT_EQ(blob->capacity(), blob->size());
  EXPECT_EQ(Bytes(blob->begin(), blob->begin() + 4), (Bytes{'k', 'e', 'l', 'm'}));
  EXPECT_EQ(Bytes(blob->begin() + 4, blob->begin() + 16), Bytes(12, 0));
  EXPECT_EQ((*blob)[20], 0);
  EXPECT_EQ((*blob)[21], 3);
  EXPECT_EQ(Bytes(blob->begin() + 22, blob->end()),
            cat({le32(3), {1, 2, 3}, le32(1), {'E'}, le32(1), {9}}));
  auto parts = split_blob(*blob, true);
  ASSERT_TRUE(parts.ok());
  auto views = split_fast_snapshot(parts->body);
  ASSERT_TRUE(views.ok());
  EXPECT_EQ(Bytes(views->oplog_bytes.begin(), views->oplog_bytes.end()), (Bytes{1, 2, 3}));
  EXPECT_FALSE(views->state_bytes.has_value());
  EXPECT_EQ(views->shallow_root_state_bytes.size(), 1u);
}

TEST(FastSnapshot, SplitterRefusesEveryMalformedBodyWithItsText) {
  // Eleven zero bytes read as two empty sections and leave three bytes, one short of the next
  // length. The bodies with a bad length each promise more bytes than follow, such as 5 with only
  // 2 present.
  const std::pair<Bytes, const char*> cases[] = {
      {Bytes(11, 0), "decode_snapshot: unexpected end of snapshot bytes"},
      {Bytes{}, "decode_snapshot: unexpected end of snapshot bytes"},
      {cat({le32(5), {1, 2}}), "decode_snapshot: invalid oplog bytes length"},
      {cat({le32(0), le32(3), {1}}), "decode_snapshot: invalid state bytes length"},
      {cat({le32(0), le32(0), le32(2), {7}}), "decode_snapshot: invalid shallow root bytes length"},
      {cat({le32(0), le32(0), le32(0), {0}}), "decode_snapshot: trailing bytes after snapshot"},
      {cat({le32(0), le32(0)}), "decode_snapshot: unexpected end of snapshot bytes"},
  };
  for (const auto& [body, text] : cases) {
    auto views = split_fast_snapshot(body);
    ASSERT_FALSE(views.ok()) << text;
    EXPECT_EQ(views.error().kind(), KelmErrorKind::DecodeError);
    EXPECT_EQ(views.error().text(), text);
  }
}

TEST(FastSnapshot, StateMarkerOnlyWhenTheSectionIsExactlyE) {
  // Twelve zero bytes are three lengths of 0, the shortest body that is accepted.
  auto zeros = split_fast_snapshot(Bytes(12, 0));
  ASSERT_TRUE(zeros.ok());
  ASSERT_TRUE(zeros->state_bytes.has_value());  // an empty state is still a state
  EXPECT_TRUE(zeros->state_bytes->empty());
  auto other = split_fast_snapshot(cat({le32(0), le32(1), {'F'}, le32(0)}));
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE(other->state_bytes.has_value());
  auto none = split_fast_snapshot(cat({le32(0), le32(1), {'E'}, le32(0)}));
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->state_bytes.has_value());
}

}  // namespace
}  // namespace kelm
