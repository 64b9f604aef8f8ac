// ChangeStore: every change of a document, grouped into blocks of consecutive changes of one
// peer, each near 4096 estimated bytes.
//
//   kelm::ChangeStore store(arena);   // the document's container table, for parsing stored blocks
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
// Blocks are lazy: a block lives in memory as parsed changes, as its encoded bytes, or both.
// flush_to_kv writes every changed block under its 12-byte key (and the version under "vv" and
// "fr") and, when the store has an arena to parse with again, keeps only the bytes; import_all
// fills a fresh store from a table without parsing any block. A lookup loads a stored block into
// memory and parses it the first time one of its changes is needed. A stored block that fails to
// decode is skipped with a warning and remembered; check_block_failure then reports it.
//
// Root names: the store remembers which plain root containers its changes name, so that asking
// whether a stored change may touch some root (root_names_any_exist) does not decode every block.
// The set is built by the first question, kept up to date by every insertion, and given up for
// good (every answer then "may exist") once its distinct names pass 262144 bytes.
//
// Locks, always taken in this order: the root names, the table (kv), the in-memory state
// (inner), the table's version vector, the table's own store (a SharedKvStore, locked for one
// operation at a time), and the failure slot innermost.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/result.hpp"
#include "kelm/change/change.hpp"
#include "kelm/change_block/change_block.hpp"
#include "kelm/kvstore/shared_kv_store.hpp"
#include "kelm/oplog/change_store/block_bytes.hpp"
#include "kelm/oplog/change_store/store_diagnostics.hpp"
#include "kelm/oplog/dag/change_dag.hpp"
#include "kelm/oplog/dag/dag_node.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

// Memory size of a block's parsed changes as the size accounting last computed it.
struct ParsedBytesCache {
  static constexpr std::uint64_t kAbsent = ~std::uint64_t(0);
  std::uint64_t value = kAbsent;
  bool present() const { return value != kAbsent; }
};

enum class BlockContent : std::uint8_t { Changes, Bytes, Both };

struct ChangesBlock {
  PeerID peer = 0;
  Counter counter_start = 0;
  Counter counter_end = 0;
  Lamport lamport_start = 0;
  Lamport lamport_end = 0;
  std::uint64_t estimated_size = 0;
  // The key-value table holds exactly this block's current changes under its key.
  bool flushed = false;
  // The parsed changes (null while only the bytes are held); shared with readers, so a writer
  // duplicates the vector before changing it when it is shared.
  std::shared_ptr<std::vector<Change>> changes;
  // The encoded form, when one matching the changes is at hand.
  BlockBytesPtr bytes;
  // The arena's size when the bytes were last parsed; (0, 0) for a block built from changes.
  ArenaExtent parsed_extent;
  ParsedBytesCache parsed_bytes;

  BlockContent content() const {
    return !changes ? BlockContent::Bytes : (bytes ? BlockContent::Both : BlockContent::Changes);
  }
  bool parsed() const { return changes != nullptr; }
  // The parsed changes; the block must be parsed.
  const std::vector<Change>& change_list() const;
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

// A stored change: its parsed block (shared, never changed while a reader holds it) and index.
struct ChangeRef {
  std::shared_ptr<const ChangesBlock> block;
  std::size_t index = 0;
  const Change& change() const { return block->change_list()[index]; }
};

// The changes [first, end) of one parsed block that a span walk visits.
struct BlockChangeRange {
  std::shared_ptr<const ChangesBlock> block;
  std::size_t first = 0;
  std::size_t end = 0;
};

// The op of a parsed block at a counter: its change and its index in that change's ops.
struct OpRef {
  std::shared_ptr<const ChangesBlock> block;
  std::size_t change_index = 0;
  std::size_t op_index = 0;
  const Change& change() const { return block->change_list()[change_index]; }
  const Op& op() const { return change().ops[op_index]; }
};

// A block as it was before a scope's first change to it. A scope only appends to a block or
// extends its last change, so a parsed block keeps its change count and a copy of its last
// change, not its whole list: copying the list made each import into a long block cost the block.
struct SavedBlock {
  std::shared_ptr<const ChangesBlock> block;  // its change list left out when `change_count` is set
  std::optional<std::size_t> change_count;
  std::optional<Change> last;
};

// What a rollback scope needs to put the store back.
struct BlockJournal {
  VersionVector base_vv;
  // Blocks that existed when the scope began, as they were before their first change.
  std::map<ID, SavedBlock> saved_blocks;
};

// A bound on block keys.
struct KeyBound {
  enum class Kind : std::uint8_t { Included, Excluded, Unbounded } kind = Kind::Unbounded;
  ID id;
  static KeyBound included(ID id) { return {Kind::Included, id}; }
  static KeyBound excluded(ID id) { return {Kind::Excluded, id}; }
  static KeyBound unbounded() { return {}; }
};

class ChangeStore : public DagNodeSource {
 public:
  // Without an arena, flushed blocks keep their parsed changes and import_all is refused.
  // The table's blocks are decoded through cache (the document's one cache; a new one without).
  explicit ChangeStore(std::shared_ptr<ContainerTable> arena = nullptr,
                       std::optional<SharedBlockCache> cache = std::nullopt);
  ChangeStore(const ChangeStore& other);
  ChangeStore& operator=(const ChangeStore& other);

  const std::shared_ptr<ContainerTable>& arena() const { return arena_; }
  // A fixed interval, or a cell shared with the document's settings that is read at every local
  // insertion (a change of the setting applies to the next local change).
  void set_merge_interval(std::int64_t interval) {
    merge_interval_ = interval;
    merge_interval_cell_ = nullptr;
  }
  void share_merge_interval(std::shared_ptr<const std::atomic<std::int64_t>> cell) {
    merge_interval_cell_ = std::move(cell);
  }
  std::int64_t merge_interval() const {
    return merge_interval_cell_ ? merge_interval_cell_->load(std::memory_order_relaxed) : merge_interval_;
  }
  void set_warning_sink(StoreWarningSink sink) { warn_ = std::move(sink); }

  // Stores a change that starts at its peer's end counter. Returns the timestamp under which it
  // is now stored (the earlier change's when merged into it).
  std::int64_t insert_change(Change change, bool split_when_exceeds, bool is_local, BlockJournal* journal);
  // The same for a change this document committed: its contents move into the store and its
  // op list is left empty, its capacity kept for the caller's next change.
  std::int64_t append_local_change(Change& change);

  // ---- lookups (load and parse blocks as needed) ----
  std::optional<ChangeRef> get_change(ID id) const;
  std::optional<ChangeRef> get_change_of_id(ID id) const { return get_change(id); }
  // The parsed block holding id, nothing, or the failing block's key with its error.
  base::Result<std::shared_ptr<const ChangesBlock>, std::pair<ID, KelmError>> find_block_of_id(ID id) const;
  // The block holding id when it is held as bytes only, brought into memory from the table
  // unparsed if need be; null when it is parsed, absent, or its header does not decode (a
  // lookup that parses then meets and records the failure).
  std::shared_ptr<const ChangesBlock> unparsed_block_of(ID id) const;
  // The same for the block in any form (null when absent or its header does not decode).
  std::shared_ptr<const ChangesBlock> held_block_of(ID id) const;
  // The causal graph's nodes of the block holding id, read from its header when it is not parsed.
  base::Result<std::vector<DagNode>, KelmError> block_nodes_containing(ID id) const override;
  // The changes covering [start, end) of a peer, each cut to the span, in counter order.
  std::vector<Change> changes_in_span(PeerID peer, Counter start, Counter end) const;
  // The parts of parsed blocks covering [start, end) of one peer; with strict, the first bad
  // block fails the walk with the recorded failure, otherwise it is skipped.
  base::Result<std::vector<BlockChangeRange>, KelmError> iter_changes_in_span(PeerID peer, Counter start, Counter end,
                                                                             bool strict) const;
  void for_each_change(const std::function<void(const Change&)>& f) const;
  // Brings the stored blocks with keys within the bounds into memory, unparsed.
  base::Result<void, KelmError> load_blocks_in_range(KeyBound lower, KeyBound upper, bool strict) const;
  base::Result<void, KelmError> load_block_before_id(PeerID peer, Counter counter) const;
  // The blocks overlapping [start, end) of a peer in key order, loaded from the table first.
  base::Result<std::vector<std::shared_ptr<const ChangesBlock>>, KelmError> blocks_in_span(PeerID peer, Counter start,
                                                                                          Counter end) const;
  std::size_t block_count() const;
  // The blocks in memory now and the form they are held in; loads nothing.
  std::vector<std::pair<ID, BlockContent>> memory_blocks() const;
  std::vector<std::shared_ptr<const ChangesBlock>> blocks() const;

  // The last change of peer whose lamport is at or below target (it need not contain target).
  std::optional<ChangeRef> get_change_by_lamport_lte(PeerID peer, Lamport target) const;
  // The op of peer carrying exactly this lamport.
  std::optional<ID> id_at_lamport(PeerID peer, Lamport lamport) const;
  // (true, block end) when the block holding id is known to touch no op of container.
  std::pair<bool, Counter> block_skips_container(ID id, const ContainerID& container) const;
  // The largest timestamp of the changes holding the frontiers' IDs, at least 0.
  std::int64_t max_timestamp_of_frontiers(const Frontiers& frontiers) const;
  // (first ID, deps) of every change meeting [start, end) of a peer, read from block headers
  // where a block is not parsed; unverified bytes are verified first.
  base::Result<std::vector<std::pair<ID, Frontiers>>, KelmError> dep_items_in_span(PeerID peer, Counter start,
                                                                                  Counter end) const;

  // ---- root names ----
  // Whether a stored change may name one of these plain root containers: false only when the
  // store's complete set of root names (built here on first use) holds none of them.
  bool root_names_any_exist(std::span<const InternalString> names) const;

  // ---- block failures ----
  void record_block_failure(ID block, const KelmError& error) const { failure_.record(block, error); }
  base::Result<void, KelmError> check_block_failure() const { return failure_.check(); }
  // The error for a change a lookup did not find: a block that failed to parse is named first,
  // since it is why the change is missing.
  KelmError missing_change_error(ID id) const;
  bool unchecked_blocks() const;
  // Marks the in-memory blocks as handed over: every lookup finds nothing from now on.
  void mark_cleared();

  // Puts every block back as it was when the journal's scope began.
  void rollback(BlockJournal journal);

  // Every block and change in a stable order.
  std::string dump() const;

  // ---- key-value table (the accessors are not for use while another thread changes the store) ----
  const SharedKvStore& kv() const { return kv_; }
  SharedBlockCache block_cache() const {
    return kv_.with([](MemKvStore& s) { return s.block_cache(); });
  }
  // For each peer, the end of the operations the table holds.
  const VersionVector& kv_vv() const { return kv_vv_; }
  const VersionVector& start_vv() const { return inner_.start_vv; }
  const Frontiers& start_frontiers() const { return inner_.start_frontiers; }
  // Writes the blocks changed since the last flush, and the version keys when they changed.
  // Fails only when a block cannot be encoded (timestamps too far apart).
  base::Result<void, KelmError> flush_to_kv(const VersionVector& vv, const Frontiers& frontiers,
                                            const ContainerTable& table);
  // Fills this empty store from a table's bytes, parsing no block: only the version keys and the
  // headers of the blocks at the frontiers are read, and every block's counter range is checked
  // to run gap-free from the start version to the stored version.
  base::Result<ImportedVersion, KelmError> import_all(BytesView table_bytes);
  std::optional<LamportAndTimestamp> lamport_and_timestamp_of(ID id) const;
  // Whether the block stored under key has exactly these bytes.
  bool holds_identical_block(ID key, BytesView bytes) const;

  // ---- export ----
  // The blocks of the spans as a fast-updates body: each block as its LEB128 length and bytes.
  // Fails when the store does not hold every counter of the spans, or on a recorded failure.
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
  using BlockMap = std::map<ID, std::shared_ptr<ChangesBlock>>;
  struct Inner {
    BlockMap blocks;  // mem_parsed_kv
    VersionVector start_vv;
    Frontiers start_frontiers;
    std::optional<VersionVector> written_vv;
    std::optional<Frontiers> written_frontiers;
    bool cleared = false;
    bool unchecked_blocks = false;
    bool splitting = false;  // inserting a later piece of a split change
  };
  // A mutex that a copy of the store does not share.
  struct StoreMutex {
    StoreMutex() = default;
    StoreMutex(const StoreMutex&) {}
    StoreMutex& operator=(const StoreMutex&) { return *this; }
    std::mutex m;
  };
  using Lock = std::unique_lock<std::mutex>;

  // The names of the plain root containers (not mergeable children) the stored changes name.
  struct RootNames {
    static constexpr std::uint64_t kBudget = 262144;
    enum class State : std::uint8_t { NotBuilt, Tracking, Abandoned };
    State state = State::NotBuilt;
    std::unordered_set<InternalString, InternalStringHash> names;
    std::uint64_t total_bytes = 0;
    // Counts the container's name when it is a plain root; false (and abandoned) past the budget.
    bool add(const ContainerID& id);
    void abandon();
  };
  // Counts the roots of a change's ops, the caller holding root_names; false once the set is
  // given up (past the budget, or an op whose container the arena cannot name).
  bool count_change_roots(const Change& change) const;
  // Adds the roots of one change's ops while the set is kept.
  void track_root_names(const Change& change);
  // Builds the set from every stored and in-memory block; the caller holds root_names.
  void build_root_names() const;

  using BlockSink = std::function<void(ID key, Counter end, const Bytes& bytes)>;
  base::Result<void, KelmError> export_range(PeerID peer, Counter start, Counter end, const ContainerTable& table,
                                             const BlockSink& sink) const;
  // Moves what change holds into the store (its ops may be left behind, moved from).
  std::int64_t store_change(Change& change, bool split_when_exceeds, bool is_local, BlockJournal* journal);
  // it: the first block at or after the change's id, under inner.
  std::int64_t insert_unsplit(Change& change, BlockMap::iterator it, std::uint64_t estimate, bool is_local,
                              BlockJournal* journal);
  std::int64_t insert_split(Change& change, bool is_local, BlockJournal* journal);
  void new_block(Change& change, std::uint64_t estimate);
  // The peer's last block as a private copy holding changes only, recorded in the journal first.
  ChangesBlock& writable(BlockMap::iterator it, BlockJournal* journal);

  // Memory side, caller holds inner: the block holding id, or end.
  BlockMap::iterator mem_block_of(ID id) const;
  // Memory side, caller holds inner: whether the blocks in memory hold [start, end) of the peer
  // without a gap (the table then holds no other block of it: blocks do not overlap).
  bool mem_blocks_cover(PeerID peer, Counter start, Counter end) const;
  // Parses a block of the map in place (copy-on-write); the caller holds inner.
  base::Result<void, KelmError> parse_in_map(BlockMap::iterator it) const;
  // Table side, caller holds kv: the last 12-byte key at or before id (same peer), and its bytes.
  std::optional<std::pair<ID, Bytes>> stored_block_before(ID id) const;
  void warn(std::string_view target, std::string message, std::optional<ID> block, const KelmError* err,
            std::string_view id_field = "block_id") const;
  // Records the failure and returns the recorded failure's error.
  KelmError fail_block(ID block, const KelmError& error) const;
  ContainerTable& arena_or_die() const;

  std::shared_ptr<ContainerTable> arena_;
  mutable StoreMutex root_names_mutex_;
  mutable RootNames root_names_;
  // Set once the set has been tracked: while clear, a commit need not take root_names at all.
  mutable std::atomic<bool> root_names_tracked_{false};
  mutable StoreMutex kv_mutex_;
  SharedKvStore kv_ = SharedKvStore::create(MemKvSettings::defaults());
  mutable StoreMutex inner_mutex_;
  mutable Inner inner_;
  mutable StoreMutex vv_mutex_;
  VersionVector kv_vv_;
  mutable BlockFailureSlot failure_;
  StoreWarningSink warn_;
  std::int64_t merge_interval_ = 1000;
  std::shared_ptr<const std::atomic<std::int64_t>> merge_interval_cell_;
};

// ---- conversions between a block's stored bytes and its parsed form ----
// A block in Bytes form from bytes read from the table (header decoded, nothing parsed).
base::Result<std::shared_ptr<ChangesBlock>, KelmError> block_from_stored_bytes(Bytes bytes);
// The same for the entry stored under `key`: a block must start at the ID it is stored under,
// or it would be found for operations it does not hold.
base::Result<std::shared_ptr<ChangesBlock>, KelmError> block_stored_under(ID key, Bytes bytes);
// Gives a block in Bytes form its parsed changes (content Both); the block is unchanged on failure.
base::Result<void, KelmError> ensure_block_parsed(ChangesBlock& block, ContainerTable& arena);
// The block's changes for writing: the content becomes Changes only (the bytes are dropped).
// The arena is needed only for a block held in bytes only.
base::Result<std::vector<Change>*, KelmError> block_changes_mut(ChangesBlock& block, ContainerTable* arena);
// One DAG node per change; a block in Bytes form is read from its header alone.
std::vector<DagNode> block_dag_nodes(const ChangesBlock& block);
// The op of a parsed block's change at counter, or nothing at or past the change's end.
std::optional<OpRef> op_at_counter(const std::shared_ptr<const ChangesBlock>& block, std::size_t change_index,
                                   Counter counter);

}  // namespace kelm
