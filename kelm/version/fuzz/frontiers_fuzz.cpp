// Frontiers bytes: decoding never aborts; decoded frontiers round-trip.
#include <cstdlib>

#include "kelm/version/frontiers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto f = kelm::Frontiers::decode(kelm::BytesView(data, size));
  if (f) {
    auto back = kelm::Frontiers::decode(f->encode());
    if (!back || !(*back == *f)) std::abort();
  }
  return 0;
}
