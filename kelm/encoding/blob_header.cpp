/*
 * Splits a stored blob into checked header fields and views of its body, and builds such blobs
 * around a body that a callback appends. Reading goes through parse_blob_header first, whose
 * length check is what lets the later fixed offsets be used; the checksum is compared only when
 * the caller asks. Writing lays down a placeholder header, then the body, and patches the digest
 * in last, since it covers both the mode and the body.
 */
#include "kelm/encoding/blob_header.hpp"

#include <algorithm>
#include <cstring>

#include "kelm/encoding/checksum.hpp"

namespace kelm {

namespace {
constexpr std::uint8_t kMagic[4] = {'k', 'e', 'l', 'm'};
const char kAutoText[] = "Invalid import mode `Auto` in encoded blob";
}  // namespace

std::string_view encode_mode_name(EncodeMode mode) {
  switch (mode) {
    case EncodeMode::OutdatedRle: return "OutdatedRle";
    case EncodeMode::OutdatedSnapshot: return "OutdatedSnapshot";
    case EncodeMode::FastSnapshot: return "FastSnapshot";
    case EncodeMode::FastUpdates: return "FastUpdates";
    case EncodeMode::Auto: return "Auto";
  }
  return "Unknown";
}

base::Result<BlobHeader, KelmError> parse_blob_header(BytesView blob) {
  if (blob.size() < kBlobHeaderSize) return base::Err(KelmError::decode_error("Invalid import data"));
  if (std::memcmp(blob.data(), kMagic, 4) != 0) return base::Err(KelmError::decode_error("Invalid magic bytes"));
  // The mode is big-endian, unlike the little-endian digest: bytes 01 00 give 256, which is then
  // refused as a future version.
  std::uint16_t mode = std::uint16_t(blob[20] << 8 | blob[21]);
  // Tested before the range check, which would otherwise report Auto as a future version.
  if (mode == 255) return base::Err(KelmError::decode_error(kAutoText));
  if (mode < 1 || mode > 4) return base::Err(KelmError::incompatible_future_encoding_error(mode));
  BlobHeader header{static_cast<EncodeMode>(mode), {}};
  std::copy(blob.begin() + 4, blob.begin() + 20, header.checksum.begin());
  return header;
}

base::Result<void, KelmError> verify_blob_checksum(EncodeMode mode, const BlobChecksum& checksum,
                                                   BytesView covered) {
  switch (mode) {
    case EncodeMode::OutdatedRle:
    case EncodeMode::OutdatedSnapshot:
      if (md5(covered) != checksum) return base::Err(KelmError::decode_checksum_mismatch_error());
      return {};
    case EncodeMode::FastSnapshot:
    case EncodeMode::FastUpdates:
      // Only the last four bytes of the field count here, blob bytes 16 to 19; bytes 4 to 15 are
      // not compared.
      if (xxhash32(covered, kBlobChecksumSeed) != load_u32_le(checksum.data() + 12)) {
        return base::Err(KelmError::decode_checksum_mismatch_error());
      }
      return {};
    default: return base::Err(KelmError::decode_error(kAutoText));
  }
}

base::Result<BlobParts, KelmError> split_blob(BytesView blob, bool verify) {
  WF_TRY(auto header, parse_blob_header(blob));
  BytesView covered = blob.subspan(20);
  if (verify) WF_TRY_VOID(verify_blob_checksum(header.mode, header.checksum, covered));
  return BlobParts{header.mode, header.checksum, covered, blob.subspan(kBlobHeaderSize)};
}

base::Result<SharedBlobParts, KelmError> split_blob(std::shared_ptr<const Bytes> blob, bool verify) {
  BytesView view = blob ? BytesView(*blob) : BytesView();
  WF_TRY(auto parts, split_blob(view, verify));
  // Moving the pointer leaves the buffer where it is, so the views taken above stay valid. A null
  // pointer became an empty view and has already failed the length check.
  return SharedBlobParts{parts.mode, parts.checksum, std::move(blob), parts.covered, parts.body};
}

base::Result<Bytes, KelmError> write_blob_with_header(EncodeMode mode, std::size_t capacity_hint,
                                                      const BodyWriter& write_body) {
  Bytes out;
  out.reserve(std::max(capacity_hint, kBlobHeaderSize));
  out.insert(out.end(), kMagic, kMagic + 4);
  // Zeroes bytes 4 to 19, so the mode lands at 20 and 21 and the body starts at 22.
  out.resize(20, 0);
  out.push_back(static_cast<std::uint16_t>(mode) >> 8);
  out.push_back(static_cast<std::uint16_t>(mode) & 0xff);
  WF_TRY_VOID(write_body(out));
  std::uint32_t digest = xxhash32(BytesView(out).subspan(20), kBlobChecksumSeed);
  for (int i = 0; i < 4; ++i) out[16 + i] = static_cast<std::uint8_t>(digest >> (8 * i));
  return out;
}

}  // namespace kelm
