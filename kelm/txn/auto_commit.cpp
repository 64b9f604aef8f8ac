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
  auto txn = Transaction::start(doc);
  if (!txn) return;
  if (options) txn->apply_commit_options(*options);
  auto pending = std::make_unique<Transaction>(std::move(*txn));
  pending->release_document_ref();
  doc->pending_txn_slot() = std::move(pending);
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
  if (doc->txn_owner().load() == std::this_thread::get_id()) return base::Err(KelmError::lock_error());
  std::unique_lock lock(doc->txn_slot());
  doc->txn_owner().store(std::this_thread::get_id());
  return HeldSlot(doc.get(), std::move(lock));
}

void HeldSlot::release() {
  if (!lock_.owns_lock()) return;
  doc_->txn_owner().store(std::thread::id());
  lock_.unlock();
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
    WF_TRY(Transaction txn, Transaction::start(doc));
    auto pending = std::make_unique<Transaction>(std::move(txn));
    pending->release_document_ref();
    doc->pending_txn_slot() = std::move(pending);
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

std::optional<CommitOptions> commit_pending(const DocCoreRef& doc, const CommitOptions& options,
                                            bool keep_carried) {
  if (!doc->auto_commit()) return std::nullopt;
  auto slot = HeldSlot::take(doc);
  // From inside an edit or a commit subscriber: the commit under way takes these ops.
  if (!slot) return std::nullopt;
  CommitResult result = commit_pending_held(doc, options);
  if (!keep_carried) result.carried.reset();
  if (options.immediate_renew && editable(*doc)) open_pending(doc, result.carried);
  slot->release();
  std::optional<CommitOptions> carried = std::move(result.carried);
  result.deliver(*doc);
  return carried;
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
  // Ops already pending join this edit's change.
  std::unique_ptr<Transaction> pending = take_pending(doc);
  std::optional<Transaction> own;
  if (!pending) {
    WF_TRY(Transaction txn, Transaction::start(doc));
    own.emplace(std::move(txn));
  }
  Transaction& txn = pending ? *pending : *own;
  base::Result<void, KelmError> result = edit(txn);
  // The events are delivered with the slot held: an edit from a subscriber is refused.
  std::optional<CommitOptions> carried = txn.commit();
  if (doc->auto_commit() && editable(*doc)) open_pending(doc, carried);
  return result;
}

}  // namespace kelm
