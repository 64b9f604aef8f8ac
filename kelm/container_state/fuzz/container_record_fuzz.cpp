// Arbitrary bytes as a stored container record: decoding never aborts, and whatever decodes
// writes a record that decodes to a state writing the same bytes again.
#include <cstddef>
#include <cstdint>

#include "kelm/container_state/container_record.hpp"
#include "kelm/core/panic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto decoded = kelm::decode_container_record(kelm::BytesView(data, size), 1);
  if (!decoded.ok()) return 0;
  const auto& h = decoded->header;
  kelm::Bytes once = kelm::encode_container_record(decoded->state, h.type, h.depth, h.parent);
  auto again = kelm::decode_container_record(once, 1);
  if (!again.ok()) kelm::panic("a written record does not decode");
  if (kelm::encode_container_record(again->state, h.type, h.depth, h.parent) != once) {
    kelm::panic("a written record does not write back the same bytes");
  }
  return 0;
}
