/*
 * Pins the stored form of a map state byte by byte and the error text for each kind of malformed
 * body. Expected bodies are put together by hand, with peer_bytes supplying the fixed-width peer
 * ids, so a change in layout fails here even if encoder and decoder still agree with each other.
 */
#include "kelm/container/map/map_state_codec.hpp"

#include <gtest/gtest.h>

#include "kelm/state_codec/state_value_codec.hpp"

namespace kelm::map_state_codec_test {
namespace {

Bytes encode(const MapState& s) {
  Bytes out;
  map_state_encode(s, out);
  return out;
}

// A peer id takes eight little-endian bytes, unlike the counts and clocks, which are variable
// length.
Bytes peer_bytes(PeerID p) {
  Bytes out;
  write_u64_le(out, p);
  return out;
}

TEST(MapStateCodec, BodiesHaveTheirExactBytes) {
  // An empty map is three zero counts: no values, no deleted keys, no peers.
  EXPECT_EQ(encode(MapState()), (Bytes{0x00, 0x00, 0x00}));
  EXPECT_TRUE(decode_map_state_body(Bytes{0x00, 0x00, 0x00}).ok());

  MapState s;
  s.insert("a", MapValue{KelmValue(1), 3, 7});
  s.insert("b", MapValue{std::nullopt, 5, 9});
  // One present key a with the value 1 as 03 02, then one deleted key b, then the count of two
  // peers whose ids follow.
  Bytes expected{0x01, 0x01, 'a', 0x03, 0x02, 0x01, 0x01, 'b', 0x02};
  for (PeerID p : {7, 9}) {
    Bytes b = peer_bytes(p);
    expected.insert(expected.end(), b.begin(), b.end());
  }
  // Clocks in key order: a has peer index 0 and Lamport time 3, b has peer index 1 and Lamport
  // time 5.
  expected.insert(expected.end(), {0x00, 0x03, 0x01, 0x05});
  EXPECT_EQ(encode(s), expected);
  auto back = decode_map_state_body(expected);
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  EXPECT_EQ(*back->get("a"), KelmValue(1));
  EXPECT_EQ(back->get("b"), nullptr);
  EXPECT_EQ(back->entry("b")->lamp, 5u);
  EXPECT_EQ(back->entry("b")->peer, 9u);
  EXPECT_EQ(back->present_len(), 1u);
  EXPECT_EQ(encode(*back), expected);
}

TEST(MapStateCodec, PeersStandOnceInOrderOfFirstKey) {
  MapState s;
  s.insert("z", MapValue{KelmValue(1), 1, 5});
  s.insert("m", MapValue{std::nullopt, 2, 9});
  s.insert("a", MapValue{KelmValue(2), 3, 9});
  Bytes bytes = encode(s);
  // Section 3 starts after the values and the one deleted key: peers 9 then 5.
  Bytes tail(bytes.end() - 23, bytes.end());
  Bytes expected{0x02};
  for (PeerID p : {9, 5}) {
    Bytes b = peer_bytes(p);
    expected.insert(expected.end(), b.begin(), b.end());
  }
  // Keys are walked as a, m, z, so peer 9 is met first and gets index 0 although z was inserted
  // first with peer 5. The clocks are (0, 3), (0, 2) and (1, 1).
  expected.insert(expected.end(), {0x00, 0x03, 0x00, 0x02, 0x01, 0x01});
  EXPECT_EQ(tail, expected);
}

TEST(MapStateCodec, AnyEntryOrderInTheValuesDecodesTheSame) {
  // Entries b then a in section 1, clocks in key order.
  Bytes bytes{0x02, 0x01, 'b', 0x03, 0x04, 0x01, 'a', 0x03, 0x02, 0x00, 0x01};
  Bytes p = peer_bytes(4);
  bytes.insert(bytes.end(), p.begin(), p.end());
  bytes.insert(bytes.end(), {0x00, 0x01, 0x00, 0x02});
  auto s = decode_map_state_body(bytes);
  ASSERT_TRUE(s.ok()) << s.error().to_string();
  // The first clock belongs to a, although b comes first among the values.
  EXPECT_EQ(s->entry("a")->lamp, 1u);
  EXPECT_EQ(s->entry("b")->lamp, 2u);
}

// A body with no values, the single deleted key k and a peer table holding only peer 4. The caller
// supplies the clock bytes, so index 0 is the one valid peer.
Bytes one_key_body(Bytes clock) {
  Bytes bytes{0x00, 0x01, 0x01, 'k', 0x01};
  Bytes p = peer_bytes(4);
  bytes.insert(bytes.end(), p.begin(), p.end());
  bytes.insert(bytes.end(), clock.begin(), clock.end());
  return bytes;
}

TEST(MapStateCodec, MalformedBodiesAreRefusedWithTheirTexts) {
  // FF FF FF FF 0F is 4294967295, the largest Lamport time accepted; 80 80 80 80 10 in the cases
  // below is one more and is refused.
  auto tombstone = decode_map_state_body(one_key_body({0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
  ASSERT_TRUE(tombstone.ok());
  EXPECT_EQ(tombstone->entry("k")->lamp, 4294967295u);
  EXPECT_EQ(tombstone->get("k"), nullptr);

  // The second row has both a bad peer index and too large a Lamport time, and expects the
  // overflow text because that check comes first. The row with three zero bytes has a complete
  // clock plus one leftover byte, which fails with the bare prefix.
  const std::pair<Bytes, const char*> cases[] = {
      {one_key_body({0x00, 0x80, 0x80, 0x80, 0x80, 0x10}), "Decode map state failed: lamport overflow"},
      {one_key_body({0x01, 0x80, 0x80, 0x80, 0x80, 0x10}), "Decode map state failed: lamport overflow"},
      {one_key_body({0x01, 0x00}), "Decode map state failed: peer index out of range"},
      {one_key_body({0x00}), "Decode map state failed: invalid integer"},
      {one_key_body({0x00, 0x00, 0x00}), "Decode map state failed"},
      {Bytes{0x00, 0x02, 0x01, 'k'}, "Decode map keys_with_none_value failed"},
      {Bytes{0x00, 0x01, 0x01, 0xFF}, "Decode map keys_with_none_value failed"},
      {Bytes{0x00, 0x00, 0x01, 0x01}, "Decode map state failed: truncated peer table"},
      {Bytes{0x01, 0x01, 'k', 0x00, 0x01, 0x01, 'k', 0x00}, "Decode map state failed: key is both present and deleted"},
  };
  for (const auto& [bytes, text] : cases) {
    auto r = decode_map_state_body(bytes);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error().kind(), KelmErrorKind::DecodeError);
    EXPECT_EQ(r.error().text(), text);
  }
  // The type of the value is checked before any bytes are read, so empty input still gives this
  // text.
  EXPECT_EQ(decode_map_state(KelmValue::list({}), {}).error().text(), "Decode map state failed: value is not a map");
}

}  // namespace
}  // namespace kelm::map_state_codec_test
