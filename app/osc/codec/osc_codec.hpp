// The OSC 1.0 byte codec: big-endian numbers, strings and blobs padded with zero bytes to a
// multiple of four, a type-tag string after the address, bundles as "#bundle", a time tag and
// size-prefixed elements.
//
//   auto bytes = encode_osc_packet(OscPacket{OscMessage{"/a", {OscArg{std::int32_t{1}}}}});
//   // "/a\0\0" ",i\0\0" "\0\0\0\1"
//   auto packet = decode_osc_packet(bytes->data(), bytes->size());   // Result<OscPacket, string>
//
// Decoding never trusts a length: every size and string end is checked against the bytes at
// hand, and bundles and arrays nest at most kMaxOscNesting deep. Bytes after a complete
// top-level packet are not looked at. Encoding refuses what no reader could read back: a string
// holding a NUL byte, an address that reads as a bundle, nesting beyond the limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/osc/codec/osc_packet.hpp"
#include "base/result.hpp"

namespace wrenfold::osc {

inline constexpr std::size_t kMaxOscNesting = 32;

base::Result<std::vector<std::uint8_t>, std::string> encode_osc_packet(const OscPacket& packet);
base::Result<std::vector<std::uint8_t>, std::string> encode_osc_message(const OscMessage& message);
base::Result<OscPacket, std::string> decode_osc_packet(const std::uint8_t* data, std::size_t size);

}  // namespace wrenfold::osc
