// Auto-commit: the document's pending transaction, which handler edits made without a
// transaction of their own record into, opened for them on the first such edit and committed
// by the document-level commit (and before every import, export or checkout).
//
//   kelm::start_auto_commit(doc);                         // opens the pending transaction now
//   WF_TRY_VOID(text.insert(nullptr, 0, "Act 1"));        // recorded in it
//   kelm::commit_pending(doc, {.commit_msg = "notes"});  // one change; the next one opens
//
// A document checked out to an older version opens none: edits then fail with
// AutoCommitNotStarted. An edit from the thread that already holds the slot (inside an edit or
// a commit subscriber) is refused with LockError instead of waiting on itself.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include "base/result.hpp"
#include "kelm/core/diagnostics.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/subscriber/panic_slot.hpp"
#include "kelm/txn/commit_options.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm {

// The diagnostics target of the document's own spans ("commit_internal", "_import_with_input",
// "export"): events emitted inside them, a subscriber's included, carry them.
inline constexpr std::string_view kDocumentSpanTarget = "kelm_internal::kelm";

// The held transaction slot of a document, marked as this thread's while held.
class HeldSlot {
 public:
  // LockError when this thread holds the slot already.
  static base::Result<HeldSlot, KelmError> take(const DocCoreRef& doc);
  HeldSlot(HeldSlot&& other) noexcept : doc_(std::exchange(other.doc_, nullptr)), lock_(std::move(other.lock_)) {}
  HeldSlot& operator=(HeldSlot&&) = delete;
  ~HeldSlot() { release(); }
  // The slot is free again for other threads (and for this one).
  void release();

 private:
  HeldSlot(DocCore* doc, std::unique_lock<KelmMutex> lock) : doc_(doc), lock_(std::move(lock)) {}
  DocCore* doc_;
  std::unique_lock<KelmMutex> lock_;
};

// Switches auto-commit on and opens the pending transaction when none is open and the
// document is editable. A refused opening (another transaction of the state is open) leaves
// the slot empty.
void start_auto_commit(const DocCoreRef& doc);

// Under the held slot: the pending transaction, opened (switching auto-commit on) when there is
// none. AutoCommitNotStarted on a document checked out to an older version.
base::Result<Transaction*, KelmError> pending_txn_held(const DocCoreRef& doc);

// Runs edit with the document's pending transaction, holding the slot meanwhile.
template <class Edit>
auto run_with_txn(const DocCoreRef& doc, Edit&& edit) -> decltype(edit(std::declval<Transaction&>())) {
  WF_TRY(HeldSlot slot, HeldSlot::take(doc));
  WF_TRY(Transaction * txn, pending_txn_held(doc));
  return edit(*txn);
}

// The document-level commit: the pending transaction, with the options' given fields applied,
// becomes one change; its events are delivered after the slot is released. With
// options.immediate_renew (and an editable document) the next transaction opens at once.
// With keep_carried, what an empty commit carried (its origin only when options gave none) is
// returned and inherited by that transaction; without, it is dropped. Without auto-commit
// nothing happens.
std::optional<CommitOptions> commit_pending(const DocCoreRef& doc, const CommitOptions& options = {},
                                            bool keep_carried = false);

// Under the held slot: commits the pending transaction and leaves the slot empty; the events
// and the carried options are the caller's (deliver after releasing the slot).
CommitResult commit_pending_held(const DocCoreRef& doc, const CommitOptions& options);

// Takes the slot to commit the pending transaction (LockError when this thread holds it). A
// peer's first commit is announced before, with the slot free, so that a subscriber may still
// add ops to the transaction; what a subscriber throws is kept in panic.
base::Result<HeldSlot, KelmError> take_slot_for_commit(const DocCoreRef& doc, PanicSlot& panic);

// The slot held with no transaction in it, after the pending one was committed and its events
// delivered with the slot free; a transaction a subscriber opened meanwhile is committed too.
// No slot when this thread holds it already (the caller runs inside an edit or a subscriber).
struct HeldAfterCommit {
  std::optional<HeldSlot> slot;
  std::optional<CommitOptions> carried;
};
HeldAfterCommit commit_then_hold(const DocCoreRef& doc, PanicSlot& panic);

// After an import, export or checkout: in auto-commit mode, opens the pending transaction
// again (when the slot is empty and the document editable) with the carried options.
void renew_txn_if_auto_commit(const DocCoreRef& doc, std::optional<CommitOptions> carried);

}  // namespace kelm
