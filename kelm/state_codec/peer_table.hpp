// The peer table that begins every encoded list, movable-list, map, tree and text state (a
// LEB128 count, then 8-byte little-endian peer ids), the register that numbers peers in order
// of first use while a state is written, and the Lamport check of stored (counter, offset)
// pairs. Each decoder passes its own message prefix ("Decode list state failed", …).
//
//   kelm::PeerRegister peers;  std::uint32_t i = peers.register_index(7);   // 0 on first sight
//   kelm::write_peer_table(out, peers.values());
//   WF_TRY(auto table, kelm::read_peer_table(in, "Decode list state failed"));
//   WF_TRY(kelm::Lamport l, kelm::decode_state_lamport(counter, offset, prefix));
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/index_register.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/state_codec/compact_format.hpp"

namespace kelm {

void write_peer_table(Bytes& out, const std::vector<PeerID>& peers);
base::Result<std::vector<PeerID>, KelmError> read_peer_table(CompactReader& in, std::string_view prefix);

// The peer at a stored index, or prefix + ": peer index out of range".
base::Result<PeerID, KelmError> peer_at(const std::vector<PeerID>& peers, std::uint64_t index,
                                        std::string_view prefix);

// counter + offset as a Lamport time: a negative counter, a sum outside the signed 32-bit range
// and a negative sum fail, in that order, with prefix + ": negative counter", ": lamport
// overflow" and ": negative lamport".
base::Result<Lamport, KelmError> decode_state_lamport(std::int32_t counter, std::int32_t offset,
                                                      std::string_view prefix);

// prefix + suffix as a DecodeError.
KelmError state_decode_error(std::string_view prefix, std::string_view suffix);

}  // namespace kelm
