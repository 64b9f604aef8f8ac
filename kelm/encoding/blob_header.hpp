// The 22-byte header of every document blob: "kelm", a 16-byte checksum field, the mode.
//
//   auto parts = kelm::split_blob(bytes, /*verify=*/true);   // Result<BlobParts, KelmError>
//   parts->mode == kelm::EncodeMode::FastUpdates; parts->body;   // views into `bytes`
//   auto blob = kelm::write_blob_with_header(kelm::EncodeMode::FastUpdates, 64,
//       [&](kelm::Bytes& out) -> base::Result<void, kelm::KelmError> { ...; return {}; });
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

enum class EncodeMode : std::uint16_t {
  OutdatedRle = 1,
  OutdatedSnapshot = 2,
  FastSnapshot = 3,
  FastUpdates = 4,
  Auto = 255,
};

std::string_view encode_mode_name(EncodeMode mode);

inline constexpr std::size_t kBlobHeaderSize = 22;
using BlobChecksum = std::array<std::uint8_t, 16>;

struct BlobHeader {
  EncodeMode mode;
  BlobChecksum checksum;
};

// Borrowed views of one blob; nothing is copied.
struct BlobParts {
  EncodeMode mode;
  BlobChecksum checksum;
  BytesView covered;  // bytes 20.. (mode field and body): what the checksum covers
  BytesView body;     // bytes 22..
};

// Length, magic and mode, in that order; reads nothing past byte 21.
base::Result<BlobHeader, KelmError> parse_blob_header(BytesView blob);
base::Result<void, KelmError> verify_blob_checksum(EncodeMode mode, const BlobChecksum& checksum,
                                                   BytesView covered);
base::Result<BlobParts, KelmError> split_blob(BytesView blob, bool verify);

// The same over a shared buffer: the parts keep the buffer alive and move no bytes.
struct SharedBlobParts {
  EncodeMode mode;
  BlobChecksum checksum;
  std::shared_ptr<const Bytes> buffer;
  BytesView covered;
  BytesView body;
};
base::Result<SharedBlobParts, KelmError> split_blob(std::shared_ptr<const Bytes> blob, bool verify);

using BodyWriter = std::function<base::Result<void, KelmError>(Bytes& out)>;
// Header, body, then the xxHash32 of bytes 20.. stored little-endian at 16..19. The hint is the
// whole blob's expected size (header included).
base::Result<Bytes, KelmError> write_blob_with_header(EncodeMode mode, std::size_t capacity_hint,
                                                      const BodyWriter& write_body);

}  // namespace kelm
