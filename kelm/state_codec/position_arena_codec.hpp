// The stored form of a list of tree positions: each position as the length of the prefix it
// shares with the position before it and the bytes after that prefix, in a two-column table.
//
//   auto rows = kelm::encode_position_arena(positions);       // rests are views into positions
//   kelm::Bytes bytes = kelm::position_arena_to_bytes(rows);
//   kelm::CompactReader in(bytes);
//   WF_TRY(auto back, kelm::deserialize_position_arena(in));   // column-layer fault text
//   WF_TRY(auto full, kelm::decode_position_arena(back));     // DecodeError "Decode position arena failed: …"
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/state_codec/compact_format.hpp"

namespace kelm {

struct PositionDelta {
  std::uint64_t common_prefix_length = 0;
  BytesView rest;
};

// Rebuilt positions may not exceed this many bytes in total: a few input bytes can repeat a long
// prefix many times over.
inline constexpr std::uint64_t kMaxPositionArenaBytes = std::uint64_t(64) << 20;

std::vector<PositionDelta> encode_position_arena(const std::vector<BytesView>& positions);
Bytes position_arena_to_bytes(const std::vector<PositionDelta>& rows);
base::Result<std::vector<PositionDelta>, std::string> deserialize_position_arena(CompactReader& in);
base::Result<std::vector<Bytes>, KelmError> decode_position_arena(const std::vector<PositionDelta>& rows);

}  // namespace kelm
