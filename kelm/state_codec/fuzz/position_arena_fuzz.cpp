// Hostile bytes for the position arena: read, rebuild, and a rebuilt arena stores back to rows
// that rebuild the same positions.
#include <cstdint>
#include <cstdlib>

#include "kelm/state_codec/position_arena_codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelm::CompactReader in(kelm::BytesView(data, size));
  auto rows = kelm::deserialize_position_arena(in);
  if (!rows.ok()) return 0;
  auto positions = kelm::decode_position_arena(*rows);
  if (!positions.ok()) return 0;
  std::vector<kelm::BytesView> views(positions->begin(), positions->end());
  kelm::Bytes bytes = kelm::position_arena_to_bytes(kelm::encode_position_arena(views));
  kelm::CompactReader again(bytes);
  auto back = kelm::decode_position_arena(*kelm::deserialize_position_arena(again));
  if (!back.ok() || *back != *positions) std::abort();
  return 0;
}
