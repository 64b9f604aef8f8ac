// Blob headers from files, windows and peers: parsing and verification never abort.
#include "kelm/encoding/blob_header.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)kelm::split_blob(kelm::BytesView(data, size), true);
  (void)kelm::split_blob(kelm::BytesView(data, size), false);
  return 0;
}
