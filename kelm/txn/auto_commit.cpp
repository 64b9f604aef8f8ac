// Opening, committing and renewing the document's pending transaction.
//
// A repair: opening the next pending transaction (at start, after a commit, on renewal) that the
// state refuses leaves the slot empty whatever the refusal, where only a duplicated transaction
// and ops of this peer waiting in the op log would be let go and any other refusal would stop the
// process. Every opening first finds the document editable, so the only other refusal is that of
// a document made read-only (checked out) by another thread between that test and the opening;
// the next edit then reports AutoCommitNotStarted, or the refusal, as its own error.
#include "kelm/txn/auto_commit.hpp"

#include <memory>

namespace kelm {
namespace {

bool editable(DocCore& doc) {
  std::lock_guard lock(doc.state_lock());
  return doc.editable_locked();
}

// Under the held slot: a new pending transaction, or none when the state refuses one.
void open_pending(const DocCoreRef& doc, const std::optional<CommitOptions>& options) {
  if (!Transaction::start_pending(doc)) return;
  if (options) doc->pending_txn_slot()->apply_commit_options(*options);
}

// Under the held slot: a pending transaction that a commit without options would drop for one
// just like it stays, and the state ends its transaction and begins the next as that commit and
// opening would (a refused op's containers are forgotten, the access epoch moves on). False,
// with nothing done, for any other.
bool renew_blank_in_place(DocCore& doc) {
  std::lock_guard lock(doc.state_lock());
  if (!doc.editable_locked() || !doc.pending_txn_slot()->blank_at_latest_locked()) return false;
  DocumentState& state = doc.doc_state_locked();
  state.abort_txn();
  return bool(state.start_txn());
}

// The pending transaction, out of the slot and holding its document again.
std::unique_ptr<Transaction> take_pending(const DocCoreRef& doc) {
  std::unique_ptr<Transaction> txn = std::move(doc->pending_txn_slot());
  if (txn) txn->hold_document_ref(doc);
  return txn;
}

// Given fields replace the transaction's own; absent ones leave them.
void apply_given(Transaction& txn, const CommitOptions& given) {
  CommitOptions merged = txn.commit_options();
  if (given.origin) merged.origin = given.origin;
  if (given.timestamp) merged.timestamp = given.timestamp;
  if (given.commit_msg) merged.commit_msg = given.commit_msg;
  txn.apply_commit_options(merged);
}

}  // namespace

base::Result<HeldSlot, KelmError> HeldSlot::take(const DocCoreRef& doc) {
  if (doc->txn_slot().held_by_this_thread()) return base::Err(KelmError::lock_error());
  return HeldSlot(doc.get(), std::unique_lock(doc->txn_slot()));
}

void HeldSlot::release() {
  if (lock_.owns_lock()) lock_.unlock();
}

void start_auto_commit(const DocCoreRef& doc) {
  doc->set_auto_commit();
  auto slot = HeldSlot::take(doc);
  if (!slot) return;  // this thread holds the slot: the edit under way opens what it needs
  if (!doc->pending_txn_slot() && editable(*doc)) open_pending(doc, std::nullopt);
}

base::Result<Transaction*, KelmError> pending_txn_held(const DocCoreRef& doc) {
  doc->set_auto_commit();
  if (!doc->pending_txn_slot()) {
    if (!editable(*doc)) return base::Err(KelmError::auto_commit_not_started());
    WF_TRY_VOID(Transaction::start_pending(doc));
  }
  return doc->pending_txn_slot().get();
}

CommitResult commit_pending_held(const DocCoreRef& doc, const CommitOptions& options) {
  std::unique_ptr<Transaction> txn = take_pending(doc);
  if (!txn) return {};
  apply_given(*txn, options);
  CommitResult result = txn->commit_undelivered();
  if (result.carried && options.origin) result.carried->origin.reset();
  return result;
}

base::Result<HeldSlot, KelmError> take_slot_for_commit(const DocCoreRef& doc, PanicSlot& panic) {
  WF_TRY(HeldSlot slot, HeldSlot::take(doc));
  Transaction* pending = doc->pending_txn_slot().get();
  if (!pending || !pending->take_peer_first_commit() || pending->ops().empty()) return slot;
  slot.release();
  panic.keep(doc->emit_first_commit(doc->peer()));
  return HeldSlot::take(doc);
}

std::optional<CommitOptions> commit_pending(const DocCoreRef& doc, const CommitOptions& options,
                                            bool keep_carried) {
  DiagnosticSpan span(kDocumentSpanTarget, "commit_internal", DiagnosticLevel::Info);
  if (!doc->auto_commit()) return std::nullopt;
  // The first exception of a subscriber waits until the commit is done and the slot free.
  PanicSlot panic;
  std::optional<CommitOptions> carried;
  for (;;) {
    auto slot = take_slot_for_commit(doc, panic);
    // From inside an edit or a commit subscriber: the commit under way takes these ops.
    if (!slot || !doc->pending_txn_slot()) break;
    // Committed, a blank transaction would be dropped for one just like it: a commit between
    // reads (before an export, before reading the version) then costs no new transaction.
    if (options == CommitOptions{} && renew_blank_in_place(*doc)) {
      if (keep_carried) carried = CommitOptions{};
      break;
    }
    CommitResult result = commit_pending_held(doc, options);
    if (!keep_carried) result.carried.reset();
    if (options.immediate_renew && editable(*doc)) open_pending(doc, result.carried);
    slot->release();
    carried = std::move(result.carried);
    panic.guard([&] { result.deliver(*doc); });
    // Without a renewed transaction, one that a subscriber opened during the delivery is
    // committed by this call too.
    if (options.immediate_renew) break;
  }
  panic.raise();
  return carried;
}

HeldAfterCommit commit_then_hold(const DocCoreRef& doc, PanicSlot& panic) {
  DiagnosticSpan span(kDocumentSpanTarget, "commit_internal", DiagnosticLevel::Info);
  HeldAfterCommit held;
  for (;;) {
    auto slot = take_slot_for_commit(doc, panic);
    if (!slot) return held;
    if (!doc->pending_txn_slot()) {
      held.slot.emplace(std::move(*slot));
      return held;
    }
    CommitResult committed = commit_pending_held(doc, {});
    held.carried = std::move(committed.carried);
    slot->release();
    panic.guard([&] { committed.deliver(*doc); });
  }
}

void renew_txn_if_auto_commit(const DocCoreRef& doc, std::optional<CommitOptions> carried) {
  if (!doc->auto_commit() || !editable(*doc)) return;
  auto slot = HeldSlot::take(doc);
  if (!slot) return;
  if (!doc->pending_txn_slot()) open_pending(doc, carried);
}

base::Result<void, KelmError> with_transaction(const DocCoreRef& doc,
                                               const std::function<base::Result<void, KelmError>(Transaction&)>& edit) {
  WF_TRY(HeldSlot slot, HeldSlot::take(doc));
  // Ops already pending join this edit's change. An edit that throws leaves the transaction to
  // be committed by its drop, which lets the edit's exception go on.
  if (!doc->pending_txn_slot()) WF_TRY_VOID(Transaction::start_pending(doc));
  std::unique_ptr<Transaction> txn = take_pending(doc);
  base::Result<void, KelmError> result = edit(*txn);
  CommitResult committed = txn->commit_undelivered();
  // The pending transaction opens before the delivery, so that a subscriber that throws leaves
  // the document as one that does not. The events are delivered with the slot held: an edit
  // from a subscriber is refused. What a subscriber throws goes on once the slot is released, so
  // that it does not poison the slot: the transaction is whole.
  if (doc->auto_commit() && editable(*doc)) open_pending(doc, committed.carried);
  PanicSlot panic;
  panic.guard([&] { committed.deliver(*doc); });
  slot.release();
  panic.raise();
  return result;
}

}  // namespace kelm
