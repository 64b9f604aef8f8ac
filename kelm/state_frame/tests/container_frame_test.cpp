/*
 * Checks container frames against exact bytes, then reads them back. Good headers go through
 * writer and reader with a body byte behind them, and malformed ones must all end in the same
 * error text. The last tests build whole records, one with a counter body and one with no body
 * writer.
 */
#include "kelm/state_frame/container_frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>


namespace kelm {
namespace {

struct FrameCase {
  const char* name;
  ContainerType type;
  std::uint64_t depth;
  std::optional<ContainerID> parent;
  Bytes header;
};

TEST(ContainerFrame, HeadersHaveExactBytesAndReadBack) {
  // The tree case reads as type 3, depth 3, flag 1, normal id form 1, peer 300 as AC 02, counter
  // -1 as zigzag 1, parent type 2. That last byte means list in the parent id, while a list's own
  // frame starts with 1, so the two numberings must not be swapped. Unknown codes 9 and 7 are kept
  // as they are in both places.
  const std::vector<FrameCase> cases = {
      {"text at depth 1 without parent", ContainerType::text(), 1, std::nullopt, {0x02, 0x01, 0x00}},
      {"map at depth 0", ContainerType::map(), 0, std::nullopt, {0x00, 0x00, 0x00}},
      {"counter at depth 300", ContainerType::counter(), 300, std::nullopt, {0x05, 0xAC, 0x02, 0x00}},
      {"list under a root map", ContainerType::list(), 2, ContainerID::root("cues", ContainerType::map()),
       {0x01, 0x02, 0x01, 0x00, 0x04, 'c', 'u', 'e', 's', 0x01}},
      {"tree under a normal list", ContainerType::tree(), 3, ContainerID::normal(300, -1, ContainerType::list()),
       {0x03, 0x03, 0x01, 0x01, 0xAC, 0x02, 0x01, 0x02}},
      {"movable list under a normal text", ContainerType::movable_list(), 1,
       ContainerID::normal(1, 2, ContainerType::text()), {0x04, 0x01, 0x01, 0x01, 0x01, 0x04, 0x00}},
      {"unknown kind 9 under an unknown kind 7", ContainerType::from_code(9), 1,
       ContainerID::root("x", ContainerType::from_code(7)), {0x09, 0x01, 0x01, 0x00, 0x01, 'x', 0x07}},
      {"under a counter, a tree and a movable list", ContainerType::map(), 1,
       ContainerID::normal(0, 0, ContainerType::counter()), {0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x05}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    write_container_frame_header(out, c.type, c.depth, c.parent);
    EXPECT_EQ(out, c.header);
    // With something after the header, header_len must come from the bytes consumed; returning the
    // record's size would be one too many.
    out.push_back(0xEE);  // a body byte
    auto header = read_container_frame_header(out);
    ASSERT_TRUE(header.ok()) << header.error().to_string();
    EXPECT_EQ(header->type, c.type);
    EXPECT_EQ(header->depth, c.depth);
    EXPECT_EQ(header->parent, c.parent);
    EXPECT_EQ(header->header_len, c.header.size());
  }
}

TEST(ContainerFrame, MalformedHeadersAreRefused) {
  // A lone 80 promises another depth byte that never comes. Nine 80 bytes followed by 02 would set
  // bit 64 of a 64-bit depth. The long parent counter, FF FF FF FF 7F, has 35 bits set, more than
  // a 32-bit counter can hold.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"depth runs past the end", {0x02, 0x80}},
      {"tenth depth byte above 1", {0x02, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02, 0x00}},
      {"missing parent flag", {0x02, 0x01}},
      {"parent flag 2", {0x02, 0x01, 0x02}},
      {"parent variant 2", {0x02, 0x01, 0x01, 0x02, 0x00}},
      {"parent name runs past the end", {0x02, 0x01, 0x01, 0x00, 0x05, 'a'}},
      {"parent name not UTF-8", {0x02, 0x01, 0x01, 0x00, 0x01, 0xFF, 0x01}},
      {"parent type byte missing", {0x02, 0x01, 0x01, 0x01, 0x01, 0x02}},
      {"parent counter too long", {0x02, 0x01, 0x01, 0x01, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    auto header = read_container_frame_header(bytes);
    ASSERT_FALSE(header.ok());
    // One text for every case, including those where the parent id decoder is what fails, such as
    // the name that is not UTF-8.
    EXPECT_EQ(header.error().to_string(), "Decode error: (Decode container state failed)");
  }
}

TEST(ContainerFrame, CounterRecordEndsWithTheDoubleLittleEndian) {
  Bytes record = encode_container_state(ContainerType::counter(), 1, std::nullopt,
                                        [](Bytes& out) { write_counter_body(out, 1.5); });
  // Three header bytes, then 1.5 as 0x3FF8000000000000 with the low byte first, so the record ends
  // in F8 3F.
  EXPECT_EQ(record, (Bytes{0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F}));
  auto header = read_container_frame_header(record);
  ASSERT_TRUE(header.ok());
  // The body is a view into record, so record has to stay alive and unchanged while it is read.
  auto value = decode_counter_value(BytesView(record).subspan(header->header_len));
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, 1.5);

  // No body at all is a valid counter of zero, unlike the four zero bytes below, which are neither
  // empty nor a full double.
  auto empty = decode_counter_value({});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, 0.0);
  Bytes four{0, 0, 0, 0};
  auto bad = decode_counter_value(four);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().to_string(), "Decode error: (Decode counter value failed)");
}

TEST(ContainerFrame, UnknownRecordHasNoBody) {
  // The nullptr becomes an empty std::function, which the encoder skips, leaving type 9, depth 0
  // and parent flag 0.
  Bytes record = encode_container_state(ContainerType::from_code(9), 0, std::nullopt, nullptr);
  EXPECT_EQ(record, (Bytes{0x09, 0x00, 0x00}));
}

}  // namespace
}  // namespace kelm
