// The sorted table file: builder, import with its checks, block reads and key tests.
//
// When an import asks for both the deep check and the block checksums, the checksums are
// compared first. The memory store asks for the deep check on its verified import as a repair
// (see mem_store.cpp); that import must still report a damaged block as a checksum mismatch, as
// it does without the deep check, not as whatever the damaged bytes fail to decode as.
#include "kelm/kvstore/sstable.hpp"

#include <xxhash.h>

#include <algorithm>
#include <atomic>

#include "kelm/kvstore/key_bytes.hpp"
#include "kelm/core/panic.hpp"

namespace kelm {

namespace {

// These bytes open every table and one version byte follows, so the first block starts at offset
// 5.
constexpr std::uint8_t kMagic[4] = {0x4B, 0x45, 0x4C, 0x4D};
constexpr std::uint32_t kBloomSeed2 = 0xED89C905;
constexpr std::uint64_t kMetaRecordSize = sizeof(BlockMeta);
// Source of table ids. Blocks are cached under table id and block index, so two tables with
// different content must not share an id.
std::atomic<std::uint64_t> table_counter{1};

// An estimate of the memory the index takes, with the size of the in-memory record, not of the
// record in the file.
std::uint64_t meta_bytes_of(const std::vector<BlockMeta>& metas) {
  std::uint64_t total = 0;
  for (const auto& m : metas) total += kMetaRecordSize + m.first_key.size() + (m.last_key ? m.last_key->size() : 0);
  return total;
}

Bytes table_last_key(const std::vector<BlockMeta>& metas) {
  if (metas.empty()) return {};
  return metas.back().effective_last_key();
}

}  // namespace

// Packs two hashes of the key, with different seeds, into one number: the first in the low 32
// bits, the second in the high 32 bits.
std::uint64_t BloomFilter::key_hash(BytesView key) {
  std::uint64_t h1 = XXH32(key.data(), key.size(), kKvChecksumSeed);
  std::uint64_t h2 = XXH32(key.data(), key.size(), kBloomSeed2);
  return h2 << 32 | h1;
}

// Takes 10 bits per key, at least 64, rounded up to whole 64-bit words: 20 hashes need 200 bits
// and get 4 words, or 256 bits.
BloomFilter BloomFilter::from_hashes(const std::vector<std::uint64_t>& hashes) {
  BloomFilter f;
  std::uint64_t bits = std::max<std::uint64_t>(10 * hashes.size(), 64);
  f.bit_len_ = 64 * ((bits + 63) / 64);
  f.bits_.assign(static_cast<std::size_t>(f.bit_len_ / 64), 0);
  for (std::uint64_t h : hashes) {
    // The step h2 is made odd. As the bit length is a multiple of 64, the seven probes of a key
    // then land on seven different bits.
    std::uint64_t h1 = h & 0xffffffffu, h2 = (h >> 32) | 1;
    for (std::uint64_t i = 0; i < 7; ++i) {
      std::uint64_t b = (h1 + i * h2) % f.bit_len_;
      f.bits_[b / 64] |= std::uint64_t(1) << (b % 64);
    }
  }
  return f;
}

// Must probe exactly as from_hashes does. One clear bit proves that the key was not added; seven
// set bits mean only that it may have been.
bool BloomFilter::may_contain(BytesView key) const {
  std::uint64_t h = key_hash(key);
  std::uint64_t h1 = h & 0xffffffffu, h2 = (h >> 32) | 1;
  for (std::uint64_t i = 0; i < 7; ++i) {
    std::uint64_t b = (h1 + i * h2) % bit_len_;
    if (!(bits_[b / 64] >> (b % 64) & 1)) return false;
  }
  return true;
}

SsTableBuilder::SsTableBuilder(std::uint64_t block_size, CompressionType compression, bool should_encode_none,
                               bool with_bloom)
    : block_builder_(block_size), block_size_(block_size), compression_(compression),
      should_encode_none_(should_encode_none) {
  // The header is written at once, so output_.size() is the file offset of the next block from the
  // start.
  output_.assign(kMagic, kMagic + 4);
  output_.push_back(0);
  if (with_bloom) key_hashes_.emplace();
}

// Keys must arrive in ascending order; that is not checked here. An empty key, or a tombstone when
// should_encode_none_ is off, is skipped as a success and leaves received_ alone, which is how
// callers learn that nothing was kept.
base::Result<void, KelmError> SsTableBuilder::add(BytesView key, BytesView value) {
  if (key.empty()) return {};
  if (value.empty() && !should_encode_none_) return {};
  // The index stores key lengths in 16 bits.
  if (key.size() > 65535) {
    return base::Err(KelmError::arg_err("a key-value table key holds at most 65535 bytes, not " +
                                        std::to_string(key.size())));
  }
  received_ = true;
  if (key_hashes_) key_hashes_->push_back(BloomFilter::key_hash(key));
  // An empty first_key_ marks the start of a block; it is unambiguous because empty keys were
  // turned away above.
  if (first_key_.empty()) first_key_.assign(key.begin(), key.end());
  if (block_builder_.add(key, value)) {
    last_key_.assign(key.begin(), key.end());
    return {};
  }
  // The current block refused the entry, so it is closed and the entry opens a new one. A fresh
  // block must take its first entry whatever its size.
  finish_current();
  if (!block_builder_.add(key, value)) panic("assertion failed: the first entry of a block fits");
  first_key_.assign(key.begin(), key.end());
  last_key_.assign(key.begin(), key.end());
  return {};
}

void SsTableBuilder::finish_current() {
  if (block_builder_.is_empty()) return;
  // The builder is replaced before the block is written, because finish_block insists on an empty
  // one.
  BlockBuilder full = std::move(block_builder_);
  block_builder_ = BlockBuilder(block_size_);
  BlockPtr block = full.finish();
  std::optional<Bytes> last;
  if (!block->is_large()) last = last_key_;
  Bytes first = std::move(first_key_);
  first_key_.clear();
  last_key_.clear();
  finish_block(block, first, std::move(last));
}

void SsTableBuilder::finish_block(const BlockPtr& block, const Bytes& first_key, std::optional<Bytes> last_key) {
  if (!block_builder_.is_empty()) panic("assertion failed: self.block_builder.is_empty()");
  // The offset must be read before block_encode appends to output_.
  std::uint64_t offset = output_.size();
  // The compression actually used can differ from the one asked for, and the index must name the
  // used one, since readers decode by it.
  CompressionType used = block_encode(*block, output_, compression_);
  BlockMeta meta;
  meta.offset = offset;
  meta.is_large = block->is_large();
  meta.compression = used;
  meta.first_key = first_key;
  if (!block->is_large()) meta.last_key = std::move(last_key);
  metas_.push_back(std::move(meta));
}

// Takes over a decoded block whole, or entry by entry when it would fit together with the pending
// entries or holds tombstones to drop. With a block size of 4096, 500 pending bytes and a block of
// 3000 bytes in 50 entries, the total is 500 + 3000 + 400 = 3900, so the entries join the pending
// block.
base::Result<void, KelmError> SsTableBuilder::add_block(const BlockPtr& block) {
  std::uint64_t extra = block->is_large() ? 8 : 8 * std::uint64_t(block->len());
  std::uint64_t total = block_builder_.estimated_size() + block->data_len() + extra;
  bool has_tombstone = false;
  for (std::size_t i = 0; i < block->len() && !has_tombstone; ++i) has_tombstone = block->value_at(i).empty();
  if (total < block_size_ || (!should_encode_none_ && has_tombstone)) {
    for (std::size_t i = 0; i < block->len(); ++i) {
      auto e = block->entry(i);
      WF_TRY_VOID(add(e.key, e.value));
    }
    return {};
  }
  // Pending entries have smaller keys and must be written out first to keep the blocks in order.
  finish_current();
  received_ = true;
  std::optional<Bytes> last;
  if (!block->is_large()) last = block->last_key();
  finish_block(block, block->first_key(), std::move(last));
  return {};
}

// Copies the stored bytes, their trailing checksum included, and changes only the offset in the
// index record. No key hashes are recorded on this path, so it is meant for a builder without a
// filter, as export_bytes sets up.
void SsTableBuilder::add_encoded_block(const BlockMeta& meta, BytesView stored) {
  finish_current();
  received_ = true;
  BlockMeta copy = meta;
  copy.offset = output_.size();
  append(output_, stored);
  metas_.push_back(std::move(copy));
}

// Writes the index after the blocks: a record count, the records, a checksum and, as the last four
// bytes, the offset of the index. The builder is used up, as its output and index are moved into
// the table.
base::Result<SsTablePtr, KelmError> SsTableBuilder::finish(SharedBlockCache cache) {
  finish_current();
  std::uint64_t meta_offset = output_.size();
  Bytes& out = output_;
  write_u32_le(out, static_cast<std::uint32_t>(metas_.size()));
  std::size_t entries_start = out.size();
  for (const auto& m : metas_) {
    // The narrowing to 32 bits cannot go unnoticed: every offset is below the final size, and a
    // size over 32 bits is refused below.
    write_u32_le(out, static_cast<std::uint32_t>(m.offset));
    write_u16_le(out, static_cast<std::uint16_t>(m.first_key.size()));
    append(out, m.first_key);
    // The top bit marks a large block and the low seven bits hold the compression, so a large
    // block with compression 1 gives 0x81.
    out.push_back(static_cast<std::uint8_t>((m.is_large ? 0x80 : 0) | static_cast<std::uint8_t>(m.compression)));
    if (!m.is_large) {
      write_u16_le(out, static_cast<std::uint16_t>(m.last_key->size()));
      append(out, *m.last_key);
    }
  }
  // Covers the records but not the count in front of them; import computes it over the same span.
  write_u32_le(out, XXH32(out.data() + entries_start, out.size() - entries_start, kKvChecksumSeed));
  write_u32_le(out, static_cast<std::uint32_t>(meta_offset));
  if (out.size() > 0xffffffffULL) {
    return base::Err(KelmError::arg_err("a key-value table holds less than 4 GiB, not " + std::to_string(out.size()) +
                                        " bytes"));
  }
  auto table = std::make_shared<SsTable>();
  // The keys and the index size must be taken before metas_ is moved away.
  table->first_key_ = metas_.empty() ? Bytes() : metas_.front().first_key;
  table->last_key_ = table_last_key(metas_);
  table->meta_bytes_ = meta_bytes_of(metas_);
  table->meta_ = std::make_shared<const std::vector<BlockMeta>>(std::move(metas_));
  table->meta_offset_ = meta_offset;
  // The filter lives in memory only. It is not part of the table's bytes, so an imported table has
  // none.
  if (key_hashes_ && !key_hashes_->empty()) table->bloom_ = BloomFilter::from_hashes(*key_hashes_);
  table->id_ = table_counter.fetch_add(1);
  table->backing_ = std::make_shared<const Bytes>(std::move(output_));
  table->cache_ = std::move(cache);
  return SsTablePtr(std::move(table));
}

// Checks from the outside in: header, index position, index records and checksum, block ranges,
// then on request block checksums and block contents. Each step relies on the bounds proved by the
// earlier ones.
base::Result<SsTablePtr, KelmError> SsTable::import(std::shared_ptr<const Bytes> shared, bool deep_check,
                                                    bool verify_checksums, SharedBlockCache cache) {
  const Bytes& bytes = *shared;
  const std::size_t len = bytes.size();
  // Five header bytes and the four-byte index offset; this also keeps len - 4 from wrapping.
  if (len < 9) return base::Err(KelmError::decode_error("Invalid sstable bytes"));
  if (!std::equal(kMagic, kMagic + 4, bytes.begin())) return base::Err(KelmError::decode_error("Invalid magic number"));
  if (bytes[4] != 0) {
    return base::Err(KelmError::decode_error("Invalid schema version " + std::to_string(bytes[4]) +
                                             ", current support max version is 0"));
  }
  std::uint64_t meta_offset = load_u32_le(bytes.data() + len - 4);
  if (meta_offset >= len - 4) return base::Err(invalid_bytes());
  BytesView index = BytesView(bytes).subspan(static_cast<std::size_t>(meta_offset),
                                             static_cast<std::size_t>(len - 4 - meta_offset));
  const std::size_t M = index.size();
  // Room for the count and the checksum, without which M - 8 below would wrap.
  if (M < 8) return base::Err(invalid_bytes());
  std::uint64_t n = load_u32_le(index.data());
  // A record takes at least 7 bytes: offset, key length and flags. An index of 50 bytes can thus
  // hold at most 6 records. Checking this before the reserve keeps a false count from asking for a
  // huge allocation.
  if (n > 10000000 || 7 * n > M - 8) return base::Err(invalid_bytes());
  std::uint32_t expected = XXH32(index.data() + 4, M - 8, kKvChecksumSeed);
  ByteReader in(index.subspan(4));
  std::vector<BlockMeta> metas;
  metas.reserve(static_cast<std::size_t>(n));
  for (std::uint64_t i = 0; i < n; ++i) {
    if (in.remaining() < 6) return base::Err(invalid_bytes());
    BlockMeta m;
    m.offset = *in.read_u32_le();
    std::uint16_t l1 = *in.read_u16_le();
    // Equality is refused too, because the flags byte must still follow the key.
    if (in.remaining() <= l1) return base::Err(invalid_bytes());
    BytesView first = *in.read_bytes(l1);
    m.first_key.assign(first.begin(), first.end());
    std::uint8_t flags = *in.read_u8();
    m.is_large = (flags & 0x80) != 0;
    std::uint8_t compression = flags & 0x7f;
    if (compression > 1) {
      return base::Err(KelmError::decode_error("Invalid compression type: " + std::to_string(compression)));
    }
    m.compression = static_cast<CompressionType>(compression);
    if (!m.is_large) {
      if (in.remaining() < 2) return base::Err(invalid_bytes());
      std::uint16_t l2 = *in.read_u16_le();
      auto last = in.read_bytes(l2);
      if (!last) return base::Err(invalid_bytes());
      m.last_key = Bytes(last->begin(), last->end());
    }
    metas.push_back(std::move(m));
  }
  auto checksum = in.read_u32_le();
  if (!checksum) return base::Err(invalid_bytes());
  if (*checksum != expected) return base::Err(KelmError::decode_checksum_mismatch_error());
  // Blocks must lie behind the header, in ascending order and before the index, each with room for
  // its 4-byte checksum. Offsets 5 and 300 with an index at 700 give the ranges 5 to 300 and 300
  // to 700.
  for (std::size_t i = 0; i < metas.size(); ++i) {
    std::uint64_t start = metas[i].offset;
    std::uint64_t end = i + 1 < metas.size() ? metas[i + 1].offset : meta_offset;
    if (start < 5 || start >= end || end - start < 4 || end > meta_offset) return base::Err(invalid_bytes());
  }
  auto table = std::make_shared<SsTable>();
  table->first_key_ = metas.empty() ? Bytes() : metas.front().first_key;
  table->last_key_ = table_last_key(metas);
  table->meta_bytes_ = meta_bytes_of(metas);
  table->meta_ = std::make_shared<const std::vector<BlockMeta>>(std::move(metas));
  table->meta_offset_ = meta_offset;
  table->backing_ = std::move(shared);
  table->cache_ = std::move(cache);
  const auto& ms = *table->meta_;
  // Checksums first: a corrupted block is reported as corruption, not as whatever its damaged
  // bytes fail to decode as.
  if (verify_checksums) {
    // The checksum stands in the last four bytes of each block and covers the bytes as stored, so
    // nothing is decompressed here.
    for (std::size_t i = 0; i < ms.size(); ++i) {
      auto [start, end] = table->block_range(i);
      if (end > len) return base::Err(invalid_bytes());
      const std::uint8_t* p = table->backing_->data() + start;
      std::size_t n_bytes = static_cast<std::size_t>(end - start - 4);
      if (load_u32_le(p + n_bytes) != XXH32(p, n_bytes, kKvChecksumSeed)) {
        return base::Err(KelmError::decode_checksum_mismatch_error());
      }
    }
  }
  if (deep_check) {
    // Points into the table's own index, which stays in place during the loop.
    const Bytes* previous_last = nullptr;
    // One block at a time, and a large block's value only piece by piece: checking a table costs
    // no more memory than one normal block, whatever its blocks expand to.
    for (std::size_t i = 0; i < ms.size(); ++i) {
      const Bytes& meta_last = ms[i].effective_last_key();
      if (ms[i].is_large) {
        // The pieces are thrown away; only whether the value decodes matters.
        WF_TRY(std::uint64_t len, table->stream_large_value(i, [](BytesView) {}));
        (void)len;
      } else {
        // Calls the free function because the member of the same name panics on failure, while an
        // import has to return the error.
        WF_TRY(auto block, kelm::block_decode(table->read_stored_block(i), false, ms[i].first_key, ms[i].compression));
        if (block->last_key() != meta_last) return base::Err(invalid_bytes());
      }
      if (ms[i].first_key > meta_last) return base::Err(invalid_bytes());
      // Key ranges of neighbouring blocks may not touch. The binary searches over blocks depend on
      // this order.
      if (previous_last && !(*previous_last < ms[i].first_key)) return base::Err(invalid_bytes());
      previous_last = &meta_last;
    }
  }
  table->id_ = table_counter.fetch_add(1);
  return SsTablePtr(std::move(table));
}

// Blocks lie end to end, so a block ends where the next begins, and the last one ends at the
// index.
std::pair<std::uint64_t, std::uint64_t> SsTable::block_range(std::size_t i) const {
  std::uint64_t start = (*meta_)[i].offset;
  std::uint64_t end = i + 1 < meta_->size() ? (*meta_)[i + 1].offset : meta_offset_;
  return {start, end};
}

// The view points into the table's bytes and must not outlive them.
BytesView SsTable::read_stored_block(std::size_t i) const {
  auto [start, end] = block_range(i);
  return BytesView(*backing_).subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// For tables whose blocks are known to decode, so a failure here counts as a broken invariant and
// panics.
BlockPtr SsTable::block_decode(std::size_t i) const {
  const BlockMeta& m = (*meta_)[i];
  auto block = kelm::block_decode(read_stored_block(i), m.is_large, m.first_key, m.compression);
  if (!block) panic("validated SSTable block should decode");
  return std::move(block).value();
}

// Hands the value to the sink piece by piece. Calling it for a normal block panics.
base::Result<std::uint64_t, KelmError> SsTable::stream_large_value(std::size_t i,
                                                                  const std::function<void(BytesView)>& sink) const {
  const BlockMeta& m = (*meta_)[i];
  if (!m.is_large) panic("stream_large_value reads a large block");
  return large_block_stream(read_stored_block(i), m.first_key, m.compression, sink);
}

BlockPtr SsTable::block_cached(std::size_t i) const {
  SharedBlockCache cache = cache_.effective();
  return cache.get_block(id_, i, block_count(), [&] { return block_decode(i); });
}

// Finds the last block whose first key is not above key, the only one that can hold it. With first
// keys b, f, k, key g gives block 1; key a, before them all, gives 0. An empty table also gives 0,
// so callers must check for blocks first.
std::size_t SsTable::start_block_for(BytesView key) const {
  const auto& ms = *meta_;
  auto it = std::upper_bound(ms.begin(), ms.end(), key, [](BytesView k, const BlockMeta& m) {
    return std::lexicographical_compare(k.begin(), k.end(), m.first_key.begin(), m.first_key.end());
  });
  std::size_t count = static_cast<std::size_t>(it - ms.begin());
  return count == 0 ? 0 : count - 1;
}

// Finds the first block whose last key is above key, limited to the last block. With last keys e,
// j, p, key j gives block 2, and z gives 3, cut to 2.
std::size_t SsTable::end_block_for(BytesView key) const {
  const auto& ms = *meta_;
  auto it = std::upper_bound(ms.begin(), ms.end(), key, [](BytesView k, const BlockMeta& m) {
    const Bytes& last = m.effective_last_key();
    return std::lexicographical_compare(k.begin(), k.end(), last.begin(), last.end());
  });
  std::size_t count = static_cast<std::size_t>(it - ms.begin());
  return ms.empty() ? 0 : std::min(count, ms.size() - 1);
}

namespace {
bool equal(BytesView a, BytesView b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// The first entry of the block whose key is not less than key; len() when none.
std::size_t lower_bound_entry(const Block& block, BytesView key) {
  std::size_t lo = 0, hi = block.len();
  // Entries before lo are less than key, and those from hi on are greater.
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    Bytes k = block.key_at(mid);
    if (equal(k, key)) return mid;
    if (key_less(k, key)) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}
}  // namespace

// True for a tombstone as well, unlike MemKvStore::contains_key.
bool SsTable::contains_key(BytesView key) const {
  return table_get(*this, key).has_value();
}

// Rules the key out by key range and then by filter before it reads a block. A tombstone comes
// back as an empty value and a missing key as nullopt; the store needs that difference to stop its
// search at a tombstone.
std::optional<Bytes> table_get(const SsTable& table, BytesView key) {
  if (table.block_count() == 0) return std::nullopt;
  if (key_less(key, table.first_key()) || key_less(table.last_key(), key)) return std::nullopt;
  if (table.bloom() && !table.bloom()->may_contain(key)) return std::nullopt;
  BlockPtr block = table.block_cached(table.start_block_for(key));
  std::size_t i = lower_bound_entry(*block, key);
  // The key may fall between two entries or into the gap behind the block's last key.
  if (i >= block->len() || !equal(block->key_at(i), key)) return std::nullopt;
  BytesView v = block->value_at(i);
  return Bytes(v.begin(), v.end());
}

SsTablePtr SsTable::clone() const {
  return with_cache(SharedBlockCache::with_max_bytes(cache_.max_bytes()));
}

// The copy keeps its id, which fits because its content is the same: blocks cached under that id
// are valid for both.
SsTablePtr SsTable::with_cache(SharedBlockCache cache) const {
  auto copy = std::make_shared<SsTable>(*this);
  copy->cache_ = std::move(cache);
  return copy;
}

}  // namespace kelm
