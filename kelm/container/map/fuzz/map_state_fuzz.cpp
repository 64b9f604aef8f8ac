// Hostile map bodies: decode or fail with an error; a decoded state stores back to bytes that
// decode to the same entries.
#include <cstdint>
#include <cstdlib>

#include "kelm/container/map/map_state_codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto state = kelm::decode_map_state_body(kelm::BytesView(data, size));
  if (!state.ok()) return 0;
  kelm::Bytes again;
  kelm::map_state_encode(*state, again);
  auto back = kelm::decode_map_state_body(again);
  if (!back.ok() || !(back->to_value() == state->to_value()) || back->entry_count() != state->entry_count()) {
    std::abort();
  }
  return 0;
}
