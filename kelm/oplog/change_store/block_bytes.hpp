// BlockBytes: a change block's encoded form as the change store keeps it — the bytes, the
// header decoded on first need and cached beside them, and the checked flag that says a full
// decode of these bytes has succeeded once (or that this process's encoder wrote them).
//
//   auto bytes = std::make_shared<const kelm::BlockBytes>(std::move(stored));
//   WF_TRY(const kelm::DecodedBlockHeader* header, bytes->header());   // decoded once
//   WF_TRY_VOID(kelm::verify_block_bytes(*bytes, arena));              // full decode at most once
//   WF_TRY(auto changes, kelm::parse_block_bytes(*bytes, arena));      // always decodes
//
// Every holder of one BlockBytes shares its header and flag; the bytes never change.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/result.hpp"
#include "kelm/change_block/change_block.hpp"

namespace kelm {

class BlockBytes {
 public:
  explicit BlockBytes(Bytes bytes, bool checked = false, std::optional<DecodedBlockHeader> header = std::nullopt)
      : bytes_(std::move(bytes)), checked_(checked), header_(std::move(header)) {}
  BlockBytes(const BlockBytes&) = delete;
  BlockBytes& operator=(const BlockBytes&) = delete;

  const Bytes& bytes() const { return bytes_; }
  bool checked() const { return checked_.load(std::memory_order_acquire); }
  void mark_checked() const { checked_.store(true, std::memory_order_release); }
  // The header, decoded on the first call; a failed decode is not cached (the next call meets
  // the same error). The pointer stays valid for the life of this record.
  base::Result<DecodedBlockHeader*, KelmError> header() const;
  bool has_header() const;

 private:
  Bytes bytes_;
  mutable std::atomic<bool> checked_;
  mutable std::mutex header_mutex_;
  mutable std::optional<DecodedBlockHeader> header_;
};

using BlockBytesPtr = std::shared_ptr<const BlockBytes>;

// Full decode for checking only: succeeds at once when the bytes were checked before.
base::Result<void, KelmError> verify_block_bytes(const BlockBytes& bytes, ContainerTable& arena);
// Full decode returning the block's changes; registers the containers their ops introduce.
base::Result<std::vector<Change>, KelmError> parse_block_bytes(const BlockBytes& bytes, ContainerTable& arena);
base::Result<std::vector<ContainerID>, KelmError> block_bytes_container_ids(const BlockBytes& bytes);

}  // namespace kelm
