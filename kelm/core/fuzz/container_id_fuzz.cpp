// Binary and text container identifiers: decoding never aborts, and what decodes re-encodes.
#include <cstdlib>

#include "kelm/core/container_id.hpp"
#include "kelm/core/kelm_error.hpp"

// Runs one input through both the binary and the text parsers, calling abort when a decoded
// identifier does not encode and read back as an equal one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelm::BytesView bytes(data, size);
  auto id = kelm::read_container_id(bytes);
  if (id) {
    kelm::Bytes again = kelm::container_id_to_bytes(*id);
    auto back = kelm::read_container_id(again);
    if (!back || !(*back == *id)) std::abort();
  }
  std::string_view text = kelm::as_string_view(bytes);
  // Text results are not compared; these calls only have to return.
  if (auto parsed = kelm::parse_container_id(text)) (void)kelm::to_string(*parsed);
  (void)kelm::parse_container_type(text);
  (void)kelm::parse_id_text(text);
  return 0;
}
