// A container's stored record - the frame header (type, depth, parent) and the body its state
// kind writes - written and read in one go. The wrapper that keeps a record undecoded until it
// is needed, and reads its value part on its own, is in container_wrapper.hpp.
//
//   kelm::Bytes record = kelm::encode_container_record(state, type, /*depth=*/1, std::nullopt);
//   WF_TRY(kelm::DecodedContainerRecord back, kelm::decode_container_record(record, peer));
#pragma once

#include <cstdint>
#include <optional>

#include "base/result.hpp"
#include "kelm/container_state/container_state.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/state_frame/container_frame.hpp"

namespace kelm {

// The type must be the state's kind (an unknown kind supplies the code byte it writes back).
Bytes encode_container_record(const ContainerState& state, ContainerType type, std::uint64_t depth,
                              const std::optional<ContainerID>& parent);

struct DecodedContainerRecord {
  ContainerFrameHeader header;
  ContainerState state;
};

// A malformed header or body is refused with the decode error of the step that failed; `peer`
// seeds a tree's position jitter.
base::Result<DecodedContainerRecord, KelmError> decode_container_record(BytesView record, PeerID peer);

}  // namespace kelm
