/*
 * Implements the counter: a detached one adds to its own double under a mutex, while an attached
 * one records each delta as an op and reads its total from the document.
 */
#include "kelm/handler/scalar_handlers.hpp"

#include <utility>

#include "kelm/txn/transaction.hpp"

namespace kelm {

CounterHandler::CounterHandler() = default;
CounterHandler::CounterHandler(AttachedRef ref) : HandlerBase(std::move(ref)) {}

double CounterHandler::value() const {
  if (attached_) {
    // A record that does not decode reads as 0, as an empty counter.
    const KelmValue v = attached_->doc->read_value(attached_->idx, false);
    return v.is_double() ? v.as_double() : 0.0;
  }
  std::lock_guard lock(shared_->mutex);
  return *content_;
}

base::Result<void, KelmError> CounterHandler::increment(Transaction* txn, double delta) {
  if (!attached_) {
    WF_TRY_VOID(refuse_detached_txn(txn));
    std::lock_guard lock(shared_->mutex);
    *content_ += delta;
    return {};
  }
  if (!txn) return in_pending_txn([&](Transaction& t) { return increment(&t, delta); });
  WF_TRY_VOID(need_txn(txn));
  return txn->apply_local_op(attached_->idx, CounterOp{delta}, CounterHint{delta});
}

base::Result<void, KelmError> CounterHandler::transfer_into(Transaction& txn, const CounterHandler& target) const {
  CounterHandler out = target;
  // The total is added to what target already holds: a source of 2.5 moved into a counter at 1
  // gives 3.5.
  return out.increment(&txn, value());
}

}  // namespace kelm
