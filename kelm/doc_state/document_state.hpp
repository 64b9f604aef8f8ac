// DocumentState: the current value of every container of one document and what moves them
// forward together — local ops of the open transaction, batches of per-container diffs from
// imports and checkouts, the journal that undoes a failed import, and the record of applied
// changes that becomes the document's events.
//
//   kelm::DocumentState state(arena, /*peer=*/7);
//   state.set_recording(true);
//   state.start_txn();
//   WF_TRY_VOID(state.apply_local_op(op));                     // op.container, op.content
//   state.commit_txn(kelm::Frontiers(kelm::ID{7, 0}), std::move(event));
//   WF_TRY(kelm::KelmValue v, state.get_deep_value(idx));     // child containers resolved
//
//   state.start_journal();
//   auto applied = state.apply_diff(std::move(batch));         // an import
//   auto journal = state.take_journal();
//   if (!applied) state.roll_back_journal(std::move(journal), old_frontiers);
//
// Containers read from a snapshot stay encoded until first used; a record that does not decode
// is refused with its decode error wherever it is first needed and stays as it was. Plain value
// reads decode only a record's value part, kept in the cached-value queue (value_cache.hpp);
// deep reads (peek_value) and handlers' reads leave the store as it is.
//
// The store is one hash map of slots, each holding a container's record beside its decoded
// state or cached value, where a two-level table of wrappers over a separate key-value table of
// records would hold the same: the record in the slot is what that table would hold for the
// container, so there is no table to keep in step, no pages to free, and an eviction drops the
// decoded part and keeps the record. The snapshot section is written from the slots
// (kelm/snapshot/state_section.hpp) and read into them undecoded.
// estimated_memory, which compaction measures its target against, counts this map's own
// memory (its buckets, a node per slot, the cached values and the decoded states), as slot and
// page capacities name arrays this store does not have.
// Rolling back a journal drops only the events recorded since the journal began: the events
// recorded before it are of changes that stand, and dropping them would keep those changes from
// every subscriber. A local op registers the child containers it creates only once it has
// applied, so a refused op leaves nothing in the arena or the store that no op ever made.
// The state has no lock of its own: the document's lock guards it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "kelm/arena/shared_arena.hpp"
#include "kelm/change/op.hpp"
#include "kelm/container_state/container_state.hpp"
#include "kelm/container_state/map_entries.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/doc_state/changed_containers.hpp"
#include "kelm/doc_state/compaction.hpp"
#include "kelm/doc_state/dead_containers.hpp"
#include "kelm/doc_state/deep_value_cache.hpp"
#include "kelm/doc_state/doc_event.hpp"
#include "kelm/doc_state/live_containers.hpp"
#include "kelm/doc_state/record_parents.hpp"
#include "kelm/doc_state/root_visibility.hpp"
#include "kelm/doc_state/value_cache.hpp"
#include "kelm/version/frontiers.hpp"

namespace kelm {

// One container's part of a batch: the computed difference and how to apply it.
struct ContainerDiff {
  ContainerIdx idx;
  InternalDiff diff;
  DiffApplyMode mode = DiffApplyMode::Import;
};

// How a tree generates node positions, as a snapshot load carries it over to the trees it
// replaces: generation on or off, and the random bytes appended to each new position.
struct TreeSetting {
  ContainerIdx idx;
  bool enabled = true;
  std::uint8_t jitter = 0;
};

// A batch of differences that moves the state to new_version. It always owns its version and
// its diffs (there is no borrowed form), so keeping a batch for events needs no owned duplicate.
struct DocumentDiff {
  std::string origin;
  Frontiers new_version;
  std::vector<ContainerDiff> diffs;
  TriggerKind by = TriggerKind::Import;
};

// How to undo one container's applied difference.
struct JournalEntry {
  ContainerIdx idx;
  // The kind's undo record; a counter keeps its earlier value.
  std::variant<std::monostate, ListRollback, MapJournalEntry, TextJournal, TreeRollback, MovableListJournal, double>
      record;
  // The batch brought the container into the store: undoing drops it again, so a refused
  // import leaves no empty root behind in the document's value.
  bool created = false;
};

class DocumentState {
 public:
  DocumentState(SharedArena arena, PeerID peer) : arena_(std::move(arena)), peer_(peer) {}

  // The limits of the cached-value queue: the document configuration's, read at every check
  // (it must outlive the state); the defaults until set.
  void set_value_cache_limits(const ValueCacheLimits* limits) { limits_ = limits; }
  // Which roots the deep value shows: the document configuration's (it must outlive the state);
  // every root until set.
  void set_root_visibility(const RootVisibility* roots) { roots_ = roots; }
  const RootVisibility* root_visibility() const { return roots_; }
  const ValueCache& value_cache() const { return value_cache_; }
  // Gives back cached values until at most max_count stay and they hold at most max_bytes
  // (both 0: every one). The number left when none went, else 0.
  std::size_t evict_cached_values(std::uint64_t max_count, std::uint64_t max_bytes);

  const SharedArena& arena() const { return arena_; }
  PeerID peer() const { return peer_; }
  void set_peer(PeerID peer) { peer_ = peer; }
  const Frontiers& frontiers() const { return frontiers_; }
  void set_frontiers(Frontiers f) { frontiers_ = std::move(f); }

  // ---- the container store ----
  // The decoded state of a container, to be changed: decoded on first use when stored as a
  // record, an empty state of its kind when the store has none. The record no longer describes
  // it from now on.
  base::Result<ContainerState*, KelmError> state_mut(ContainerIdx idx);
  // The same state for reading only (a state's own lazy caches may still fill): a record it was
  // decoded from stays beside it, so that compaction can drop the state without writing it.
  base::Result<ContainerState*, KelmError> state_for_read(ContainerIdx idx);
  // As state_for_read for a container the store holds; null, with nothing made, for one it
  // does not, unless reads make it (made_by_reads).
  base::Result<ContainerState*, KelmError> held_state_for_read(ContainerIdx idx);
  // A root container has a state as soon as it is read by name (the document's value lists it
  // from then on); a normal or mergeable child container that the store does not hold is read
  // as empty and not made.
  bool made_by_reads(ContainerIdx idx) const;
  // A container record read from outside (a snapshot): its frame is checked now, its body is
  // decoded on first use. DecodeError when the header does not read or names another kind than
  // the container's.
  base::Result<void, KelmError> set_record(ContainerIdx idx, Bytes record);
  bool has_container(ContainerIdx idx) const { return store_.count(idx) != 0; }
  // The container gives its state back and the value no longer lists it (a root that a move to
  // an older version found not yet written); nothing when it has none.
  void drop_container(ContainerIdx idx) { drop_slot(idx); }
  // The stored record of a container (a snapshot's state section): the bytes it was read from
  // while never decoded, else its state written afresh with its depth and parent.
  Bytes record_bytes(ContainerIdx idx) const;
  // The record of a container whose state was never decoded; null otherwise.
  const Bytes* undecoded_record(ContainerIdx idx) const;
  std::vector<ContainerIdx> container_indexes() const;
  // Drops every container (before a snapshot is loaded afresh).
  void clear();

  // ---- the store's lookups, peeks and load bookkeeping (store_reads.cpp) ----
  // A store over a key-value table loads a record into a wrapper on first use, so it tracks how
  // much of its table it has loaded and finds parents in records it has not. Ours takes every
  // record of a state section into its slot at once, registering the container in the arena
  // (kelm/snapshot/state_section.cpp), and an eviction keeps the record: "loading" only moves
  // the level below, and a container's encoded record is at hand in its slot.

  // The store holds the container: its slot, or a record read for it.
  bool contains_id(const ContainerID& id) const;
  // The parent the container's record names (the arena's for a container changed since it was
  // read or made here). Outer none: the store does not hold it. A header that does not read is
  // its decode error. Nothing is decoded or marked used.
  base::Result<std::optional<std::optional<ContainerID>>, KelmError> peek_parent(ContainerIdx idx) const;
  struct ParentAndValue {
    std::optional<ContainerID> parent;
    KelmValue value;
  };
  // peek_parent and peek_value together.
  base::Result<std::optional<ParentAndValue>, KelmError> peek_value_and_parent(ContainerIdx idx) const;
  struct ParentAndChildren {
    std::optional<ContainerID> parent;
    // The containers among a list's, movable list's or map's values, a tree's node metadata
    // maps, in the state's order; none for other kinds.
    std::vector<ContainerID> children;
  };
  // A container held only as its record is decoded into a temporary for its children and stays
  // encoded; a decoded one is read in place. A header or body that does not decode is its error.
  base::Result<std::optional<ParentAndChildren>, KelmError> peek_parent_and_children(ContainerIdx idx);
  // The id of every held container, by arena index. A held index the arena does not know is a
  // broken invariant.
  std::vector<ContainerID> visit_container_ids() const;
  // 0: records were read that the arena may not know; 1: their roots are registered; 2: every
  // record has its slot. A new or reset store is at 2; reading a state section puts it at 0.
  // Ours registers each record's container as it reads it, so the level only tells which of the
  // steps ran.
  std::uint8_t load_level() const { return load_level_; }
  // A cached value or decoded state was given back since load_all last ran.
  bool evicted_since_load_all() const;
  // Brings every record into its slot: nothing to do in ours beyond the bookkeeping, since
  // every record has its slot already.
  void load_all();
  // The roots among the records read are in the arena (level 0 -> 1).
  void register_table_roots();
  // The document's own state section was read in: the parent resolver is installed on the
  // arena, level 0. Not for the scratch states read at other versions over the same arena: the
  // resolver serves the document's store.
  void note_state_section_read();
  // False while any record read from a state section is held; else true when every held
  // container is empty by its kind's rule. One held only as a record (compaction gave its state
  // back) is decoded into a temporary to tell; one that does not decode counts as not empty.
  bool is_all_empty();
  // The test a snapshot import makes. The states at a trimmed history's root live with the
  // document core, and such a document never takes a snapshot into its state, so this is
  // is_all_empty.
  bool store_is_empty() { return is_all_empty(); }
  // Every held tree and movable list (root and normal ids, loaded or still encoded): the
  // containers whose history the op log keeps apart.
  std::unordered_set<ContainerIdx> history_kind_ids() const;
  // Once in the store's life: the arena asks the records read for the parents it does not know.
  void install_parent_resolver();
  // Registers the id and ensures its container (ensure_wrapper); its index.
  ContainerIdx ensure_container(const ContainerID& id);
  // After it the store holds the container: a slot it had stays as it was, unmarked; else an
  // empty state of its kind is made, and an open all-or-nothing edit or journal drops it again
  // when undone. What a wrapper's creation context carries (the index, arena, configuration
  // and tree seed) is this state's own: its arena, and its peer as the tree seed; our states
  // keep no parent or depth of their own, the arena does.
  void ensure_wrapper(ContainerIdx idx);

  // ---- memory (compaction.cpp) ----
  // What the store's decoded states, cached values and table take, in bytes. Records are the
  // stored form a key-value table would hold and are not counted.
  std::uint64_t estimated_memory();
  // The part of it held by records kept beside their decoded states: dropped with the state
  // when compaction evicts it, at no cost of writing.
  std::uint64_t cached_bytes() const;
  // Gives decoded states back until estimated_memory reaches target_bytes, writing the record of
  // a changed state first: the next use decodes it again. Containers in keep, containers the open
  // edit scope created, empty ones and deleted roots that hold nothing stay.
  CompactionOutcome compact(std::uint64_t target_bytes, const std::unordered_set<ContainerIdx>& keep,
                            CompactionMode mode);
  // Compaction leaves the container decoded through pass epoch until_epoch.
  void protect(ContainerIdx idx, std::uint64_t until_epoch) { book_.protection.raise(idx, until_epoch); }
  const CompactionBook& compaction_book() const { return book_; }
  bool is_decoded(ContainerIdx idx) const;
  // Its stored record describes its current content (true while never decoded).
  bool is_flushed(ContainerIdx idx) const;

  // ---- snapshot import ----
  // ImportWhenInTxn inside a transaction; a DecodeError when the arena holds text or the store
  // is not empty (store_is_empty): a snapshot loads only into a state that holds nothing.
  base::Result<void, KelmError> can_import_snapshot();
  // Back to empty, as made, with the same arena: no containers, the empty version, no journal
  // or undo point, nothing recorded (recording keeps its setting), the caches emptied.
  void reset_state();
  // Each setting in order goes to its container's state, decoded for change; containers that
  // are no trees are left alone. A container the store cannot give a state for is a broken
  // invariant of the caller, which lists only trees the store held.
  void apply_tree_settings(const std::vector<TreeSetting>& settings);
  // The decoded trees whose position generation differs from a new tree's, in index order.
  std::vector<TreeSetting> tree_settings();
  // Every container the store holds, in index order, with its whole content as the difference
  // from an empty container of its kind (decoding stored records; the first that does not
  // decode is returned as its error).
  base::Result<std::vector<std::pair<ContainerIdx, ExternalDiff>>, KelmError> whole_state_diffs();

  // ---- values ----
  // Child containers stay container values. A record never decoded answers from its value part
  // alone, which stays cached beside it in the cached-value queue; a tree decodes its state.
  // A container the store does not hold reads as the empty value of its kind and is not made,
  // unless reads make it (made_by_reads).
  base::Result<KelmValue, KelmError> get_value(ContainerIdx idx);
  // Runs read on the value part of a container held only as its record (read once and kept in
  // the cached-value queue, as get_value keeps it) and gives true; false, with nothing run, for
  // a container decoded or not held, and for a tree, whose record has no value part. A value
  // part that does not read is its decode error.
  base::Result<bool, KelmError> read_undecoded_value(ContainerIdx idx, const std::function<void(const LazyValue&)>& read);
  // The same for readers that leave the store as it is: a record is read into a temporary and
  // stays encoded, nothing is decoded into the store, no slot is made and nothing is marked
  // used. None when the store does not hold the container.
  base::Result<std::optional<KelmValue>, KelmError> peek_value(ContainerIdx idx) const;
  // What peek_value builds a map's value from, where it is held (or read from the record
  // afresh), for readers that go through the entries without building the value. None when the
  // store does not hold the container as a map.
  base::Result<std::optional<MapEntries>, KelmError> peek_map_entries(ContainerIdx idx) const;
  // Every child container replaced by its own deep value; tree nodes carry their metadata.
  base::Result<KelmValue, KelmError> get_deep_value(ContainerIdx idx);
  // The deep values of the root containers by name.
  base::Result<KelmValue, KelmError> get_root_deep_value();
  // The deep values kept from earlier reads (deep_value_cache.hpp); null while switched off,
  // when every deep read walks the whole document again. Changes keep it right either way.
  DeepValueCache* deep_value_cache() { return deep_cache_on_ ? &deep_cache_ : nullptr; }
  void set_deep_value_cache(bool on) { deep_cache_on_ = on; }

  // Whether the container is cut off from every root; dead answers are kept until a change
  // that can bring a container back (a checkout, a tree or movable-list change, a rollback).
  bool is_dead(ContainerIdx idx) { return dead_containers_check(*this, dead_, idx); }
  const DeadContainersCache& dead_cache() const { return dead_; }
  // The containers reachable from the roots the state holds (see live_containers.hpp).
  base::Result<LiveSet, KelmError> live_containers() { return kelm::live_containers(*this, live_cache_); }

  // ---- queries (state_queries.cpp) ----
  // The text's length in a unit byte: 0 UTF-8 bytes, 2 UTF-16 code units, 4 the entity length
  // (a mark's anchor counts one), every other unit code points. All but the entity length answer
  // from a record's value part while the state is not decoded. A container that is no text is a
  // broken invariant of the caller; a record that does not decode is its error.
  base::Result<std::uint64_t, KelmError> text_len_by_unit(ContainerIdx idx, std::uint8_t unit);
  // Reachable from a root through the containers' contents: a plain root is; a mergeable root or
  // a normal container only while each parent up to a plain root holds it.
  bool is_container_attached(const ContainerID& id);
  // Ever created, as far as this document knows: a plain root always; a normal container the
  // arena can place below a root, or one the store holds; a mergeable root while attached. A
  // normal container the arena does not know is looked for through the op log's loader.
  bool container_exists(const ContainerID& id);
  // The container's value is empty, read without loading it (a map from its entry count where
  // held); counters and unknown containers are never empty. A stored record that does not decode
  // here is a broken invariant (records are checked when they are imported).
  bool is_value_empty(ContainerIdx idx);
  // The decoded state (decoded now if needed) is empty by its kind's rule; a record that does not
  // decode counts as not empty.
  bool is_state_empty(ContainerIdx idx);
  // The arena's root containers that the store holds, in arena order.
  std::vector<ContainerIdx> stored_root_containers() const;
  // Every decoded state gives back its caches and the kept live-container set goes; the bytes
  // given back, estimated (saturating).
  std::uint64_t release_caches();

  // ---- local edits ----
  bool in_txn() const { return in_txn_; }
  // DuplicatedTransactionError while a transaction is open.
  base::Result<void, KelmError> start_txn();
  // Applies one op of the open transaction; the state's refusal is returned unchanged and the
  // state is as before. Containers the op brings in are registered below op.container.
  base::Result<void, KelmError> apply_local_op(const Op& op, IdFull id);
  // Ends the transaction: the state shows new_version and the commit's event is recorded.
  void commit_txn(Frontiers new_version, std::optional<DocEvent> event);
  // Ends a transaction that committed nothing; the version stays.
  void abort_txn() {
    in_txn_ = false;
    changed_in_txn_.reset();
  }
  // The containers the open transaction's ops changed (refused ops' included); empty again when
  // it ends.
  const ChangedContainers& changed_in_txn() const { return changed_in_txn_; }
  // An edit of several ops that must stand or fall together: from begin_local_undo on, each
  // container is saved before a local op first changes it; roll_back_local_undo puts the saved
  // containers back (and drops those that did not exist) and cuts the arena back to where it
  // stood, so the containers the edit made keep no parent link; end_local_undo keeps the changes.
  // An edit inside another joins it (the transaction counts the depth), so this one scope stands
  // where a stack of rollback frames would: a commit has no frames to clear, and end_local_undo
  // is what releases the saved containers.
  void begin_local_undo() {
    if (local_undo_) arena_.release(local_undo_arena_);
    local_undo_.emplace();
    local_undo_arena_ = arena_.checkpoint();
  }
  void roll_back_local_undo();
  void end_local_undo() {
    local_undo_.reset();
    arena_.release(local_undo_arena_);
  }

  // ---- batches from imports and checkouts ----
  // Checks every list, movable-list and text diff first (nothing changes when one is refused),
  // then applies parents before children. On a later failure the containers applied before it
  // stay changed; the journal undoes them.
  // A container reported whole is marked `whole`; one of the whole-content set also carries its
  // `own_change`.
  base::Result<void, KelmError> apply_diff(DocumentDiff batch);
  // The check of one diff of a batch; changes nothing.
  base::Result<void, KelmError> check_diff(const ContainerDiff& d);
  void start_journal() {
    journal_.emplace();
    events_at_journal_start_ = events_.size();
  }
  std::vector<JournalEntry> take_journal();
  // While on, apply_diff notes every container it applies a diff to (a container passed over,
  // no root above it, is not); take_changed_by_apply gives them and starts afresh.
  void set_record_changed(bool on) { record_changed_ = on; }
  bool record_changed() const { return record_changed_; }
  ChangedContainers take_changed_by_apply() { return std::exchange(changed_by_apply_, ChangedContainers()); }
  // Undoes the entries, last first, and returns to frontiers; what was recorded for events
  // since the journal started is dropped, earlier events stay.
  void roll_back_journal(std::vector<JournalEntry> entries, Frontiers frontiers);

  // ---- events ----
  bool recording() const { return recording_; }
  void set_recording(bool on) { recording_ = on; }
  // The events recorded so far, oldest first; the record starts empty.
  std::vector<DocEvent> take_events();

 private:
  struct Stored {
    // Beside a decoded state, a record is present only while it describes that state. Shared
    // with the readers that peek at it.
    std::shared_ptr<const Bytes> record;
    std::optional<ContainerState> state;
    // Compaction's bookkeeping: the access epoch of the last use; used since compaction looked;
    // the size estimate of the decoded state, dropped on every use.
    std::uint64_t last_access = 0;
    bool touched = false;
    std::optional<std::uint64_t> state_size;
    // The record's value part, read while the state is not decoded.
    CachedValue cached;
  };
  CachedValue* cached_value_of(ContainerIdx idx);
  // The slot's value part, read from its record when not cached yet. Only for a slot held as a
  // record of a kind with a value part.
  base::Result<LazyValue*, KelmError> cached_lazy_value(Stored& slot);
  void touch_cached(ContainerIdx idx, Stored& slot) {
    value_cache_.touch(idx, slot.cached, *limits_, [this](ContainerIdx i) { return cached_value_of(i); });
  }
  // Every change of a container's state, and its coming into or going from the store, passes
  // here: the deep values kept for it and above it go.
  void changed(ContainerIdx idx) { deep_cache_.drop_up(idx, arena_); }
  // Every entry of the store goes through these, so that the queue's total stays right.
  void drop_slot(ContainerIdx idx);
  void replace_slot(ContainerIdx idx, Stored stored);
  // Finds or decodes the container's slot and makes it the last one served.
  base::Result<Stored*, KelmError> load_slot(ContainerIdx idx);
  // The state for state_mut (the record is dropped) or state_for_read.
  template <bool kForChange>
  base::Result<ContainerState*, KelmError> serve(ContainerIdx idx);
  void mark_used(Stored& slot) const {
    slot.last_access = book_.access_epoch;
    slot.touched = true;
    slot.state_size.reset();
  }
  static Stored copy_of(const Stored& stored);
  base::Result<JournalEntry, KelmError> journal_entry_for(ContainerIdx idx, ContainerState& state,
                                                          const InternalDiff& diff);
  // A decode error when the diff would place a container below itself.
  base::Result<void, KelmError> register_diff_children(ContainerIdx idx, const InternalDiff& diff);
  void report_brought_back(DocEvent& event, ContainerPathCache& paths);

  SharedArena arena_;
  PeerID peer_;
  Frontiers frontiers_;
  std::unordered_map<ContainerIdx, Stored> store_;
  // The container last asked for: edits touch one container many times in a row. Map nodes
  // never move, so only dropping or replacing a slot ends it; a copy starts without it.
  struct LastState {
    LastState() = default;
    LastState(const LastState&) {}
    LastState& operator=(const LastState&) {
      slot = nullptr;
      return *this;
    }
    LastState(LastState&& other) noexcept : idx(other.idx), slot(other.slot) { other.slot = nullptr; }
    LastState& operator=(LastState&& other) noexcept {
      idx = other.idx;
      slot = std::exchange(other.slot, nullptr);
      return *this;
    }
    ContainerIdx idx{};
    Stored* slot = nullptr;
  };
  LastState last_;
  // Containers as they were before the running all-or-nothing edit first changed them; none:
  // the container was not in the store.
  std::optional<std::vector<std::pair<ContainerIdx, std::optional<Stored>>>> local_undo_;
  ArenaCheckpoint local_undo_arena_;
  CompactionBook book_;
  ValueCache value_cache_;
  const ValueCacheLimits* limits_ = &kDefaultValueCacheLimits;
  const RootVisibility* roots_ = nullptr;
  static const ValueCacheLimits kDefaultValueCacheLimits;
  DeadContainersCache dead_;
  DeepValueCache deep_cache_;
  bool deep_cache_on_ = true;
  std::optional<LiveContainersCache> live_cache_;
  // The records read from state sections, shared with the parent resolver.
  std::shared_ptr<RecordParents> record_parents_ = std::make_shared<RecordParents>();
  bool parent_resolver_installed_ = false;
  std::uint8_t load_level_ = 2;
  bool in_txn_ = false;
  ChangedContainers changed_in_txn_;
  bool record_changed_ = false;
  ChangedContainers changed_by_apply_;
  bool recording_ = false;
  std::optional<std::vector<JournalEntry>> journal_;
  // Events recorded since the journal started: a rollback drops exactly these.
  std::size_t events_at_journal_start_ = 0;
  std::vector<DocEvent> events_;
};

}  // namespace kelm
