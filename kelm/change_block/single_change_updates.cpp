/*
 * Decides whether a change qualifies, then encodes it as a block of one and wraps it behind the
 * blob header. An empty optional means the change does not qualify, while an encoding failure
 * comes back as an error inside the optional, so callers have two layers to check.
 */
#include "kelm/change_block/single_change_updates.hpp"

#include "kelm/change_block/change_block.hpp"
#include "kelm/encoding/blob_header.hpp"

namespace kelm {

bool single_change_fast_path_applies(const Change& change) {
  if (change.ops.size() != 1 || std::holds_alternative<TreeOp>(change.ops.front().content)) return false;
  if (change.deps.is_empty()) return true;
  auto dep = change.deps.as_single();
  if (!dep && change.deps.len() == 1) dep = change.deps.ids().front();
  // A change starting at counter 5 passes with counter 4 of the same peer as its sole dependency.
  return dep && dep->peer == change.id.peer && dep->counter == change.id.counter - 1;
}

std::optional<base::Result<Bytes, KelmError>> encode_single_change_updates(const Change& change,
                                                                          const ContainerTable& table) {
  if (!single_change_fast_path_applies(change)) return std::nullopt;
  auto block = encode_change_block(std::span<const Change>(&change, 1), table, false);
  if (!block) return base::Result<Bytes, KelmError>(base::Err(block.error()));
  const Bytes& bytes = block->bytes;
  // A 200-byte block needs a two-byte length prefix, so the size passed is kBlobHeaderSize + 202.
  return write_blob_with_header(EncodeMode::FastUpdates, kBlobHeaderSize + uleb128_len(bytes.size()) + bytes.size(),
                                [&](Bytes& out) -> base::Result<void, KelmError> {
                                  write_uleb128(out, bytes.size());
                                  append(out, bytes);
                                  return {};
                                });
}

}  // namespace kelm
