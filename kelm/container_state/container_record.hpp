// A container's stored record - the frame header (type, depth, parent) and the body its state
// kind writes - and the wrapper that keeps a record undecoded until its state is first needed.
// A wrapper read from a snapshot and never touched writes back the very bytes it was read from.
//
//   kelm::Bytes record = kelm::encode_container_record(state, type, /*depth=*/1, std::nullopt);
//   WF_TRY(kelm::DecodedContainerRecord back, kelm::decode_container_record(record, peer));
//
//   auto wrapper = kelm::ContainerWrapper::from_record(record);
//   WF_TRY(kelm::ContainerState* s, wrapper.state(peer));   // decodes on first use
//   kelm::Bytes again = wrapper.encode();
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

class ContainerWrapper {
 public:
  static ContainerWrapper from_record(Bytes record);
  static ContainerWrapper from_state(ContainerState state, ContainerType type, std::uint64_t depth,
                                     std::optional<ContainerID> parent);

  bool is_decoded() const { return decoded_.has_value(); }
  // The state, decoded from the record on first use; a record that does not decode is refused
  // and stays as it was.
  base::Result<ContainerState*, KelmError> state(PeerID peer);
  // The record bytes unchanged while never decoded, else the state written afresh.
  Bytes encode() const;

 private:
  std::optional<Bytes> bytes_;
  std::optional<DecodedContainerRecord> decoded_;
};

}  // namespace kelm
