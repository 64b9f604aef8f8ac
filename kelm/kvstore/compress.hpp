// Block payload compression of the key-value table: stored as is, or as one LZ4 frame.
//
//   kelm::compress_block(payload, out, kelm::CompressionType::LZ4);
//   auto r = kelm::decompress_block(stored, out, kelm::CompressionType::LZ4);  // LZ4's message on error
#pragma once

#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

enum class CompressionType : std::uint8_t { None = 0, LZ4 = 1 };

// Appends the payload as is, or as an LZ4 frame with independent blocks and no checksums or
// content size (frame flag byte 0x60).
void compress_block(BytesView payload, Bytes& out, CompressionType compression);
// Appends the decoded payload. Output is capped by what the input can expand to, so a hostile
// frame cannot make it allocate without bound.
base::Result<void, KelmError> decompress_block(BytesView stored, Bytes& out, CompressionType compression);

}  // namespace kelm
