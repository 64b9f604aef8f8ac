// Hostile movable-list bodies: decode or fail with an error; a decoded state stores back to
// bytes that decode to the same values.
#include <cstdint>
#include <cstdlib>

#include "kelm/container/movable_list/movable_list_state_codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto state = kelm::decode_movable_list_state_body(kelm::BytesView(data, size));
  if (!state.ok()) return 0;
  kelm::Bytes again;
  kelm::movable_list_state_encode(*state, again);
  auto back = kelm::decode_movable_list_state_body(again);
  if (!back.ok() || !(back->get_value() == state->get_value()) || back->item_len() != state->item_len()) {
    std::abort();
  }
  return 0;
}
