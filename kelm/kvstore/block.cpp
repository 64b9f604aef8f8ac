/*
 * Builds, reads, encodes and decodes the blocks of a key-value table. A normal block is an entry
 * area followed by 16-bit offsets and their count; keys after the first are stored as a prefix
 * length against the first key plus the remaining bytes. A large block holds a single value.
 * BlockBuilder::add fills the buffers, finish hands them to a Block, and block_encode adds
 * compression and a checksum. block_decode validates the layout up front because key_at and
 * value_at read without bounds checks.
 */
#include "kelm/kvstore/block.hpp"

#include <xxhash.h>

#include <algorithm>

#include "kelm/kvstore/key_bytes.hpp"

namespace kelm {

namespace {

// The length is capped at 255 to fit the single byte add writes for it. "abd" against "abc" gives
// 2, while "ab" against "abc" gives 0.
std::size_t common_prefix(BytesView key, BytesView first) {
  std::size_t m = std::min(key.size(), first.size());
  for (std::size_t j = 0; j < m && j < 255; ++j) {
    if (key[j] != first[j]) return j;
  }
  // All compared bytes agree: 255 when both keys are longer; a key that is a prefix of the
  // other shares nothing by this rule.
  return m > 255 ? 255 : 0;
}

}  // namespace

// Returns false, with the builder unchanged, when the entry does not fit. Key order is not checked
// here, but block_decode demands strictly ascending keys, so the caller must add them that way.
bool BlockBuilder::add(BytesView key, BytesView value) {
  // An empty first_key_ marks an empty builder, so an empty key cannot be stored.
  if (key.empty()) return false;
  if (first_key_.empty()) {
    first_key_.assign(key.begin(), key.end());
    if (value.size() > 65535 || value.size() > block_size_) {
      large_ = true;
      append(data_, value);
    } else {
      // The first entry is its bare value without a header, since its key is kept in first_key_.
      offsets_.push_back(0);
      append(data_, value);
    }
    return true;
  }
  if (large_) return false;
  if (offsets_.size() >= 65535) return false;
  std::size_t p = common_prefix(key, first_key_);
  std::size_t s = key.size() - p;
  if (s > 65535) return false;
  // Keeps the entry area within 65535 bytes, so that each offset fits 16 bits.
  std::uint64_t end = std::uint64_t(data_.size()) + 3 + s + value.size();
  if (end >= 65536) return false;
  std::uint64_t projected = 2 * offsets_.size() + 6 + data_.size() + s + value.size() + 3;
  if (projected > block_size_) return false;
  // The offset has to be recorded before the entry's bytes are appended. With first key "abc", key
  // "abd" and value "x" the entry is 2, 1, 0, 'd', 'x'; the value's length is not stored but
  // follows from the next offset.
  offsets_.push_back(static_cast<std::uint16_t>(data_.size()));
  data_.push_back(static_cast<std::uint8_t>(p));
  write_u16_le(data_, static_cast<std::uint16_t>(s));
  append(data_, key.subspan(p));
  append(data_, value);
  return true;
}

BlockPtr BlockBuilder::finish() {
  auto block = std::make_shared<Block>();
  block->large_ = large_;
  block->first_key_ = std::move(first_key_);
  block->data_ = std::move(data_);
  block->offsets_ = std::move(offsets_);
  // A moved-from vector has no specified content, so the buffers are cleared to make the builder
  // ready for its next block.
  first_key_.clear();
  data_.clear();
  offsets_.clear();
  large_ = false;
  return block;
}

std::size_t Block::held_bytes() const {
  std::size_t held = data_.capacity() + first_key_.capacity() + offsets_.capacity() * sizeof(std::uint16_t);
  if (stored_) held += stored_->first.capacity();
  return held;
}

Bytes Block::key_at(std::size_t i) const {
  // Entry 0 has no header, so decoding it like the others would read value bytes as lengths.
  if (large_ || i == 0) return first_key_;
  std::size_t off = offsets_[i];
  std::size_t p = data_[off];
  std::size_t s = std::size_t(data_[off + 1]) | std::size_t(data_[off + 2]) << 8;
  Bytes key(first_key_.begin(), first_key_.begin() + p);
  key.insert(key.end(), data_.begin() + off + 3, data_.begin() + off + 3 + s);
  return key;
}

// The view points into data_ and is valid only as long as the block lives.
BytesView Block::value_at(std::size_t i) const {
  if (large_) return data_;
  std::size_t off = offsets_[i];
  std::size_t end = i + 1 < offsets_.size() ? offsets_[i + 1] : data_.size();
  if (i == 0) return BytesView(data_).subspan(0, end);
  std::size_t s = std::size_t(data_[off + 1]) | std::size_t(data_[off + 2]) << 8;
  std::size_t start = off + 3 + s;
  return BytesView(data_).subspan(start, end - start);
}

Block::Entry Block::entry(std::size_t i) const { return Entry{key_at(i), value_at(i)}; }

Bytes Block::last_key() const { return key_at(len() - 1); }

CompressionType block_encode(const Block& block, Bytes& out, CompressionType compression) {
  // A decoded block keeps its stored bytes, checksum included, so with the same compression they
  // are copied without being compressed again.
  if (block.stored_ && block.stored_->second == compression) {
    append(out, block.stored_->first);
    return compression;
  }
  Bytes payload;
  payload.reserve(block.data_.size() + 2 * block.offsets_.size() + 2);
  append(payload, block.data_);
  if (!block.large_) {
    for (std::uint16_t off : block.offsets_) write_u16_le(payload, off);
    write_u16_le(payload, static_cast<std::uint16_t>(block.offsets_.size()));
  }
  // out may already hold other data; start confines the size comparison, the rollback and the
  // checksum to this block.
  std::size_t start = out.size();
  compress_block(payload, out, compression);
  CompressionType used = compression;
  // Falls back to the raw payload when LZ4 made it longer. The caller must keep the returned type,
  // as block_decode needs it to read the bytes.
  if (compression == CompressionType::LZ4 && out.size() - start > payload.size()) {
    out.resize(start);
    append(out, payload);
    used = CompressionType::None;
  }
  write_u32_le(out, XXH32(out.data() + start, out.size() - start, kKvChecksumSeed));
  return used;
}

// Hands the decoded pieces to sink without gathering them. The last 4 bytes are the checksum,
// which is cut off and not compared here.
base::Result<std::uint64_t, KelmError> large_block_stream(BytesView stored, const Bytes& first_key,
                                                          CompressionType compression,
                                                          const std::function<void(BytesView)>& sink) {
  if (first_key.empty() || stored.size() < 4) return base::Err(invalid_bytes());
  return decompress_stream(stored.subspan(0, stored.size() - 4), compression, sink);
}

base::Result<BlockPtr, KelmError> block_decode(BytesView stored, bool is_large, const Bytes& first_key,
                                               CompressionType compression) {
  if (first_key.empty() || stored.size() < 4) return base::Err(invalid_bytes());
  Bytes decoded;
  // A normal block's payload cannot be longer than its 16-bit entry area and offset table; one
  // that claims more is refused, and past that bound the rest is only decoded for its errors.
  bool oversize = false;
  auto streamed = decompress_stream(stored.subspan(0, stored.size() - 4), compression, [&](BytesView piece) {
    if (!is_large && decoded.size() + piece.size() > kMaxNormalPayload) {
      oversize = true;
      // Swapping with an empty buffer releases the memory, which clear() would keep.
      Bytes().swap(decoded);
    }
    if (!oversize) append(decoded, piece);
  });
  if (!streamed) return base::Err(std::move(streamed).error());
  if (oversize) return base::Err(invalid_bytes());
  auto block = std::make_shared<Block>();
  block->first_key_ = first_key;
  block->stored_ = std::make_pair(Bytes(stored.begin(), stored.end()), compression);
  if (is_large) {
    block->large_ = true;
    block->data_ = std::move(decoded);
    return BlockPtr(std::move(block));
  }
  const std::size_t L = decoded.size();
  if (L < 2) return base::Err(invalid_bytes());
  const std::size_t k = std::size_t(decoded[L - 2]) | std::size_t(decoded[L - 1]) << 8;
  // Must come before E is computed, or the unsigned subtraction could wrap. With L = 13 and k = 2,
  // E is 13 - 2 - 4 = 7.
  if (k < 1 || L < 2 + 2 * k) return base::Err(invalid_bytes());
  const std::size_t E = L - 2 - 2 * k;
  if (E > 65535) return base::Err(invalid_bytes());
  std::vector<std::uint16_t> offsets(k);
  for (std::size_t i = 0; i < k; ++i) {
    offsets[i] = static_cast<std::uint16_t>(decoded[E + 2 * i] | decoded[E + 2 * i + 1] << 8);
  }
  if (offsets[0] != 0) return base::Err(invalid_bytes());
  Bytes previous = first_key;
  for (std::size_t i = 0; i < k; ++i) {
    std::size_t off = offsets[i];
    std::size_t end = i + 1 < k ? offsets[i + 1] : E;
    if (end < off || end > E) return base::Err(invalid_bytes());
    if (i == 0) continue;
    // The three header bytes must lie inside the entry before they are read.
    if (end - off < 3) return base::Err(invalid_bytes());
    std::size_t p = decoded[off];
    std::size_t s = std::size_t(decoded[off + 1]) | std::size_t(decoded[off + 2]) << 8;
    if (p > first_key.size() || 3 + s > end - off) return base::Err(invalid_bytes());
    Bytes key(first_key.begin(), first_key.begin() + p);
    key.insert(key.end(), decoded.begin() + off + 3, decoded.begin() + off + 3 + s);
    // Strictly ascending order also rules out duplicates; previous starts as the first key, so
    // entry 1 is compared with it.
    if (key.empty() || !(previous < key)) return base::Err(invalid_bytes());
    previous = std::move(key);
  }
  // Drops the offsets and count, because value_at takes the end of data_ as the end of the last
  // value.
  decoded.resize(E);
  block->data_ = std::move(decoded);
  block->offsets_ = std::move(offsets);
  return BlockPtr(std::move(block));
}

}  // namespace kelm
