// Debug forms of the change store's records.
//
//   kelm::debug_form(block).plain();
//   // ChangesBlock { peer: 1, counter_range: 0..3, lamport_range: 0..3, estimated_size: 12, flushed: false,
//   //                content: ChangesBlockContent::Changes([Change { … }]), parsed_extent: ArenaExtent { containers: 0, str_bytes: 0 },
//   //                parsed_bytes: ParsedBytesCache(18446744073709551615) }
//
// A block's content prints its parsed changes only (ChangesBlockContent::Bytes alone for a block
// held as bytes); the encoded form on its own prints its length and checked flag, not its bytes.
#pragma once

#include "kelm/core/debug_form.hpp"
#include "kelm/oplog/change_store/change_store.hpp"

namespace kelm {

DebugForm debug_form(const ParsedBytesCache& cache);
DebugForm debug_form(const ArenaExtent& extent);
DebugForm debug_form(const BlockBytes& bytes);
DebugForm debug_form(const ChangesBlock& block);
// The content alone: ChangesBlockContent::Changes([...]), ::Bytes or ::Both([...]).
DebugForm content_debug_form(const ChangesBlock& block);

}  // namespace kelm
