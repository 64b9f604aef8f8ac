// Blocks of the key-value table: runs of sorted entries, prefix-compressed against the block's
// first key (which the table's index holds), optionally LZ4-compressed, with an xxHash32 tail.
//
//   kelm::BlockBuilder b(4096);
//   b.add(key, value);                                   // false: start a new block
//   auto block = b.finish();                             // std::shared_ptr<const Block>
//   auto used = kelm::block_encode(*block, out, kelm::CompressionType::LZ4);
//   auto back = kelm::block_decode(stored, is_large, first_key, used);   // Result<BlockPtr, KelmError>
//   for (std::size_t i = 0; i < back.value()->len(); ++i) back.value()->entry(i);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/kvstore/compress.hpp"

namespace kelm {

inline constexpr std::uint32_t kKvChecksumSeed = 0x4D4C454B;

class Block;
using BlockPtr = std::shared_ptr<const Block>;

class Block {
 public:
  struct Entry {
    Bytes key;
    BytesView value;  // a view into the block, valid while the block lives
  };

  bool is_large() const { return large_; }
  const Bytes& first_key() const { return first_key_; }
  Bytes last_key() const;
  // Entries area (normal) or value (large).
  std::size_t data_len() const { return data_.size(); }
  // The memory its buffers hold (their capacities), which a cache budget has to count.
  std::size_t held_bytes() const;
  std::size_t len() const { return large_ ? 1 : offsets_.size(); }
  Entry entry(std::size_t i) const;
  Bytes key_at(std::size_t i) const;
  BytesView value_at(std::size_t i) const;
  // The exact bytes it was read from (payload and checksum) and their compression.
  const std::optional<std::pair<Bytes, CompressionType>>& stored() const { return stored_; }

 private:
  friend class BlockBuilder;
  friend base::Result<BlockPtr, KelmError> block_decode(BytesView, bool, const Bytes&, CompressionType);
  friend CompressionType block_encode(const Block&, Bytes&, CompressionType);
  bool large_ = false;
  Bytes first_key_;
  Bytes data_;
  std::vector<std::uint16_t> offsets_;
  std::optional<std::pair<Bytes, CompressionType>> stored_;
};

class BlockBuilder {
 public:
  explicit BlockBuilder(std::uint64_t block_size) : block_size_(block_size) {}
  bool add(BytesView key, BytesView value);
  bool is_empty() const { return !large_ && offsets_.empty(); }
  std::uint64_t estimated_size() const {
    return large_ ? data_.size() : data_.size() + 2 * offsets_.size() + 6;
  }
  const Bytes& first_key() const { return first_key_; }
  BlockPtr finish();

 private:
  Bytes data_;
  std::vector<std::uint16_t> offsets_;
  Bytes first_key_;
  std::uint64_t block_size_;
  bool large_ = false;
};

// Appends the stored block (payload, checksum); returns the compression actually used.
CompressionType block_encode(const Block& block, Bytes& out, CompressionType compression);
base::Result<BlockPtr, KelmError> block_decode(BytesView stored, bool is_large, const Bytes& first_key,
                                               CompressionType compression);
// The longest payload a normal block can have: 65535 bytes of entries, 65535 offsets and their count.
inline constexpr std::size_t kMaxNormalPayload = 65535 + 2 * 65535 + 2;
// A large block's value handed to sink piece by piece (see decompress_stream); returns its length.
base::Result<std::uint64_t, KelmError> large_block_stream(BytesView stored, const Bytes& first_key,
                                                          CompressionType compression,
                                                          const std::function<void(BytesView)>& sink);

}  // namespace kelm
