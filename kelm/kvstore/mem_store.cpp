// The memory key-value store (see mem_store.hpp).
//
// Imported tables are parsed with the deep check on: every block is decoded once at import. A
// table whose index reads but whose blocks do not decode is refused with its error then; with the
// check off it would be taken and the first read of the bad block, which the engine treats as a
// broken invariant of an already accepted table, would stop the process.
#include "kelm/kvstore/mem_store.hpp"

#include <algorithm>

#include "kelm/core/diagnostics.hpp"
#include "kelm/kvstore/key_bytes.hpp"
#include "kelm/kvstore/debug_forms.hpp"

namespace kelm {

namespace {
// The test runs before the addition, so the sum cannot wrap: a total that would pass the 64-bit
// maximum stays at that maximum.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return a > ~std::uint64_t(0) - b ? ~std::uint64_t(0) : a + b; }
Bytes to_bytes(BytesView v) { return Bytes(v.begin(), v.end()); }
}  // namespace

MemKvStore::MemKvStore(MemKvSettings settings) : settings_(std::move(settings)) {}

// Searches from newest to oldest and lets the first layer that knows the key decide. An empty
// value found there is a tombstone and ends the search with nullopt, so that a value for the same
// key in an older table stays hidden.
std::optional<Bytes> MemKvStore::get(BytesView key) const {
  auto it = mem_table_.find(to_bytes(key));
  if (it != mem_table_.end()) {
    if (it->second.empty()) return std::nullopt;
    return it->second;
  }
  for (auto t = tables_.rbegin(); t != tables_.rend(); ++t) {
    if (auto v = table_get(**t, key)) {
      if (v->empty()) return std::nullopt;
      return v;
    }
  }
  return std::nullopt;
}

// Ignores an empty key, as SsTableBuilder::add does. An empty value is stored as a tombstone and
// the map entry is not erased, because older tables may still hold the key.
void MemKvStore::set(BytesView key, BytesView value) {
  if (key.empty()) return;
  Bytes k = to_bytes(key);
  auto it = mem_table_.find(k);
  if (it != mem_table_.end()) {
    // Each entry counts key size plus value size plus 64. Replacing a 5-byte value under a 3-byte
    // key by a 10-byte one takes off 72 here, and the common line after the branches adds 77.
    std::uint64_t old = sat_add(sat_add(k.size(), it->second.size()), 64);
    mem_table_bytes_ = mem_table_bytes_ > old ? mem_table_bytes_ - old : 0;
    it->second = to_bytes(value);
  } else {
    mem_table_.emplace(k, to_bytes(value));
  }
  mem_table_bytes_ = sat_add(mem_table_bytes_, sat_add(sat_add(k.size(), value.size()), 64));
}

// An expected nullopt means that the key must be absent or removed, since get answers both alike.
// An expected empty value never matches, because get does not return one. This is a plain get
// followed by a set, so callers on several threads need one lock around the whole call.
bool MemKvStore::compare_and_swap(BytesView key, const std::optional<Bytes>& expected, BytesView value) {
  if (key.empty()) return false;
  auto current = get(key);
  if (current.has_value() != expected.has_value()) return false;
  if (current && *current != *expected) return false;
  set(key, value);
  return true;
}

// Writes a tombstone even when the key was not found; the answer is the value that was visible
// before.
std::optional<Bytes> MemKvStore::remove(BytesView key) {
  auto old = get(key);
  set(key, {});
  return old;
}

// Follows the same layer order as get: the newest layer holding the key answers, and a tombstone
// there means false.
bool MemKvStore::contains_key(BytesView key) const {
  if (key.empty()) return false;
  auto it = mem_table_.find(to_bytes(key));
  if (it != mem_table_.end()) return !it->second.empty();
  for (auto t = tables_.rbegin(); t != tables_.rend(); ++t) {
    if (auto v = table_get(**t, key)) return !v->empty();
  }
  return false;
}

// Answers the iterators newest first, the order in which merge_iter lets the earlier one win.
// Tables below index from are left out: with five tables and from = 2 the order is 4, 3, 2.
std::vector<KvIteratorPtr> MemKvStore::table_iters(const KvBound& start, const KvBound& end, bool use_cache,
                                                   std::size_t from) const {
  std::vector<KvIteratorPtr> iters;
  for (std::size_t i = tables_.size(); i-- > from;) iters.push_back(table_range_iter(tables_[i], start, end, use_cache));
  return iters;
}

// The memory table goes in first so that it wins over the tables. Tombstones are skipped by the
// merge and not by its inputs, since they must first hide the older items with the same key.
KvIteratorPtr MemKvStore::scan(const KvBound& start, const KvBound& end) const {
  std::vector<KvIteratorPtr> iters;
  iters.push_back(mem_range_iter(mem_table_, start, end));
  for (auto& it : table_iters(start, end, true)) iters.push_back(std::move(it));
  return merge_iter(std::move(iters), true);
}

// Walks the whole merged range, so the cost grows with the store; is_empty pays it too.
std::uint64_t MemKvStore::len() const {
  auto it = scan(KvBound::unbounded(), KvBound::unbounded());
  std::uint64_t n = 0;
  while (it->next()) ++n;
  return n;
}

// Counts stored table bytes, compressed blocks and hidden entries included, so the result is not
// the size of the live items.
std::uint64_t MemKvStore::data_size() const {
  std::uint64_t total = 0;
  for (const auto& [k, v] : mem_table_) total = sat_add(total, k.size() + v.size());
  for (const auto& t : tables_) total = sat_add(total, t->bytes().size());
  return total;
}

std::uint64_t MemKvStore::memory_footprint() const {
  std::uint64_t total = mem_table_bytes_;
  for (const auto& t : tables_) {
    total = sat_add(total, 152 + t->bytes().size() + t->meta_bytes());
    if (t->bloom()) total = sat_add(total, 24 + 8 * t->bloom()->words());
  }
  return total;
}

void MemKvStore::clear_mem() {
  mem_table_.clear();
  mem_table_bytes_ = 0;
}

// Merges the memory table with the single table in tables_ and feeds the builder in ascending key
// order. Blocks that no memory key falls into are passed on whole. The caller must ensure that
// there is a table; the store itself is not changed here.
base::Result<void, KelmError> MemKvStore::export_with_encoded_blocks(SsTableBuilder& builder) {
  const SsTablePtr& table = tables_.front();
  auto m = mem_table_.begin();
  const auto& metas = table->metas();
  for (std::size_t i = 0; i < metas.size(); ++i) {
    const BlockMeta& meta = metas[i];
    const Bytes& last = meta.effective_last_key();
    for (; m != mem_table_.end() && key_less(m->first, meta.first_key); ++m) WF_TRY_VOID(builder.add(m->first, m->second));
    // The loop above has already written the memory keys below this block. For a block from c to f
    // and memory keys a and d, a goes out first, and d is not above f, so the block must be merged
    // entry by entry.
    bool overlaps = m != mem_table_.end() && !key_less(last, m->first);
    if (!overlaps) {
      // The index records the compression that block_encode reports, so a block may be stored
      // uncompressed although LZ4 was asked for; it counts as fitting the settings.
      bool reuse = meta.compression == settings_.compression ||
                   (meta.compression == CompressionType::None && settings_.compression == CompressionType::LZ4);
      if (reuse && meta.is_large) {
        builder.add_encoded_block(meta, table->read_stored_block(i));
      } else {
        WF_TRY_VOID(builder.add_block(table->block_decode(i)));
      }
      continue;
    }
    BlockPtr block = table->block_decode(i);
    std::size_t e = 0;
    // Block entries c, d, f with a memory entry d give c, the memory d, then f: on equal keys e
    // steps over the block's own entry before the memory one is written.
    while (e < block->len()) {
      Bytes key = block->key_at(e);
      if (m != mem_table_.end() && !key_less(key, m->first)) {
        if (m->first == key) ++e;  // memory wins
        WF_TRY_VOID(builder.add(m->first, m->second));
        ++m;
      } else {
        WF_TRY_VOID(builder.add(key, block->value_at(e)));
        ++e;
      }
    }
    for (; m != mem_table_.end() && !key_less(last, m->first); ++m) WF_TRY_VOID(builder.add(m->first, m->second));
  }
  for (; m != mem_table_.end(); ++m) WF_TRY_VOID(builder.add(m->first, m->second));
  return {};
}

// With one table and no recent writes the stored bytes are answered unchanged. Otherwise
// everything is rebuilt into one table, from which the builder drops tombstones unless
// should_encode_none is set; nothing older is left for them to hide.
base::Result<Bytes, KelmError> MemKvStore::export_bytes() {
  if (mem_table_.empty() && tables_.size() == 1) return tables_.front()->bytes();
  SsTableBuilder builder(settings_.block_size, settings_.compression, settings_.should_encode_none, false);
  if (tables_.size() == 1) {
    DiagnosticSpan span("kelm_kv_store::mem_store", "export_with_encoded_block", DiagnosticLevel::Debug);
    WF_TRY_VOID(export_with_encoded_blocks(builder));
  } else {
    std::vector<KvIteratorPtr> iters;
    iters.push_back(mem_range_iter(mem_table_, KvBound::unbounded(), KvBound::unbounded()));
    for (auto& it : table_iters(KvBound::unbounded(), KvBound::unbounded(), false)) iters.push_back(std::move(it));
    // Tombstones are let through here, so that the builder alone decides by its setting whether to
    // keep them.
    auto merged = merge_iter(std::move(iters), false);
    while (auto item = merged->next()) WF_TRY_VOID(builder.add(item->key, item->value));
  }
  if (!builder.received_entries()) {
    if (!settings_.should_encode_none) {
      clear_mem();
      tables_.clear();
    }
    return Bytes();
  }
  // The old content is dropped only after finish succeeded, so a failed export leaves the store as
  // it was.
  WF_TRY(SsTablePtr table, builder.finish(settings_.block_cache));
  clear_mem();
  tables_.clear();
  tables_.push_back(table);
  return table->bytes();
}

// Empty input is a success that adds nothing, matching what export_bytes answers for a store
// without entries. The new table goes on top: it hides older tables, but the memory table still
// wins over it. The verify flag governs the block checksums only.
std::optional<std::string> MemKvStore::import_table(const Bytes& bytes, bool verify) {
  if (bytes.empty()) return std::nullopt;
  // Every block is decoded once here: a table whose index is sound but whose blocks do not decode
  // is refused now instead of stopping the process at its first read.
  auto table = SsTable::import(std::make_shared<const Bytes>(bytes), true, verify, settings_.block_cache);
  if (!table) return table.error().to_string();
  tables_.push_back(std::move(table).value());
  return std::nullopt;
}

std::optional<std::string> MemKvStore::import_bytes_verified(const Bytes& bytes) { return import_table(bytes, true); }
std::optional<std::string> MemKvStore::import_bytes(const Bytes& bytes) { return import_table(bytes, false); }

// The memory table is copied, while the tables are taken over through with_cache. The copy gets a
// new cache with the same byte limit.
MemKvStore MemKvStore::clone_store() const {
  MemKvSettings settings = settings_;
  settings.block_cache = SharedBlockCache::with_max_bytes(settings_.block_cache.max_bytes());
  MemKvStore copy(settings);
  copy.mem_table_ = mem_table_;
  copy.mem_table_bytes_ = mem_table_bytes_;
  for (const auto& t : tables_) copy.tables_.push_back(t->with_cache(settings.block_cache));
  return copy;
}

MemKvStore MemKvStore::new_empty() const { return MemKvStore(settings_); }

// Each table carries its own cache handle, so changing the settings alone would reach only tables
// made later.
void MemKvStore::set_block_cache(SharedBlockCache cache) {
  settings_.block_cache = cache;
  for (auto& t : tables_) t = t->with_cache(cache);
}

// Turns the memory table into the newest table, then merges tables from the new end until their
// sizes are well graded.
base::Result<void, KelmError> MemKvStore::compact() {
  if (!mem_table_.empty()) {
    bool has_tables = !tables_.empty();
    // With tables below, tombstones must be kept, or the older values they hide would reappear.
    // Without any, they are dropped unless the settings ask for them.
    SsTableBuilder builder(settings_.block_size, settings_.compression, has_tables || settings_.should_encode_none,
                           has_tables);
    std::map<Bytes, Bytes> entries;
    entries.swap(mem_table_);
    mem_table_bytes_ = 0;
    for (const auto& [k, v] : entries) WF_TRY_VOID(builder.add(k, v));
    if (builder.received_entries()) {
      WF_TRY(SsTablePtr table, builder.finish(settings_.block_cache));
      tables_.push_back(std::move(table));
    }
  }
  // Every round replaces at least two tables by at most one, so the loop ends.
  while (tables_.size() >= 2) {
    const std::size_t n = tables_.size();
    std::optional<std::size_t> kmin;
    std::uint64_t acc = 0;
    // Finds the oldest table that is at most about twice as large as all newer ones together.
    // Sizes 1000, 30, 20 give index 1, since 15 <= 20 but 500 > 50; the next round sees 1000 and
    // about 50 and stops.
    for (std::size_t k = n - 1; k-- > 0;) {
      acc = sat_add(acc, tables_[k + 1]->bytes().size());
      if (tables_[k]->bytes().size() / 2 <= acc) kmin = k;
    }
    std::size_t a;
    if (n < 7) {
      if (!kmin) break;
      a = *kmin;
    } else {
      // From seven tables on a merge is forced, starting at index 5 or lower, which leaves at most
      // six.
      a = kmin ? std::min<std::size_t>(*kmin, 5) : 5;
    }
    // Only a merge that reaches the oldest table (a == 0) may drop tombstones, as nothing older
    // remains beneath it.
    SsTableBuilder builder(settings_.block_size, settings_.compression, a != 0 || settings_.should_encode_none,
                           a != 0);
    auto merged = merge_iter(table_iters(KvBound::unbounded(), KvBound::unbounded(), false, a), false);
    while (auto item = merged->next()) WF_TRY_VOID(builder.add(item->key, item->value));
    tables_.resize(a);
    if (builder.received_entries()) {
      WF_TRY(SsTablePtr table, builder.finish(settings_.block_cache));
      tables_.push_back(std::move(table));
    }
  }
  return {};
}

std::string MemKvStore::debug_string() const { return debug_form(*this).plain(); }

}  // namespace kelm
