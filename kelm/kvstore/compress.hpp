// Block payload compression of the key-value table: stored as is, or as one LZ4 frame.
//
//   kelm::compress_block(payload, out, kelm::CompressionType::LZ4);
//   auto r = kelm::decompress_block(stored, out, kelm::CompressionType::LZ4);  // LZ4's message on error
//   auto len = kelm::decompress_stream(stored, kelm::CompressionType::LZ4, [&](kelm::BytesView piece) { … });
#pragma once

#include <cstdint>
#include <functional>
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
// Hands the decoded payload to sink in pieces of at most 64 KiB and returns its length, holding
// one piece at a time, so a frame that expands a thousandfold costs no more memory than a plain
// one. The same cap and errors as decompress_block.
base::Result<std::uint64_t, KelmError> decompress_stream(BytesView stored, CompressionType compression,
                                                         const std::function<void(BytesView)>& sink);

}  // namespace kelm
