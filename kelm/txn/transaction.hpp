// Transaction: a run of local ops of one peer. Each op is applied to its container's state at
// once and recorded with an event hint; commit turns the ops into one change of the op log,
// moves the state to the version that ends with it and delivers the commit's events.
//
//   WF_TRY(kelm::Transaction && txn, kelm::Transaction::start(doc));
//   kelm::IdFull next = txn.next_id();                // the id the next op will get
//   WF_TRY_VOID(txn.apply_local_op(idx, content, kelm::EventHint{}));
//   txn.commit();
//
//   kelm::with_transaction(doc, [&](kelm::Transaction& t) { return text.insert(&t, 0, "x"); });
//   txn.all_or_nothing([&] { return copy_cue(txn); });  // a failure takes back all it recorded
//
// A document has at most one open transaction. An op that its state refuses is not recorded
// and uses no counter. A transaction dropped without commit commits what it holds, and what a
// subscriber throws from that commit goes on from the drop. A standard holder (std::optional,
// std::unique_ptr, a container) would end the program there, as its destructor may not throw;
// so a transaction neither copies nor moves and lives in the Result that start built, where the
// caller put it. Edits that span several calls record into the document's pending transaction
// (handlers given no transaction, auto_commit.hpp), which the document commits.
//
// A repair: a transaction at a checked-out version (detached editing on) is refused with
// ConcurrentOpsWithSamePeerID when the peer already has ops past that version. Its ops would not
// list the peer's own later ops among their deps, and a peer's ops must follow each other; the
// checkout gives the document a new peer id while detached editing is on, so only an id kept
// from before it meets this.
//
// Design note: nested rollback scopes with ids (for commits held to a byte budget) are replaced
// by all_or_nothing's one undo point, which takes back the ops, counters and hints the same way;
// no document here sets a budget, and an all-or-nothing edit is what callers need of a scope.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "kelm/change/op.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/txn/change_summary.hpp"
#include "kelm/txn/commit_options.hpp"
#include "kelm/txn/doc_core.hpp"
#include "kelm/txn/event_hint.hpp"

namespace kelm {

// What a commit leaves to deliver once its caller has released its own locks.
struct CommitResult {
  // Set when the transaction held no op: what the next transaction inherits.
  std::optional<CommitOptions> carried;
  std::vector<DocEvent> events;
  std::optional<LocalCommit> done;
  // A first-commit or pre-commit subscriber's exception: it follows the delivery.
  std::exception_ptr pre_commit_failure;
  // Hands the events and the local commit to the subscribers, then rethrows what one threw.
  void deliver(DocCore& doc);
};

class Transaction {
  // Opens the way to the constructor for start alone.
  class StartKey {
    StartKey() = default;
    friend class Transaction;
  };

 public:
  // DuplicatedTransactionError while another transaction of doc is open. The result cannot be
  // moved: keep it where it is returned to.
  static base::Result<Transaction, KelmError> start(DocCoreRef doc, std::string origin = {});
  // Opens the document's pending transaction into its empty slot (the caller holds the slot).
  // The slot is the one holder that may not pass a subscriber's exception on: everything that
  // empties it commits the transaction first.
  static base::Result<void, KelmError> start_pending(const DocCoreRef& doc);

  Transaction(StartKey, DocCoreRef doc, std::string origin);
  Transaction(Transaction&&) = delete;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // Commits an open transaction; a subscriber's exception is rethrown unless the transaction is
  // dropped by an exception already on its way.
  ~Transaction() noexcept(false);

  DocCore* doc() const { return core_; }
  PeerID peer() const { return core_->peer(); }
  IdFull next_id() const { return IdFull{core_->peer(), next_lamport_, next_counter_}; }
  // A transaction waiting in its document's slot leaves the document's life to the document's
  // handles (the document commits it when the last goes); one taken out holds the document again.
  void release_document_ref() { keep_.reset(); }
  void hold_document_ref(DocCoreRef doc) { keep_ = std::move(doc); }
  bool is_open() const { return open_; }
  // Set by the first op when the op log holds no change of this peer yet; taken by the one who
  // announces the peer's first commit, so that it is announced once.
  bool take_peer_first_commit() { return std::exchange(peer_first_commit_, false); }
  // The pending ops (consecutive ops that continue each other joined) and each container's hints.
  const std::vector<Op>& ops() const { return ops_; }
  const std::vector<EventHint>* hints_of(ContainerIdx idx) const;

  // Applies content to the container's state under the document lock and records it with its
  // hint; the state's refusal is returned unchanged and nothing is recorded. A root named empty
  // or with '/' or NUL is refused (InvalidRootContainerName).
  base::Result<void, KelmError> apply_local_op(ContainerIdx container, OpContent content, EventHint hint);
  // The same for a caller that holds the document lock (a handler that checked the state under it).
  base::Result<void, KelmError> apply_local_op_locked(ContainerIdx container, OpContent content, EventHint hint);

  // Origin, message and explicit timestamp of the coming commit; options without one clear it.
  void apply_commit_options(const CommitOptions& options);
  // The options this transaction carries (no origin when its origin is empty).
  CommitOptions commit_options() const;

  // The ops become one change of the op log; the events go to the document's subscribers.
  // The origin the commit's event carries.
  void set_origin(std::string origin) { origin_ = std::move(origin); }
  // Under the document lock: whether the transaction holds nothing (no op, hint, undo point or
  // option) and starts where one opened now would (same counter and deps): committing it and
  // opening the next would leave a transaction like it in its place.
  bool blank_at_latest_locked() const;
  // A transaction without ops commits nothing and returns the options the next one inherits.
  std::optional<CommitOptions> commit();
  // The same, leaving the delivery to the caller.
  CommitResult commit_undelivered();

  // Runs edit, several ops that stand or fall together: when it fails (or throws), the ops it
  // recorded are taken back from the transaction and from the container states, so that the
  // commit never stores half of it; counters are handed out again. Nested calls join the
  // outermost one, which alone takes back.
  template <class Edit>
  auto all_or_nothing(Edit&& edit) -> decltype(edit()) {
    if (undo_depth_ > 0) {
      ++undo_depth_;
      struct Leave {
        int& depth;
        ~Leave() { --depth; }
      } leave{undo_depth_};
      return edit();
    }
    begin_undo();
    try {
      auto result = edit();
      end_undo(!result);
      return result;
    } catch (...) {
      // An exception that left a holder of the state's lock poisoned it: the document stops at
      // every later use, and taking back would stop the process before the exception is handled.
      if (core_->state_lock().poisoned()) {
        undo_depth_ = 0;
        undo_.reset();
      } else {
        end_undo(true);
      }
      throw;
    }
  }

 private:
  // The commit itself, the span its caller opened around it.
  CommitResult commit_in_span();
  // Under the document lock: whether doc may open a transaction now.
  static base::Result<void, KelmError> check_can_start_locked(DocCore& doc);
  void begin_undo();
  void end_undo(bool take_back);

  DocCore* core_;
  DocCoreRef keep_;
  std::string origin_;
  Counter start_counter_ = 0;
  Counter next_counter_ = 0;
  Lamport start_lamport_ = 0;
  Lamport next_lamport_ = 0;
  Frontiers deps_;
  std::optional<std::int64_t> timestamp_;
  std::shared_ptr<const std::string> commit_msg_;
  std::vector<Op> ops_;
  // Per container in the order first touched; one container is the common case.
  std::vector<std::pair<ContainerIdx, std::vector<EventHint>>> hints_;
  // Where each container's hints are in hints_ after the first (found without a lookup: a
  // commit per keystroke then builds no map): a transaction that builds a large document
  // touches thousands of containers.
  std::unordered_map<ContainerIdx, std::size_t> hint_slots_;
  // How to take the ops back, for a document that keeps change summaries.
  ChangeSummaryState summary_ = ChangeSummaryState::undecided();
  bool open_ = true;
  bool peer_first_commit_ = false;
  // The container of the last op, whose root name was found storable.
  std::optional<ContainerIdx> named_root_checked_;
  // Where an all-or-nothing edit started: the counters, the op list (its last op kept whole,
  // as later ops may merge into it) and, for each container hinted before it whose hints the
  // edit then changed, the hint list's length and last hint at the start (taken on that change,
  // so that an edit costs the containers it touches, not those the transaction did).
  struct HintMark {
    std::size_t slot = 0;
    std::size_t count = 0;
    std::optional<EventHint> last;
  };
  struct UndoPoint {
    Counter next_counter = 0;
    Lamport next_lamport = 0;
    std::size_t op_count = 0;
    std::optional<Op> last_op;
    std::size_t hinted_containers = 0;
    std::vector<HintMark> hint_marks;
    std::unordered_set<std::size_t> marked_slots;
  };
  std::optional<UndoPoint> undo_;
  int undo_depth_ = 0;
};

// Opens a transaction in the document's slot (waiting for another thread's to finish), runs
// edit and commits what it recorded, also when edit fails; edit's result is returned.
base::Result<void, KelmError> with_transaction(const DocCoreRef& doc,
                                               const std::function<base::Result<void, KelmError>(Transaction&)>& edit);

}  // namespace kelm
