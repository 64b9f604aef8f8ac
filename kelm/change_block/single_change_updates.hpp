// The single-change fast path: one small change written directly as an update blob, the form a
// commit of one edit is sent in.
//
//   auto blob = kelm::encode_single_change_updates(change, table);
//   if (!blob) { /* not a single simple change: encode a block of one and wrap it */ }
//   else if (blob->ok()) send(**blob);
//
// It applies to a change with exactly one op that is not a tree op, whose dependencies are none
// or the op just before it of its own peer. The blob's body is the fast-updates form: the
// LEB128 length of one change block, then the block, exactly as encode_change_block writes it.
#pragma once

#include <optional>

#include "base/result.hpp"
#include "kelm/change/change.hpp"
#include "kelm/change_block/container_table.hpp"

namespace kelm {

bool single_change_fast_path_applies(const Change& change);
std::optional<base::Result<Bytes, KelmError>> encode_single_change_updates(const Change& change,
                                                                          const ContainerTable& table);

}  // namespace kelm
