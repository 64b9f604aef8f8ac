// Hostile list bodies: decode or fail with an error; a decoded state stores back to the bytes
// that decode to the same values.
#include <cstdint>
#include <cstdlib>

#include "kelm/container/list/list_state_codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto state = kelm::decode_list_state_body(kelm::BytesView(data, size));
  if (!state.ok()) return 0;
  kelm::Bytes again;
  kelm::list_state_encode(*state, again);
  auto back = kelm::decode_list_state_body(again);
  if (!back.ok() || !(back->get_value() == state->get_value())) std::abort();
  return 0;
}
