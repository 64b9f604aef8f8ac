/*
 * Builds the compact form entry by entry, and appends a vector's bytes to a caller's buffer.
 */
#include "kelm/version/compact_version_vector.hpp"

namespace kelm {

CompactVersionVector compact_vv_from_vv(const VersionVector& vv) {
  CompactVersionVector cvv;
  for (const auto& [peer, counter] : vv) cvv.set(peer, counter);
  return cvv;
}

void encode_version_vector(const VersionVector& vv, Bytes& out) { append(out, vv.encode()); }

}  // namespace kelm
