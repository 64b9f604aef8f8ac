// The two forms every container handler takes: attached (a document, the container's
// identifier and index) or detached (a local content under its own mutex, shared by every copy
// of the handler, and the attached handler it was later transferred into).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/result.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/core/kelm_mutex.hpp"
#include "kelm/txn/auto_commit.hpp"
#include "kelm/txn/doc_core.hpp"

namespace kelm {

class Transaction;

// UnmatchedContext {the transaction's peer, the handler's} for a transaction of another document.
base::Result<void, KelmError> check_edit_txn(const Transaction* txn, const AttachedRef& ref);

// What every copy of one detached handler shares besides its content.
struct DetachedShared {
  // Guards the content too; a holder that leaves by an exception poisons it ("poisoned mutex").
  PoisonMutex mutex;
  std::optional<AttachedRef> attached;  // set once the content was inserted into a document
};

template <class Content>
class HandlerBase {
 public:
  bool is_attached() const { return attached_.has_value(); }
  // Attached handlers only.
  const AttachedRef& attached() const { return *attached_; }
  std::optional<ContainerIdx> idx() const {
    return attached_ ? std::optional<ContainerIdx>(attached_->idx) : std::nullopt;
  }
  // Detached handlers only: the content and the mutex that guards it.
  PoisonMutex& detached_mutex() const { return shared_->mutex; }
  Content& detached_content() const { return *content_; }
  // The attached handler this detached content went into, if it was inserted.
  std::optional<AttachedRef> attached_after_insert() const {
    if (attached_) return attached_;
    std::lock_guard lock(shared_->mutex);
    return shared_->attached;
  }
  void record_attached(AttachedRef ref) const {
    std::lock_guard lock(shared_->mutex);
    shared_->attached = std::move(ref);
  }

 protected:
  HandlerBase() : shared_(std::make_shared<DetachedShared>()), content_(std::make_shared<Content>()) {}
  explicit HandlerBase(AttachedRef ref) : attached_(std::move(ref)) {}

  // A detached handler has no document to record into: an edit given a transaction is a misuse.
  base::Result<void, KelmError> refuse_detached_txn(const Transaction* txn, const char* method = "inner_state") const {
    if (txn) return base::Err(KelmError::misuse_detached_container(method));
    return {};
  }
  // An attached edit needs a transaction of its own document.
  base::Result<void, KelmError> need_txn(const Transaction* txn) const { return check_edit_txn(txn, *attached_); }
  // An attached edit given no transaction records into the document's pending one (auto-commit).
  template <class Edit>
  auto in_pending_txn(Edit&& edit) const {
    return run_with_txn(attached_->doc, std::forward<Edit>(edit));
  }

  std::optional<AttachedRef> attached_;
  std::shared_ptr<DetachedShared> shared_;
  std::shared_ptr<Content> content_;
};

}  // namespace kelm
