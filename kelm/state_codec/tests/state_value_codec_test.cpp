/*
 * Pins the byte form of state values in both directions. Most tests go through the encode and
 * decode helpers, which give the value codec a fresh buffer or reader, and compare with bytes
 * written out by hand. A format change therefore fails here even if encoder and decoder still
 * agree with each other. The remaining tests cover the section and id readers, whose input carries
 * no leading value tag.
 */
#include "kelm/state_codec/state_value_codec.hpp"

#include <gtest/gtest.h>

namespace kelm::state_value_codec_test {
namespace {

Bytes encode(const KelmValue& v) {
  Bytes out;
  encode_state_value(v, out);
  return out;
}

// Reads one value from the front and does not itself check that the reader is used up, so leftover
// bytes would not show in these tests.
base::Result<KelmValue, KelmError> decode(const Bytes& bytes) {
  CompactReader in(bytes);
  return decode_state_value(in);
}

std::string error_text(const base::Result<KelmValue, KelmError>& r) { return std::string(r.error().text()); }

struct RoundTripCase {
  const char* name;
  KelmValue value;
  Bytes bytes;
};

TEST(StateValueCodec, ScalarsAndEmptyCollectionsHaveFixedBytesAndRoundTrip) {
  // Integers are zigzag varints: -1 is stored as 1, and 1 as 2. Doubles are eight bytes, low byte
  // first, so 0.5 (0x3FE0000000000000) ends in E0 3F. The map case is given as b, a but its bytes
  // hold a first, so output order does not follow the order of construction.
  const RoundTripCase cases[] = {
      {"null", KelmValue(), {0x00}},
      {"true", KelmValue(true), {0x01, 0x01}},
      {"false", KelmValue(false), {0x01, 0x00}},
      {"half", KelmValue(0.5), {0x02, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}},
      {"minus one", KelmValue(std::int64_t(-1)), {0x03, 0x01}},
      {"empty string", KelmValue::string(""), {0x04, 0x00}},
      {"empty list", KelmValue::list({}), {0x05, 0x00}},
      {"empty map", KelmValue::map({}), {0x06, 0x00}},
      {"root container", KelmValue::container(ContainerID::root("a", ContainerType::list())),
       {0x07, 0x00, 0x01, 'a', 0x02}},
      {"normal container", KelmValue::container(ContainerID::normal(3, -1, ContainerType::text())),
       {0x07, 0x01, 0x03, 0x01, 0x00}},
      {"binary", KelmValue::binary({1, 2}), {0x08, 0x02, 0x01, 0x02}},
      {"map", KelmValue::map({{"b", KelmValue(1)}, {"a", KelmValue::list({KelmValue()})}}),
       {0x06, 0x02, 0x01, 'a', 0x05, 0x01, 0x00, 0x01, 'b', 0x03, 0x02}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encode(c.value), c.bytes);
    // Decodes the table's bytes, not the encoder's output, so a mistake shared by both directions
    // cannot cancel out.
    auto back = decode(c.bytes);
    ASSERT_TRUE(back.ok()) << back.error().to_string();
    EXPECT_EQ(*back, c.value);
  }
}

TEST(StateValueCodec, ContainerTypeBytesAreTheirOwnNumbering) {
  const std::pair<ContainerType, std::uint8_t> cases[] = {
      {ContainerType::text(), 0}, {ContainerType::map(), 1}, {ContainerType::list(), 2},
      {ContainerType::movable_list(), 3}, {ContainerType::tree(), 4}, {ContainerType::counter(), 5},
      {ContainerType::from_code(9), 9},
  };
  for (auto [type, byte] : cases) {
    EXPECT_EQ(state_value_type_byte(type), byte);
    EXPECT_EQ(container_type_from_state_value_byte(byte), type);
  }
  // Value tag 7, root form 0, a one-byte name, then type byte 9. An unknown type byte is carried
  // through as its code, whereas an unknown value tag or id form is an error.
  auto unknown = decode({0x07, 0x00, 0x01, 'x', 0x09});
  ASSERT_TRUE(unknown.ok());
  EXPECT_EQ(unknown->as_container().container_type(), ContainerType::from_code(9));
}

TEST(StateValueCodec, DeepNestingIsWrittenAndReadWithoutRecursion) {
  KelmValue v = KelmValue::list({});
  for (int i = 0; i < 100000; ++i) v = KelmValue::list({v});
  Bytes bytes = encode(v);
  // Each list costs two bytes, tag and count. The 100000 wrappers plus the innermost empty list
  // give 200002.
  EXPECT_EQ(bytes.size(), 2u * 100001);
  auto back = decode(bytes);
  ASSERT_TRUE(back.ok());
  // Compares bytes rather than values, so the check does not rest on how operator== copes with
  // this depth.
  EXPECT_EQ(encode(*back), bytes);
}

TEST(StateValueCodec, MalformedInputFailsWithTheSnapshotValueTexts) {
  // The list count FF FF FF 0F is 33554431 with a single null behind it, so the input runs out. In
  // the integer case nine FF bytes fill 63 bits, and a tenth byte of 2 would set bit 64, beyond a
  // 64-bit varint. Map keys get the same UTF-8 check as strings.
  const std::pair<Bytes, const char*> cases[] = {
      {{0x01, 0x02}, "Decode snapshot value failed: Found a bool that wasn't 0 or 1"},
      {{0x05, 0xFF, 0xFF, 0xFF, 0x0F, 0x00}, "Decode snapshot value failed: Hit the end of buffer, expected more data"},
      {{0x04, 0x01, 0xFF}, "Decode snapshot value failed: Tried to parse invalid utf-8"},
      {{0x06, 0x01, 0x01, 0xC0, 0x00}, "Decode snapshot value failed: Tried to parse invalid utf-8"},
      {{0x09}, "Decode snapshot value failed: Deserialization of a record failed"},
      {{0x07, 0x02}, "Decode snapshot value failed: Deserialization of a record failed"},
      {{0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02},
       "Decode snapshot value failed: Found a varint that didn't terminate. Is the usize too big for this platform?"},
      {{0x02, 0x00}, "Decode snapshot value failed: Hit the end of buffer, expected more data"},
  };
  for (const auto& [bytes, text] : cases) {
    auto r = decode(bytes);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error().kind(), KelmErrorKind::DecodeError);
    EXPECT_EQ(error_text(r), text);
  }
}

TEST(StateValueCodec, SectionsReturnTheRemainingBytes) {
  Bytes list{0x02, 0x00, 0x03, 0x04, 0xAA, 0xBB};
  // The section starts at the count: 2 items, null and the integer 2 (zigzag 4), which leaves AA
  // BB as the rest.
  auto l = decode_value_list_section(list);
  ASSERT_TRUE(l.ok());
  EXPECT_EQ(l->value, KelmValue::list({KelmValue(), KelmValue(2)}));
  EXPECT_EQ(Bytes(l->rest.begin(), l->rest.end()), (Bytes{0xAA, 0xBB}));

  // A repeated key keeps the later value.
  Bytes map{0x02, 0x01, 'a', 0x03, 0x02, 0x01, 'a', 0x03, 0x04};
  auto m = decode_value_map_section(map);
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->value, KelmValue::map({{"a", KelmValue(2)}}));
  EXPECT_TRUE(m->rest.empty());

  // A count far beyond the input fails at the end of the bytes, not at an allocation.
  Bytes huge{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00};
  // The count is 2^63 - 1, a well-formed varint, so it is the missing second element that fails.
  auto h = decode_value_list_section(huge);
  ASSERT_FALSE(h.ok());
  EXPECT_EQ(h.error().text(), "Decode snapshot value failed: Hit the end of buffer, expected more data");
}

TEST(StateValueCodec, IdPairsAreAPeerAndAZigzagCounter) {
  Bytes b{0x07, 0x03};
  CompactReader in(b);
  auto id = decode_id_value(in);
  ASSERT_TRUE(id.ok());
  // Peer 7 is a plain varint; the counter's 3 is odd, so zigzag gives -(3 + 1) / 2 = -2.
  EXPECT_EQ(*id, (ID{7, -2}));
}

}  // namespace
}  // namespace kelm::state_value_codec_test
