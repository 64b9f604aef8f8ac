// The stored form of a list of tree positions: each position as the length of the prefix it
// shares with the position before it and the bytes after that prefix, in a two-column table.
// The reader takes the first two columns of the table and reads nothing after them, however
// many columns the table declares.
//
// Rebuilding refuses positions that add up to more than 256 MiB ("positions exceed the size
// limit"), a bound the stored form does not have, checked on the lengths before anything is
// built. A few bytes of rows can repeat a long prefix many times over, so without it a hostile
// block or snapshot of a megabyte would make the reader allocate terabytes. The bound sits far
// above what a document holds: siblings each inserted right after the one before them, ahead of
// the rest, can each extend the previous position by a byte, so 12,000 of them add up to 72 MB
// (which the writer held itself), and the bound takes 22,000 such siblings under one parent.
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

inline constexpr std::uint64_t kMaxPositionArenaBytes = std::uint64_t(256) << 20;

std::vector<PositionDelta> encode_position_arena(const std::vector<BytesView>& positions);
Bytes position_arena_to_bytes(const std::vector<PositionDelta>& rows);
base::Result<std::vector<PositionDelta>, std::string> deserialize_position_arena(CompactReader& in);
base::Result<std::vector<Bytes>, KelmError> decode_position_arena(const std::vector<PositionDelta>& rows);

}  // namespace kelm
