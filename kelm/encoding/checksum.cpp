#include "kelm/encoding/checksum.hpp"

#include <boost/uuid/detail/md5.hpp>
#include <xxhash.h>

namespace kelm {

std::uint32_t xxhash32(BytesView bytes, std::uint32_t seed) {
  return XXH32(bytes.data(), bytes.size(), seed);
}

std::array<std::uint8_t, 16> md5(BytesView bytes) {
  boost::uuids::detail::md5 hasher;
  hasher.process_bytes(bytes.data(), bytes.size());
  boost::uuids::detail::md5::digest_type digest;
  hasher.get_digest(digest);
  // Boost keeps the digest as four words; the published byte order is each word little-endian.
  std::array<std::uint8_t, 16> out{};
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<std::uint8_t>(digest[i] >> (8 * (3 - k)));
  }
  return out;
}

}  // namespace kelm
