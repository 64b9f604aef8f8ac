// The known-overlap check run on a stored change block while it is still in its encoded form:
// the counters [from, to) of an incoming change are compared with the block's changes (deps at
// each stored change, then the op atoms) without parsing the whole block into the store.
//
//   auto r = kelm::check_known_overlap_encoded(block_bytes, incoming, 10, 20, &table, nullptr);
//   if (r.kind == kelm::EncodedOverlap::CannotCheck) { /* parse the block, check_known_overlap */ }
//   if (r.kind == kelm::EncodedOverlap::Conflict) return kelm::KelmError::used_op_id(r.conflict);
//
// Only the ops up to `to` are decoded; anything that does not decode or validate (a header, a
// column, text that is not UTF-8) makes the answer CannotCheck, and nothing is registered in
// any arena.
#pragma once

#include "kelm/change/change.hpp"
#include "kelm/change_block/block_header.hpp"
#include "kelm/change_block/container_table.hpp"

namespace kelm {

enum class EncodedOverlap { NoConflict, Conflict, CannotCheck };

struct EncodedOverlapResult {
  EncodedOverlap kind = EncodedOverlap::CannotCheck;
  ID conflict;  // the first counter that contradicts the block, when Conflict
};

// incoming_arena names the incoming change's containers; header, when given, is the block's
// already decoded header; lenient compares values by meaning, as the parsed check does.
EncodedOverlapResult check_known_overlap_encoded(BytesView block, const Change& incoming, Counter from, Counter to,
                                                 const ContainerTable* incoming_arena,
                                                 const DecodedBlockHeader* header, bool lenient = false);

}  // namespace kelm
