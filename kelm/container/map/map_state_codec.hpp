// The stored body of a map container: the present entries as a value section, the deleted
// keys, the peer table, and per key (present and deleted, in ascending key order) the peer
// index and Lamport time of the op that wrote it.
//
//   kelm::Bytes body;  kelm::map_state_encode(state, body);
//   WF_TRY(auto section, kelm::decode_value_map_section(body));
//   WF_TRY(kelm::MapState s, kelm::decode_map_state(section.value, section.rest));
#pragma once

#include "base/result.hpp"
#include "kelm/container/map/map_state.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

inline constexpr char kMapStateDecodePrefix[] = "Decode map state failed";

void map_state_encode(const MapState& state, Bytes& out);
base::Result<MapState, KelmError> decode_map_state(const KelmValue& value, BytesView bytes);
base::Result<MapState, KelmError> decode_map_state_body(BytesView body);

}  // namespace kelm
