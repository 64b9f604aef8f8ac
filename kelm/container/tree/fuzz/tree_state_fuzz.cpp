// Hostile tree bodies: decode or fail with an error; a decoded tree stores back to bytes that
// decode to the same tree, and its walks terminate.
#include <cstdint>
#include <cstdlib>

#include "kelm/container/tree/tree_state_codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto state = kelm::decode_tree_state(kelm::BytesView(data, size), 1);
  if (!state.ok()) return 0;
  kelm::Bytes again = kelm::encode_tree_state(*state);
  auto back = kelm::decode_tree_state(again, 1);
  if (!back.ok() || !(back->get_value() == state->get_value()) || back->node_count() != state->node_count()) {
    std::abort();
  }
  return 0;
}
