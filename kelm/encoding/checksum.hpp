// The hashes of the engine's byte formats.
//
//   std::uint32_t h = kelm::xxhash32(bytes, kelm::kBlobChecksumSeed);
//   std::array<std::uint8_t, 16> d = kelm::md5(bytes);
#pragma once

#include <array>
#include <cstdint>

#include "kelm/core/bytes.hpp"

namespace kelm {

// "KELM" read as a little-endian u32.
inline constexpr std::uint32_t kBlobChecksumSeed = 0x4D4C454B;

std::uint32_t xxhash32(BytesView bytes, std::uint32_t seed);
std::array<std::uint8_t, 16> md5(BytesView bytes);

}  // namespace kelm
