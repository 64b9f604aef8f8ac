// The frame every container state travels in inside a snapshot's state section: the wire type
// byte, the depth, an optional parent, then the body its state kind writes.
//
//   kelm::Bytes record = kelm::encode_container_state(
//       kelm::ContainerType::text(), 1, std::nullopt,
//       [&](kelm::Bytes& out) { kelm::encode_richtext_body(state, out); });   // 02 01 00 …
//   auto header = kelm::read_container_frame_header(record);   // type, depth, parent, length
//   kelm::BytesView body = kelm::BytesView(record).subspan(header->header_len);
//
// The parent is written in the container-id form of the state value encoding, whose type byte
// numbers kinds in memory order (Text 0, Map 1, List 2, MovableList 3, Tree 4, Counter 5), unlike
// the frame's first byte (Map 0, List 1, Text 2, Tree 3, MovableList 4, Counter 5). Bodies begin
// with the peer table of kelm/state_codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

struct ContainerFrameHeader {
  ContainerType type;
  std::uint64_t depth = 0;
  std::optional<ContainerID> parent;
  std::size_t header_len = 0;  // where the body starts
};

void write_container_frame_header(Bytes& out, ContainerType type, std::uint64_t depth,
                                  const std::optional<ContainerID>& parent);
// Any malformed header is DecodeError "Decode container state failed".
base::Result<ContainerFrameHeader, KelmError> read_container_frame_header(BytesView record);

// A whole record: the header, then what write_body appends.
Bytes encode_container_state(ContainerType type, std::uint64_t depth, const std::optional<ContainerID>& parent,
                             const std::function<void(Bytes&)>& write_body);

// The counter body: the little-endian bit pattern of the double.
void write_counter_body(Bytes& out, double value);
// Nothing reads as 0.0, exactly 8 bytes as the double; anything else is "Decode counter value failed".
base::Result<double, KelmError> decode_counter_value(BytesView body);

}  // namespace kelm
