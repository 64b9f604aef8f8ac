// Hostile bytes for the state value readers: any input decodes or fails with an error, and a
// decoded value re-encodes to a value that decodes equal.
#include <cstdint>
#include <cstdlib>

#include "kelm/state_codec/state_value_codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelm::BytesView bytes(data, size);
  kelm::CompactReader in(bytes);
  auto value = kelm::decode_state_value(in);
  if (value.ok()) {
    kelm::Bytes again;
    kelm::encode_state_value(*value, again);
    kelm::CompactReader back(again);
    auto second = kelm::decode_state_value(back);
    if (!second.ok() || !(*second == *value)) std::abort();
  }
  (void)kelm::decode_value_list_section(bytes);
  (void)kelm::decode_value_map_section(bytes);
  return 0;
}
