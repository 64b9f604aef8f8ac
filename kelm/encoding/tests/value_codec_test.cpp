/*
 * Checks op values against literal bytes and back: a tag byte, then a payload that depends on the
 * tag. Map keys are stored as indexes into a table, so the encoder fills a Keys object and the
 * decoder must be given the same one. Decoding also takes a peer and a counter, from which the ids
 * of child containers are made, as the bytes hold only their type.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelm/encoding/value_codec.hpp"

namespace kelm::value_codec_test {
namespace {

struct Keys {
  std::vector<InternalString> table;
  // Returns the index of an equal key or appends a new one, so a repeated key shares one entry and
  // indexes already handed out stay valid.
  std::uint64_t register_key_index(const InternalString& key) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i] == key) return i;
    }
    table.push_back(key);
    return table.size() - 1;
  }
};

Bytes encode(const KelmValue& v, Keys& keys) {
  Bytes out;
  value_encode(out, v, [&](const InternalString& k) { return keys.register_key_index(k); });
  return out;
}

base::Result<KelmValue, KelmError> decode(const Bytes& bytes, const Keys& keys, Counter counter = 0,
                                          std::uint64_t budget = ~0ULL) {
  ValueReader reader(bytes, budget);
  // Peer 7 is fixed here, which is why the expected container ids in the tests carry it.
  return value_decode_top(reader, keys.table, 7, counter);
}

TEST(ValueCodec, WorkedBytes) {
  Keys keys;
  struct Case {
    KelmValue value;
    Bytes bytes;
  };
  // Integers are signed LEB128, not zigzag: 63 fits in one byte, but 64 would set the sign bit
  // 0x40 and so needs c0 00. Doubles are stored high byte first. The container's id uses peer 7
  // and counter 0 so that it equals what decode builds.
  const Case cases[] = {
      {KelmValue(), {0}},
      {KelmValue(true), {1}},
      {KelmValue(false), {2}},
      {KelmValue(-1), {3, 0x7f}},
      {KelmValue(63), {3, 0x3f}},
      {KelmValue(64), {3, 0xc0, 0x00}},
      {KelmValue(1.0), {4, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0}},
      {KelmValue::string("ab"), {5, 2, 'a', 'b'}},
      {KelmValue::binary({0xff}), {6, 1, 0xff}},
      {KelmValue::list({KelmValue(1), KelmValue()}), {7, 2, 3, 1, 0}},
      {KelmValue::map({{"k", KelmValue(true)}}), {8, 1, 0, 1}},
      {KelmValue::container(ContainerID::normal(ID{7, 0}, ContainerType::from_code(9))), {9, 9}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode(c.value, keys), c.bytes) << debug_string(c.value);
    auto back = decode(c.bytes, keys);
    ASSERT_TRUE(back.ok()) << debug_string(c.value);
    EXPECT_TRUE(value_eq(*back, c.value)) << debug_string(*back);
  }
  // A root container is written as its type alone and reads back as a normal one of the op.
  EXPECT_EQ(encode(KelmValue::container(ContainerID::root("cues", ContainerType::map())), keys), (Bytes{9, 0}));
  EXPECT_EQ(new_root_container_id("cues", ContainerType::map()), ContainerID::root("cues", ContainerType::map()));
}

TEST(ValueCodec, Refusals) {
  Keys keys;
  keys.table.push_back(InternalString("k"));
  // Announces 0x10000001 elements while only 256 bytes follow.
  Bytes big_count{7};
  write_uleb128(big_count, 0x10000001);
  big_count.resize(big_count.size() + 0x100, 0);
  // Among these are an unknown tag, a double one byte short, a list and a map with fewer entries
  // than their counts, invalid UTF-8 in a string, and a container without its type byte.
  const Bytes cases[] = {
      {},
      {10},
      {4, 0x3f, 0xf0, 0, 0, 0, 0, 0},
      {7, 3, 0, 0},
      {8, 3, 0, 0, 0, 0, 0},
      {8, 1, 1, 0},  // key index equal to the table's length
      {5, 2, 0xff, 0xfe},
      {3, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02},
      {9},
      big_count,
  };
  for (const auto& bytes : cases) {
    auto got = decode(bytes, keys);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().kind(), KelmErrorKind::DecodeDataCorruptionError);
  }
  // The bytes refused above as a string are accepted as binary, which has no UTF-8 rule.
  EXPECT_TRUE(decode(Bytes{6, 2, 0xff, 0xfe}, keys).ok());
  // Kind codes from 128 on would collide with the root mark of the container id byte form.
  EXPECT_TRUE(decode(Bytes{9, 0x7f}, keys).ok());
  auto unstorable = decode(Bytes{9, 0x80}, keys);
  ASSERT_FALSE(unstorable.ok());
  EXPECT_EQ(unstorable.error().to_string(), "Decode error: (container kind code 128 is out of range (0 to 127))");
  // The element budget is shared by every list of the reader.
  const Bytes nested{7, 5, 7, 5, 7, 5, 0, 0, 0, 0, 0, 0};
  ValueReader budgeted(nested, 12);
  EXPECT_FALSE(value_decode(budgeted, keys.table, 7, 0).ok());
  // Duplicate keys keep the value read last.
  auto dup = decode(Bytes{8, 2, 0, 3, 1, 0, 3, 2}, keys);
  ASSERT_TRUE(dup.ok());
  EXPECT_EQ(dup->as_map().at("k").as_i64(), 2);
}

TEST(ValueCodec, ChildContainerCounters) {
  Keys keys;
  keys.table.push_back(InternalString("a"));
  keys.table.push_back(InternalString("b"));
  // Each position in the top list adds one to the op's counter, so the children get 10 and 11.
  auto list = decode(Bytes{7, 2, 9, 0, 9, 2}, keys, 10);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->as_list()[0].as_container().counter(), 10);
  EXPECT_EQ(list->as_list()[1].as_container().counter(), 11);
  EXPECT_EQ(list->as_list()[1].as_container().peer(), 7u);
  // The inner list is element 1 and so stands at counter 11; its own positions add nothing, and
  // both of its children share that counter.
  auto nested = decode(Bytes{7, 2, 0, 7, 2, 9, 1, 9, 1}, keys, 10);
  ASSERT_TRUE(nested.ok());
  for (const auto& c : nested->as_list()[1].as_list()) EXPECT_EQ(c.as_container().counter(), 11);
  // Map entries do not advance the counter.
  auto map = decode(Bytes{8, 2, 0, 9, 0, 1, 9, 2}, keys, 10);
  ASSERT_TRUE(map.ok());
  for (const auto& [k, v] : map->as_map()) EXPECT_EQ(v.as_container().counter(), 10);
  // The second element would pass the largest counter, and stays at it instead of wrapping to a
  // negative one.
  auto saturated = decode(Bytes{7, 2, 9, 0, 9, 0}, keys, INT32_MAX);
  for (const auto& c : saturated->as_list()) EXPECT_EQ(c.as_container().counter(), INT32_MAX);
}

TEST(ValueCodec, DeepAndMapOrder) {
  KelmValue v = KelmValue::list({});
  // Wraps the value from the inside out, giving 10001 nested lists with the empty one innermost.
  for (int i = 0; i < 10000; ++i) v = KelmValue::list({std::move(v)});
  Keys keys;
  Bytes bytes = encode(v, keys);
  auto back = decode(bytes, keys);
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(value_eq(*back, v));
  KelmValue map = KelmValue::map({{"x", KelmValue(1)}, {"y", KelmValue::list({KelmValue(2)})}, {"z", KelmValue()}});
  // A fresh table, so that the map's keys get their indexes from zero; decoding below needs this
  // same table.
  Keys mk;
  Bytes mb = encode(map, mk);
  auto mback = decode(mb, mk);
  ASSERT_TRUE(mback.ok());
  EXPECT_TRUE(value_eq(*mback, map));
}

}  // namespace
}  // namespace kelm::value_codec_test
