// Version-vector bytes from windows and peers: decoding never aborts; decoded vectors round-trip.
#include <cstdlib>

#include "kelm/version/version_vector.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto vv = kelm::VersionVector::decode(kelm::BytesView(data, size));
  if (vv) {
    auto back = kelm::VersionVector::decode(vv->encode());
    if (!back || !(*back == *vv)) std::abort();
    (void)vv->partial_cmp(*back);
  }
  return 0;
}
