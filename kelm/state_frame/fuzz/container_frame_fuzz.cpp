// Container state records from snapshots: the frame header and counter bodies never abort, and
// a header that reads writes back to one that reads the same.
#include <cstdlib>

#include "kelm/state_frame/container_frame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelm::BytesView bytes(data, size);
  auto header = kelm::read_container_frame_header(bytes);
  if (header) {
    if (header->header_len > size) std::abort();
    kelm::Bytes again;
    kelm::write_container_frame_header(again, header->type, header->depth, header->parent);
    auto back = kelm::read_container_frame_header(again);
    if (!back || back->type != header->type || back->depth != header->depth || back->parent != header->parent ||
        back->header_len != again.size()) {
      std::abort();
    }
    kelm::BytesView body = bytes.subspan(header->header_len);
    (void)kelm::decode_counter_value(body);
  }
  return 0;
}
