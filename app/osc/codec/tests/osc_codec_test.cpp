/*
 * Pins the OSC codec to exact wire bytes, error texts and log texts. The message and bundle cases
 * run both ways: a value is encoded, compared with hand-written bytes and decoded back to an equal
 * packet, so a mistake shared by encoder and decoder cannot cancel out. The refusal tests give
 * broken bytes to the decoder and unreadable values to the encoder, and the last test checks the
 * text forms without any wire bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/osc/codec/osc_codec.hpp"
#include "app/osc/codec/osc_text.hpp"

namespace wrenfold::osc::osc_codec_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The length comes from the view, so NUL bytes inside the wire text are kept.
Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

OscArg A(OscArg::Value v) { return OscArg{std::move(v)}; }

// For input that should decode. A failure is recorded and an empty packet returned, so the
// caller's comparison still runs without touching the value of a failed result.
OscPacket decode(const Bytes& b) {
  auto r = decode_osc_packet(b.data(), b.size());
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? *r : OscPacket{};
}

TEST(OscCodec, MessageBytesAreAlignedToFour) {
  struct Case {
    OscMessage message;
    std::string_view wire;
  };
  // The lengths are spelled out because a view made from the bare literal would stop at the first
  // NUL.
  const Case cases[] = {
      {{"/a", {}}, std::string_view("/a\0\0,\0\0\0", 8)},
      {{"/abc", {A(std::int32_t{1})}}, std::string_view("/abc\0\0\0\0,i\0\0\0\0\0\1", 16)},
      {{"/x", {A(-2.5f)}}, std::string_view("/x\0\0,f\0\0\xc0\x20\0\0", 12)},
      {{"/x", {A(std::string("abc"))}}, std::string_view("/x\0\0,s\0\0abc\0", 12)},
      {{"/x", {A(std::string("abcd"))}}, std::string_view("/x\0\0,s\0\0abcd\0\0\0\0", 16)},
      {{"/x", {A(OscBlob{{1, 2, 3, 4, 5}})}},
       std::string_view("/x\0\0,b\0\0\0\0\0\5\1\2\3\4\5\0\0\0", 20)},
      {{"/x", {A(std::int64_t{-2}), A(1.0)}},
       std::string_view("/x\0\0,hd\0\xff\xff\xff\xff\xff\xff\xff\xfe\x3f\xf0\0\0\0\0\0\0", 24)},
      {{"/x", {A(OscTime{1, 2}), A(OscChar{'A'})}},
       std::string_view("/x\0\0,tc\0\0\0\0\1\0\0\0\2\0\0\0A", 20)},
      {{"/x", {A(OscColor{1, 2, 3, 4}), A(OscMidi{0, 0x90, 60, 100})}},
       std::string_view("/x\0\0,rm\0\1\2\3\4\0\x90\x3c\x64", 16)},
      {{"/x", {A(true), A(false), A(OscNil{}), A(OscInf{})}}, std::string_view("/x\0\0,TFNI\0\0\0", 12)},
      {{"/x", {A(OscArray{{A(std::int32_t{7}), A(OscArray{})}})}},
       std::string_view("/x\0\0,[i[]]\0\0\0\0\0\7", 16)},
  };
  for (const auto& c : cases) {
    auto encoded = encode_osc_message(c.message);
    // Stops here on failure, since the next lines read the encoded value.
    ASSERT_TRUE(encoded.ok()) << c.message.address;
    EXPECT_EQ(*encoded, bytes(c.wire)) << osc_message_text(c.message);
    EXPECT_EQ(decode(*encoded), OscPacket{c.message}) << osc_message_text(c.message);
  }
}

// An element's size leaves out its own four size bytes. The inner bundle is a 16-byte header plus
// 4 + 8 for its message, which is 28 or 0x1c, so it fills 32 bytes of the outer one.
TEST(OscCodec, BundlesNestAndKeepTheirTimeTag) {
  OscBundle inner{{0, 1}, {OscPacket{OscMessage{"/b", {}}}}};
  OscBundle outer{{5, 6}, {OscPacket{OscMessage{"/a", {}}}, OscPacket{inner}}};
  auto encoded = encode_osc_packet(OscPacket{outer});
  ASSERT_TRUE(encoded.ok());
  const std::string_view wire(
      "#bundle\0\0\0\0\5\0\0\0\6"
      "\0\0\0\x08/a\0\0,\0\0\0"
      "\0\0\0\x1c#bundle\0\0\0\0\0\0\0\0\1\0\0\0\x08/b\0\0,\0\0\0",
      16 + 12 + 32);
  EXPECT_EQ(*encoded, bytes(wire));
  EXPECT_EQ(decode(*encoded), OscPacket{outer});
  // A bundle may end right after its time tag and then holds no elements.
  EXPECT_EQ(decode(bytes(std::string_view("#bundle\0\0\0\0\0\0\0\0\1", 16))),
            (OscPacket{OscBundle{{0, 1}, {}}}));
}

TEST(OscCodec, MessageWithoutTypeTagsHasNoArguments) {
  EXPECT_EQ(decode(bytes(std::string_view("/old\0\0\0\0", 8))), (OscPacket{OscMessage{"/old", {}}}));
}

TEST(OscCodec, MalformedPacketsAreRefusedWithAReason) {
  struct Case {
    std::string_view wire;
    std::string_view error;
  };
  // The int case stops at 10 bytes, leaving two of the four its value needs. Blob lengths
  // 0x7fffffff and 0xffffffff must both count as truncated, whether the length is read as signed
  // or not. A bundle element is refused with size 9, and with size 12 when four bytes are left.
  const Case cases[] = {
      {std::string_view("", 0), "empty datagram"},
      {std::string_view("/abc", 4), "unterminated OSC address"},
      {std::string_view("/a\0\0,ii", 7), "unterminated type tag string"},
      {std::string_view("/a\0\0i\0\0\0", 8), "the type tag string must begin with ','"},
      {std::string_view("/a\0\0,i\0\0\0\0", 10), "truncated int argument"},
      {std::string_view("/a\0\0,s\0\0abcd", 12), "unterminated string argument"},
      {std::string_view("/a\0\0,b\0\0\x7f\xff\xff\xff", 12), "truncated blob argument"},
      {std::string_view("/a\0\0,b\0\0\xff\xff\xff\xff", 12), "truncated blob argument"},
      {std::string_view("/a\0\0,[i\0\0\0\0\1", 12), "unclosed array in the type tags"},
      {std::string_view("/a\0\0,]\0\0", 8), "unexpected ']' in the type tags"},
      {std::string_view("/a\0\0,x\0\0", 8), "unknown type tag 'x'"},
      {std::string_view("#bundle\0\0\0\0\0", 12), "truncated bundle time tag"},
      {std::string_view("#bundle\0\0\0\0\0\0\0\0\1\0\0\0\x09/a\0\0,\0\0\0", 28), "bad bundle element size"},
      {std::string_view("#bundle\0\0\0\0\0\0\0\0\1\0\0\0\x0c/a\0\0", 24), "bad bundle element size"},
  };
  for (const auto& c : cases) {
    auto r = decode_osc_packet(reinterpret_cast<const std::uint8_t*>(c.wire.data()), c.wire.size());
    ASSERT_FALSE(r.ok()) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(OscCodec, NestingIsBounded) {
  std::string tags = ",";
  tags.append(kMaxOscNesting + 1, '[');
  tags.append(kMaxOscNesting + 1, ']');
  std::string wire("/a\0\0", 4);
  wire += tags;
  // Adds one to four NULs, so the tag string is terminated whatever its length.
  wire.append(4 - tags.size() % 4, '\0');
  auto r = decode_osc_packet(reinterpret_cast<const std::uint8_t*>(wire.data()), wire.size());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "OSC arrays nest too deeply");

  OscPacket deep{OscMessage{"/m", {}}};
  // Runs kMaxOscNesting + 1 times, which puts the message one bundle deeper than the limit.
  for (std::size_t i = 0; i <= kMaxOscNesting; ++i) deep = OscPacket{OscBundle{{0, 1}, {deep}}};
  EXPECT_FALSE(encode_osc_packet(deep).ok());
}

// A reader ends a string at its first NUL, so text holding one would come back shorter, and the
// address "#bundle" would read as the start of a bundle. A missing leading slash is no reason to
// refuse.
TEST(OscCodec, EncoderRefusesWhatNoReaderCouldReadBack) {
  EXPECT_FALSE(encode_osc_message({std::string("/a\0b", 4), {}}).ok());
  EXPECT_FALSE(encode_osc_message({"/a", {A(std::string("x\0y", 3))}}).ok());
  EXPECT_FALSE(encode_osc_message({"#bundle", {}}).ok());
  EXPECT_TRUE(encode_osc_message({"hello", {}}).ok());
}

TEST(OscText, ArgumentsAndMessagesHaveTheirLogText) {
  struct Case {
    OscArg arg;
    std::string text;
  };
  // The largest float needs only the digits 34028235, and zeros fill the rest of its 39 places.
  // Minus zero keeps its sign.
  const Case cases[] = {
      {A(std::int32_t{-3}), "-3"},
      {A(1.0f), "1"},
      {A(0.5f), "0.5"},
      {A(0.1f), "0.1"},
      {A(1e20f), "100000000000000000000"},
      {A(std::numeric_limits<float>::max()), "340282350000000000000000000000000000000"},
      {A(1.5e-7f), "0.00000015"},
      {A(-2.5f), "-2.5"},
      {A(-0.0f), "-0"},
      {A(123.456f), "123.456"},
      {A(1e300), "1" + std::string(300, '0')},
      {A(-1.25e-5), "-0.0000125"},
      {A(16777216.0f), "16777216"},
      {A(std::numeric_limits<float>::quiet_NaN()), "NaN"},
      {A(-std::numeric_limits<float>::infinity()), "-inf"},
      {A(0.1), "0.1"},
      {A(std::string("cue 5")), "cue 5"},
      {A(OscBlob{{1, 2, 3, 4}}), "Blob(4 bytes)"},
      {A(OscTime{1, 2}), "Time(seconds: 1, fraction: 2)"},
      {A(std::int64_t{-9000000000}), "-9000000000"},
      {A(OscChar{0xE9}), "\xc3\xa9"},
      {A(OscColor{1, 2, 3, 4}), "Color(red: 1, green: 2, blue: 3, alpha: 4)"},
      {A(OscMidi{0, 144, 60, 100}), "MIDI(port: 0, status: 144, data1: 60, data2: 100)"},
      {A(true), "true"},
      {A(OscArray{{A(std::int32_t{1}), A(std::string("x"))}}), "Array([1, x])"},
      {A(OscNil{}), "Nil"},
      {A(OscInf{}), "Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(osc_argument_text(c.arg), c.text);
  EXPECT_EQ(osc_message_text({"/wrenfold/go", {}}), "/wrenfold/go");
  EXPECT_EQ(osc_message_text({"/wrenfold/go", {A(std::int32_t{3}), A(std::string("cue 5"))}}), "/wrenfold/go 3, cue 5");
  EXPECT_EQ(osc_message_text({"/x", {A(OscBlob{{1, 2, 3, 4}}), A(true)}}), "/x Blob(4 bytes), true");
}

}  // namespace
}  // namespace wrenfold::osc::osc_codec_test
