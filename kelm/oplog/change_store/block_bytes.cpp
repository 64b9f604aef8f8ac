/*
 * Decodes a block in stages: the header is cached on first use, and parse_block_bytes builds on
 * it, setting the checked flag that lets verify_block_bytes skip later decodes.
 */
#include "kelm/oplog/change_store/block_bytes.hpp"

namespace kelm {

base::Result<DecodedBlockHeader*, KelmError> BlockBytes::header() const {
  std::lock_guard<std::mutex> lock(header_mutex_);
  // The lock is held through the decode, so racing first callers wait and then share one header.
  if (!header_) {
    WF_TRY(auto decoded, read_block_header(bytes_));
    header_ = std::move(decoded);
  }
  return &*header_;
}

bool BlockBytes::has_header() const {
  std::lock_guard<std::mutex> lock(header_mutex_);
  return header_.has_value();
}

base::Result<std::vector<Change>, KelmError> parse_block_bytes(const BlockBytes& bytes, ContainerTable& arena) {
  WF_TRY(DecodedBlockHeader * header, bytes.header());
  WF_TRY(auto changes, decode_block(bytes.bytes(), arena, header));
  WF_TRY_VOID(register_op_children(changes, arena));
  // Reached only after decoding and child registration both succeed; an earlier error leaves the
  // flag as it was.
  bytes.mark_checked();
  return changes;
}

base::Result<void, KelmError> verify_block_bytes(const BlockBytes& bytes, ContainerTable& arena) {
  // On this path the arena is not touched, so no containers are registered in it.
  if (bytes.checked()) return {};
  WF_TRY(auto changes, parse_block_bytes(bytes, arena));
  (void)changes;
  return {};
}

base::Result<std::vector<ContainerID>, KelmError> block_bytes_container_ids(const BlockBytes& bytes) {
  WF_TRY(DecodedBlockHeader * header, bytes.header());
  return block_container_ids(bytes.bytes(), *header);
}

}  // namespace kelm
