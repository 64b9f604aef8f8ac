// ChangeStore: every change of a document, grouped into blocks of consecutive changes of one
// peer, each near 4096 estimated bytes.
//
//   kelm::ChangeStore store;
//   store.insert_change(change, /*split_when_exceeds=*/true, /*is_local=*/false, nullptr);
//   auto ref = store.get_change({peer, 12});   // the stored change holding 12@peer
//   store.for_each_change([](const kelm::Change& c) { ... });
//
// A change that continues its peer's last change (change_can_merge_right) is merged into it;
// otherwise it is appended to its peer's last block, or starts a new block when that block is
// full; a change over the limit is split into pieces that each fit.
//
// Rollback: pass a BlockJournal (made at the start of a scope) to insert_change and hand it to
// rollback() to put every block back as it was.
//
// The key-value side: flush_to_kv writes every changed block under its 12-byte key and the
// version under "vv" and "fr"; import_all fills a fresh store from such a table, checking every
// block and that the stored versions are what the blocks hold. export_blocks writes the blocks
// of ID spans as a fast-updates body (whole stored blocks byte for byte, cut ones re-packed);
// export_from writes a store that holds only the history after a start version.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "kelm/change/change.hpp"
#include "kelm/change_block/change_block.hpp"
#include "kelm/kvstore/mem_store.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

struct ChangesBlock {
  PeerID peer = 0;
  Counter counter_start = 0;
  Counter counter_end = 0;
  Lamport lamport_start = 0;
  Lamport lamport_end = 0;
  std::uint64_t estimated_size = 0;
  std::vector<Change> changes;
  // The block's encoded form, when one matching the changes is at hand.
  std::shared_ptr<const Bytes> bytes;
  // The key-value table holds exactly `bytes` under the block's key.
  bool flushed = false;
};

// What a table loaded by import_all says about the history it holds.
struct ImportedVersion {
  Frontiers frontiers;
  VersionVector vv;
  // A trimmed history's start (its version vector and frontiers).
  std::optional<std::pair<VersionVector, Frontiers>> start_version;
  std::int64_t max_timestamp = 0;
  Lamport next_lamport = 0;
};

// Keys of the version entries in the table; block keys are the 12-byte form of their first ID.
inline constexpr std::string_view kVersionVectorKey = "vv";
inline constexpr std::string_view kFrontiersKey = "fr";
inline constexpr std::string_view kStartVersionKey = "sv";
inline constexpr std::string_view kStartFrontiersKey = "sf";

// A stored change: its block (shared, never changed while a reader holds it) and index.
struct ChangeRef {
  std::shared_ptr<const ChangesBlock> block;
  std::size_t index = 0;
  const Change& change() const { return block->changes[index]; }
};

// What a rollback scope needs to put the store back.
struct BlockJournal {
  VersionVector base_vv;
  // Blocks that existed when the scope began, as they were before their first change.
  std::map<ID, std::shared_ptr<const ChangesBlock>> saved_blocks;
};

class ChangeStore {
 public:
  ChangeStore() = default;

  void set_merge_interval(std::int64_t interval) { merge_interval_ = interval; }
  std::int64_t merge_interval() const { return merge_interval_; }

  // Stores a change that starts at its peer's end counter. Returns the timestamp under which it
  // is now stored (the earlier change's when merged into it).
  std::int64_t insert_change(Change change, bool split_when_exceeds, bool is_local, BlockJournal* journal);

  std::optional<ChangeRef> get_change(ID id) const;
  // The changes covering [start, end) of a peer, each cut to the span, in counter order.
  std::vector<Change> changes_in_span(PeerID peer, Counter start, Counter end) const;
  void for_each_change(const std::function<void(const Change&)>& f) const;
  std::size_t block_count() const { return blocks_.size(); }
  std::vector<std::shared_ptr<const ChangesBlock>> blocks() const;

  // Puts every block back as it was when the journal's scope began.
  void rollback(BlockJournal journal);

  // Every block and change in a stable order.
  std::string dump() const;

  // ---- key-value table ----
  const MemKvStore& kv() const { return kv_; }
  // For each peer, the end of the operations the table holds.
  const VersionVector& kv_vv() const { return kv_vv_; }
  const VersionVector& start_vv() const { return start_vv_; }
  const Frontiers& start_frontiers() const { return start_frontiers_; }
  // Writes the blocks changed since the last flush, and the version keys when they changed.
  // Fails only when a block cannot be encoded (timestamps too far apart).
  base::Result<void, KelmError> flush_to_kv(const VersionVector& vv, const Frontiers& frontiers,
                                            const ContainerTable& table);
  // Fills this empty store from a table's bytes: every block is decoded and checked, and the
  // stored versions must be exactly what the blocks hold.
  base::Result<ImportedVersion, KelmError> import_all(BytesView table_bytes, ContainerTable& table);
  std::optional<LamportAndTimestamp> lamport_and_timestamp_of(ID id) const;
  // Whether the block stored under key has exactly these bytes.
  bool holds_identical_block(ID key, BytesView bytes) const;

  // ---- export ----
  // The blocks of the spans as a fast-updates body: each block as its LEB128 length and bytes.
  // Fails when the store does not hold every counter of the spans.
  base::Result<Bytes, KelmError> export_blocks(const std::vector<IdSpan>& spans, const ContainerTable& table) const;
  // Writes the blocks of one span into target's table and raises its table version.
  base::Result<void, KelmError> transfer_span_to(ChangeStore& target, PeerID peer, Counter start, Counter end,
                                                 const ContainerTable& table) const;
  // The table bytes of a store holding only the operations after start_vv, with the start
  // recorded under "sv" and "sf".
  base::Result<Bytes, KelmError> export_from(const VersionVector& start_vv, const Frontiers& start_frontiers,
                                             const VersionVector& latest_vv, const Frontiers& latest_frontiers,
                                             const ContainerTable& table) const;

 private:
  using BlockSink = std::function<void(ID key, Counter end, const Bytes& bytes)>;
  base::Result<void, KelmError> export_range(PeerID peer, Counter start, Counter end, const ContainerTable& table,
                                             const BlockSink& sink) const;
  using BlockMap = std::map<ID, std::shared_ptr<ChangesBlock>>;
  std::int64_t insert_unsplit(Change change, std::uint64_t estimate, bool is_local, BlockJournal* journal);
  std::int64_t insert_split(Change change, bool is_local, BlockJournal* journal);
  void new_block(Change change, std::uint64_t estimate);
  // The peer's last block as a private copy, recorded in the journal first.
  std::shared_ptr<ChangesBlock> writable(BlockMap::iterator it, BlockJournal* journal);

  BlockMap blocks_;
  MemKvStore kv_;
  VersionVector kv_vv_;
  std::optional<VersionVector> written_vv_;
  std::optional<Frontiers> written_frontiers_;
  VersionVector start_vv_;
  Frontiers start_frontiers_;
  bool splitting_ = false;  // inserting a later piece of a split change
  std::int64_t merge_interval_ = 1000;
};

}  // namespace kelm
