/*
 * Turns block payloads into their stored form and back, either unchanged or as one LZ4 frame.
 * Decoding is built on decompress_stream, which feeds a sink piece by piece; decompress_block is
 * that stream with a sink that appends to the output.
 */
#include "kelm/kvstore/compress.hpp"

#include <lz4frame.h>

#include <memory>

#include "kelm/core/panic.hpp"

namespace kelm {

void compress_block(BytesView payload, Bytes& out, CompressionType compression) {
  if (compression == CompressionType::None) {
    append(out, payload);
    return;
  }
  LZ4F_preferences_t prefs{};
  prefs.frameInfo.blockMode = LZ4F_blockIndependent;
  prefs.frameInfo.contentChecksumFlag = LZ4F_noContentChecksum;
  prefs.frameInfo.blockChecksumFlag = LZ4F_noBlockChecksum;
  prefs.frameInfo.contentSize = 0;
  prefs.frameInfo.dictID = 0;
  // The bound is the worst-case frame size, so out grows to it first and shrinks to the bytes
  // written afterwards. payload must not view into out, because the resize may move the buffer.
  std::size_t bound = LZ4F_compressFrameBound(payload.size(), &prefs);
  std::size_t start = out.size();
  out.resize(start + bound);
  std::size_t written = LZ4F_compressFrame(out.data() + start, bound, payload.data(), payload.size(), &prefs);
  if (LZ4F_isError(written)) panic(std::string("lz4 compression failed: ") + LZ4F_getErrorName(written));
  out.resize(start + written);
}

namespace {
struct DctxDeleter {
  void operator()(LZ4F_dctx* d) const { LZ4F_freeDecompressionContext(d); }
};
}  // namespace

base::Result<std::uint64_t, KelmError> decompress_stream(BytesView stored, CompressionType compression,
                                                         const std::function<void(BytesView)>& sink) {
  if (compression == CompressionType::None) {
    // Uncompressed input reaches the sink in a single call, whatever its length.
    sink(stored);
    return std::uint64_t(stored.size());
  }
  LZ4F_dctx* raw = nullptr;
  std::size_t rc = LZ4F_createDecompressionContext(&raw, LZ4F_VERSION);
  if (LZ4F_isError(rc)) return base::Err(KelmError::decode_error(LZ4F_getErrorName(rc)));
  std::unique_ptr<LZ4F_dctx, DctxDeleter> dctx(raw);
  // LZ4 cannot expand a byte into more than 255 bytes; frames hold one block of up to 4 MiB
  // per few bytes at most, so this cap is never hit by an honest frame.
  const std::uint64_t cap = std::uint64_t(stored.size()) * 255 + (std::uint64_t(1) << 16);
  constexpr std::size_t kPiece = 1 << 16;
  Bytes piece(kPiece);
  std::uint64_t total = 0;
  std::size_t in_pos = 0;
  while (true) {
    // Tested before each piece is decoded. For 1000 stored bytes the cap is 255000 + 65536 =
    // 320536.
    if (total >= cap) return base::Err(KelmError::decode_error("ERROR_decompressionFailed"));
    std::size_t dst_size = kPiece;
    std::size_t src_size = stored.size() - in_pos;
    // Both sizes go in as the room and input available and come back as the bytes written and
    // consumed.
    std::size_t hint = LZ4F_decompress(dctx.get(), piece.data(), &dst_size, stored.data() + in_pos, &src_size, nullptr);
    if (LZ4F_isError(hint)) return base::Err(KelmError::decode_error(LZ4F_getErrorName(hint)));
    // The view points into a buffer that the next round overwrites, so the sink must use or copy
    // it before returning.
    if (dst_size > 0) sink(BytesView(piece.data(), dst_size));
    total += dst_size;
    in_pos += src_size;
    if (hint == 0) return total;  // frame complete
    // With the input used up, the decoder may still hold output, so only a round that also
    // produced nothing means a truncated frame.
    if (in_pos >= stored.size() && dst_size == 0) return base::Err(KelmError::decode_error("ERROR_srcSize_wrong"));
  }
}

base::Result<void, KelmError> decompress_block(BytesView stored, Bytes& out, CompressionType compression) {
  const std::size_t start = out.size();
  auto total = decompress_stream(stored, compression, [&](BytesView piece) { append(out, piece); });
  if (!total) {
    // Pieces decoded before the error are already in out; cutting back to start leaves the
    // caller's earlier bytes as they were.
    out.resize(start);
    return base::Err(std::move(total).error());
  }
  return {};
}

}  // namespace kelm
