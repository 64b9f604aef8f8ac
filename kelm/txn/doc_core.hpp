// DocCore: what every handle of one document shares — the local peer, the container arena, the
// op log of committed changes, the document state, the lock that guards both, the buffer local
// text inserts are written into, and the subscribers of events and local commits.
//
//   auto doc = kelm::DocCore::create(/*peer=*/7);
//   kelm::ContainerIdx cues = doc->register_root("cues", kelm::ContainerType::list());
//   auto id = doc->subscribe_events([](const kelm::DocEvent& e) { /* after every commit */ });
//   kelm::KelmValue v = doc->read_value(cues, /*deep=*/true);
//
// The op log and the state are read and changed only under state_lock(); subscribers are
// called after it is released, in the order they subscribed. A subscriber that throws does not
// stop the others: the first exception is rethrown once everything was delivered. An event or
// local commit raised from inside a subscriber is delivered right after the current one.
//
// The last handle's release commits the pending transaction; a subscriber's exception from that
// commit is logged instead of raised: a release runs in a destructor, and an exception leaving a
// destructor ends the whole program at once, with every open show unsaved. A poisoned document
// lets its pending ops go uncommitted.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <variant>
#include <unordered_set>
#include <vector>

#include "kelm/arena/shared_arena.hpp"
#include "kelm/core/kelm_mutex.hpp"
#include "kelm/txn/commit_options.hpp"
#include "kelm/txn/doc_config.hpp"
#include "kelm/change/op.hpp"
#include "kelm/doc_state/document_state.hpp"
#include "kelm/oplog/oplog.hpp"
#include "kelm/subscriber/queued_subscriber_set.hpp"
#include "kelm/txn/undo_registry.hpp"

namespace kelm {

// The check of a kept shallow-root table, run once per table: whether it ran, and the keys of
// the containers a root still reaches when the table held others (none: every container of the
// table is kept, also when the table could not be checked).
struct ShallowRootCheck {
  bool done = false;
  std::optional<std::set<Bytes>> live_keys;
};

class Transaction;
struct ShallowRootSeed;
class DiffCalculator;

// What a subscriber of events hears of one document event. A container's subscriber gets the
// events of that container and of every container below it, with target naming its container;
// a subscriber of the whole document gets every event and no target.
struct SubscriberEvent {
  std::optional<ContainerID> target;
  std::vector<const ContainerDiffEvent*> container_events;
  const DocEvent& document_event;
};

// The span of a change this document committed: counters [start.counter, end) of start.peer.
struct LocalCommit {
  ID start;
  Counter end = 0;
};

class DocCore {
 public:
  using EventSubscriber = std::function<void(const DocEvent&)>;
  using ContainerSubscriber = std::function<void(const SubscriberEvent&)>;
  using CommitSubscriber = std::function<void(const LocalCommit&)>;
  using PreCommitSubscriber = std::function<void(const PreCommitNotice&)>;
  using SubscriptionId = std::uint64_t;

  static std::shared_ptr<DocCore> create(PeerID peer);
  // Commits the pending transaction: the last handle of the document is gone.
  ~DocCore();
  DocCore(const DocCore&) = delete;
  DocCore& operator=(const DocCore&) = delete;

  PeerID peer() const { return peer_.load(); }
  // Under the transaction slot, with no transaction open: later transactions take the new id.
  void set_peer_locked(PeerID peer) {
    peer_.store(peer);
    state_.set_peer(peer);
  }
  const SharedArena& arena() const { return arena_; }
  const SharedBlockCache& block_cache() const { return block_cache_; }
  // Poisoned by an exception that leaves its holder (kelm_mutex.hpp): the op log and state may
  // be half-changed then.
  KelmMutex& state_lock() const { return state_lock_; }
  // The transaction slot: held around one transaction at a time (HeldSlot, auto_commit.hpp).
  // It knows the thread that holds it, so that a second edit from inside an edit or a commit
  // subscriber is refused instead of waiting on itself. Poisoned like the state's lock by an
  // exception that leaves a holder while the transaction is half-recorded; a subscriber's
  // exception is rethrown only once the slot is released.
  KelmMutex& txn_slot() const { return txn_slot_; }
  // Under txn_slot(): the transaction that handler edits without one of their own record into
  // (auto-commit); empty until the first such edit or start_auto_commit. Filled by
  // Transaction::start_pending; whoever takes it out commits it before letting it go, as the
  // unique_ptr would end the program on a subscriber's exception from the drop.
  std::unique_ptr<Transaction>& pending_txn_slot() { return pending_; }
  // Set by start_auto_commit and by every edit that opens the pending transaction; never cleared.
  bool auto_commit() const { return auto_commit_.load(); }
  void set_auto_commit() { auto_commit_.store(true); }

  // A root container, registered when new.
  ContainerIdx register_root(std::string_view name, ContainerType type);
  // The index of id, registered (with parent as its parent, when given) if it is new.
  ContainerIdx register_container(const ContainerID& id, std::optional<ContainerIdx> parent = std::nullopt);
  std::optional<ContainerID> id_of(ContainerIdx idx) const { return arena_.idx_to_id(idx); }

  // The value under the lock; a stored record that does not decode is returned as its error.
  base::Result<KelmValue, KelmError> try_read_value(ContainerIdx idx, bool deep);
  // As try_read_value, a record that does not decode reading as null (handlers' plain reads).
  KelmValue read_value(ContainerIdx idx, bool deep);

  // A root asked for by name holds a state from then on. The asker may hold state_lock()
  // already (or another thread may), so the root is noted here and given its state the next
  // time the state is reached under the lock.
  void note_asked_root(ContainerIdx idx);
  // A checkout to an older version shows only the roots written by then. Leaving the latest
  // version, the roots held there are kept; back there, they and every root ever asked for by
  // name hold their state again (a root a snapshot carried without ops included).
  void keep_roots_of_latest_locked() { roots_at_latest_ = state_.stored_root_containers(); }
  void restore_roots_of_latest_locked();

  // ---- under state_lock() ----
  DocumentState& doc_state_locked() {
    if (asked_roots_waiting_.load()) ensure_asked_roots_locked();
    return state_;
  }
  OpLog& oplog_locked() { return oplog_; }
  // Set while the state shows an older version than the op log's latest (a checkout): local
  // edits are refused then.
  bool detached_locked() const { return detached_; }
  void set_detached_locked(bool detached) { detached_ = detached; }
  // Local edits are accepted: attached, or detached with detached editing on.
  bool editable_locked() const { return !detached_ || config_.detached_editing.load(); }
  // The state of a container of this document for the checks before an edit, made empty when
  // the store has none; a stored record that does not decode stands as an empty state of its
  // kind (try_read_value reports it).
  ContainerState& state_locked(ContainerIdx idx);
  // The same for the handlers' reads: a decoded record stays beside its state (compaction can
  // drop the state without writing it), and a container the store does not hold reads as an
  // empty state of its kind without being made.
  ContainerState& read_state_locked(ContainerIdx idx);
  // A container still held as its record is read through the record's value part alone (kept in
  // the cached-value queue) rather than a decode of its whole state: read runs on that part and
  // the answer is true. False, with nothing run, once it is decoded, for a tree, and when the
  // value part does not read (the state's own read then answers).
  bool read_undecoded_locked(ContainerIdx idx, const std::function<void(const LazyValue&)>& read);
  // Copies text into the append-only buffer of local inserts. The buffer never grows in place,
  // so slices already handed out stay valid and readable from other threads.
  TextSlice append_text_locked(std::string_view text);

  // Not 0: local transactions keep a change summary (none by default). A transaction decides at
  // its first op.
  void set_change_summary_switch(std::uint64_t on) { change_summary_switch_.store(on); }
  std::uint64_t change_summary_switch() const { return change_summary_switch_.load(); }

  // The document's settings (style rules, detached editing, timestamps, decoded-state limits).
  DocConfig& config() const { return config_; }
  // Wall-clock timestamps on commits without an explicit one; off when created.
  void set_record_timestamp(bool on) { config_.stamp_commit_time.store(on); }
  bool record_timestamp() const { return config_.stamp_commit_time.load(); }
  // Under state_lock(): the largest timestamp of the changes deps names, and the stamp a local
  // commit left (the usual deps of the next one, so typing asks the store nothing).
  std::int64_t latest_timestamp_locked(const Frontiers& deps);
  void note_local_stamp_locked(ID last, std::int64_t stored_timestamp) { last_stamp_ = {last, stored_timestamp}; }
  // The shallow-root table of a document loaded from a snapshot whose history starts at a
  // shallow root (the state there cannot be computed again): exports of it reuse the table.
  const std::optional<Bytes>& shallow_root_table_locked() const { return shallow_root_table_; }
  void set_shallow_root_table_locked(std::optional<Bytes> table) {
    shallow_root_table_ = std::move(table);
    shallow_root_check_ = {};
  }
  // What the first export of the kept root table found; later exports reuse it.
  ShallowRootCheck& shallow_root_check_locked() { return shallow_root_check_; }
  // The containers at that root, which diffs of the trimmed history replay onto.
  const std::shared_ptr<ShallowRootSeed>& shallow_root_seed_locked() const { return shallow_root_seed_; }
  void set_shallow_root_seed_locked(std::shared_ptr<ShallowRootSeed> seed) { shallow_root_seed_ = std::move(seed); }
  // The document's checkout calculator (made by its first checkout): the trackers it keeps make
  // a checkout cost the ops between the two versions. Dropped when the op log is emptied.
  const std::shared_ptr<DiffCalculator>& checkout_calculator_locked() const { return checkout_calculator_; }
  void set_checkout_calculator_locked(std::shared_ptr<DiffCalculator> calc) { checkout_calculator_ = std::move(calc); }
  // An emptied op list a commit left, so that the next transaction allocates none for its ops.
  std::vector<Op> take_spare_ops_locked() { return std::move(spare_ops_); }
  void keep_spare_ops_locked(std::vector<Op> ops);

  // The undo managers following this document.
  UndoRegistry& undo_registry() { return undo_registry_; }

  // ---- subscribers ----
  SubscriptionId subscribe_events(EventSubscriber subscriber);
  // The events of idx and of the containers below it.
  SubscriptionId subscribe_container(ContainerIdx idx, ContainerSubscriber subscriber);
  SubscriptionId subscribe_local_commits(CommitSubscriber subscriber);
  // Told the new peer id and that peer's next counter whenever the peer id changes.
  using PeerIdSubscriber = std::function<void(const ID&)>;
  SubscriptionId subscribe_peer_id(PeerIdSubscriber subscriber);
  // With no lock of the document held; a subscriber's exception is rethrown once all heard it.
  void emit_peer_id(const ID& next);
  // Told the peer id before a commit of a peer that has no change in the op log yet (once per
  // transaction), with no lock of the state held; the pending transaction's notice goes out with
  // the transaction slot free too, an explicit edit's while the edit holds it.
  using FirstCommitSubscriber = std::function<void(PeerID)>;
  SubscriptionId subscribe_first_commit_from_peer(FirstCommitSubscriber subscriber);
  // The first exception a subscriber threw is returned, not thrown: the commit goes on first.
  std::exception_ptr emit_first_commit(PeerID peer);
  // Called before a change goes into the op log, with no lock of the document held.
  SubscriptionId subscribe_pre_commit(PreCommitSubscriber subscriber);
  bool has_pre_commit_subscribers() const { return pre_commit_.has_subscribers(); }
  // Every subscriber is called; the first exception one threw is returned, not thrown: the
  // commit rethrows it after delivery.
  std::exception_ptr emit_pre_commit(const PreCommitNotice& notice);
  void unsubscribe(SubscriptionId id);
  // Called by the commit after the lock is released. Events without diffs are not delivered.
  // Every subscriber is called even when one throws; the first exception is then rethrown.
  void deliver(const std::vector<DocEvent>& events, const std::optional<LocalCommit>& commit);

 private:
  explicit DocCore(PeerID peer);

  std::atomic<PeerID> peer_;
  SharedArena arena_;
  // The one cache of decoded table blocks behind the document's stores (4 MiB).
  SharedBlockCache block_cache_ = SharedBlockCache::create();
  mutable KelmMutex state_lock_{KelmLockKind::State};
  mutable KelmMutex txn_slot_{KelmLockKind::Transaction};
  std::unique_ptr<Transaction> pending_;
  std::atomic<bool> auto_commit_ = false;
  bool detached_ = false;
  // Before the op log, whose change store is handed the merge-interval setting when it is made.
  mutable DocConfig config_;
  OpLog oplog_;
  DocumentState state_;
  void ensure_asked_roots_locked();
  std::mutex asked_roots_lock_;  // guards the two below alone; nothing is taken inside it
  std::vector<ContainerIdx> asked_roots_;
  std::unordered_set<ContainerIdx> every_asked_root_;
  std::vector<ContainerIdx> roots_at_latest_;  // under the state lock
  std::atomic<bool> asked_roots_waiting_ = false;
  std::shared_ptr<std::string> text_buffer_;
  std::uint32_t text_used_ = 0;
  std::optional<ContainerState> fallback_;
  std::atomic<std::uint64_t> change_summary_switch_ = 0;
  std::optional<std::pair<ID, std::int64_t>> last_stamp_;
  std::vector<Op> spare_ops_;
  std::optional<Bytes> shallow_root_table_;
  ShallowRootCheck shallow_root_check_;
  std::shared_ptr<DiffCalculator> checkout_calculator_;
  std::shared_ptr<ShallowRootSeed> shallow_root_seed_;
  UndoRegistry undo_registry_;

  // Hands one event to the event subscribers, or queues it while this thread is delivering to
  // a key it concerns (or to the whole document).
  void dispatch_event(const DocEvent& event);
  // The container keys with subscribers an event concerns (each container and its ancestors),
  // with the events of each key's subtree.
  using EventKeys = std::map<ContainerIdx, std::vector<const ContainerDiffEvent*>>;
  EventKeys keys_of(const DocEvent& event) const;
  // Whether this thread is delivering to one of the keys or to the whole document.
  bool busy_here(const EventKeys& keys) const;
  // Delivers one event to its container keys, then to the whole document's.
  void deliver_to_keys(const DocEvent& event, const EventKeys& keys);
  // A subscriber of one of the sets without keys, removed by unsubscribe like the others.
  template <class Payload, class Subscriber>
  SubscriptionId add_plain_subscription(QueuedSubscriberSet<std::monostate, Payload>& set, Subscriber subscriber);
  SubscriptionId add_event_subscription(std::optional<ContainerIdx> key, ContainerSubscriber subscriber);

  std::mutex subscribers_lock_;
  SubscriptionId next_subscription_ = 1;
  std::map<SubscriptionId, Subscription> subscriptions_;
  // Keyed by container; none is the whole document.
  SubscriberSet<std::optional<ContainerIdx>, ContainerSubscriber> event_subscribers_;
  std::atomic<bool> per_container_ = false;
  std::mutex queued_events_lock_;
  std::vector<DocEvent> queued_events_;
  QueuedSubscriberSet<std::monostate, LocalCommit> commit_subscribers_;
  QueuedSubscriberSet<std::monostate, PreCommitNotice> pre_commit_;
  QueuedSubscriberSet<std::monostate, ID> peer_id_;
  QueuedSubscriberSet<std::monostate, PeerID> first_commit_;
};

using DocCoreRef = std::shared_ptr<DocCore>;

// What an attached handler holds: the document, the container's identifier and its index.
struct AttachedRef {
  DocCoreRef doc;
  ContainerID id;
  ContainerIdx idx;
};

}  // namespace kelm
