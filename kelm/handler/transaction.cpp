/*
 * Runs the local ops of one document through a single open transaction. Opening sets the
 * document's flag and copies its counters; each op then takes its id from those copies, changes
 * its container's state and is queued. Commit moves the queue to the history, writes the counters
 * back and clears the flag. States are thus ahead of the history until commit, and both change
 * under the document's state lock.
 */
#include "kelm/handler/transaction.hpp"

#include "kelm/container/list/list_diff.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/handler/handler_base.hpp"

namespace kelm {

base::Result<void, KelmError> check_edit_txn(const Transaction* txn, const AttachedRef& ref) {
  if (!txn) return base::Err(KelmError::auto_commit_not_started());
  if (txn->doc() != ref.doc) return base::Err(KelmError::arg_err("The transaction belongs to another KelmDoc"));
  return {};
}

base::Result<Transaction, KelmError> Transaction::start(HandlerDocRef doc) {
  {
    // Testing and setting the flag under one lock keeps two callers from both finding it clear.
    std::lock_guard lock(doc->state_lock());
    if (doc->in_transaction_) return base::Err(KelmError::duplicated_transaction_error());
    doc->in_transaction_ = true;
  }
  return Transaction(std::move(doc));
}

// doc_ is declared before the counters and so initialised first; they read through it because the
// parameter has been moved from.
Transaction::Transaction(HandlerDocRef doc)
    : doc_(std::move(doc)), next_counter_(doc_->next_counter_), next_lamport_(doc_->next_lamport_) {}

Transaction::Transaction(Transaction&& other) noexcept
    : doc_(std::move(other.doc_)),
      next_counter_(other.next_counter_),
      next_lamport_(other.next_lamport_),
      ops_(std::move(other.ops_)),
      open_(other.open_) {
  // Keeps the moved-from object's destructor from committing through a doc_ it no longer holds.
  other.open_ = false;
}

Transaction::~Transaction() {
  // The ops are already part of the states; dropping them would leave states without history.
  if (open_) commit();
}

void Transaction::commit() {
  if (!open_) return;
  open_ = false;
  std::lock_guard lock(doc_->state_lock());
  for (RecordedOp& r : ops_) doc_->committed_.push_back(CommittedOp{std::move(r.op), r.id});
  ops_.clear();
  doc_->next_counter_ = next_counter_;
  doc_->next_lamport_ = next_lamport_;
  doc_->in_transaction_ = false;
}

base::Result<void, KelmError> Transaction::apply_to_state(ContainerIdx container, const OpContent& content,
                                                          IdFull id) {
  ContainerState& state = doc_->state_locked(container);
  if (const auto* tree_op = std::get_if<TreeOp>(&content)) {
    auto* tree = std::get_if<TreeState>(&state);
    if (!tree) panic(kUnreachable);
    WF_TRY_VOID(tree_apply_local_op(*tree, *tree_op->op, id));
    return {};
  }
  if (const auto* map_op = std::get_if<MapOp>(&content)) {
    auto* map = std::get_if<MapState>(&state);
    if (!map) panic(kUnreachable);
    (void)map->apply_local_set(map_op->op->key.str(), map_op->op->value, id.idlp());
    return {};
  }
  if (const auto* counter_op = std::get_if<CounterOp>(&content)) {
    auto* counter = std::get_if<CounterState>(&state);
    if (!counter) panic(kUnreachable);
    counter->value += counter_op->delta;
    return {};
  }
  // From here the state's type picks the branch, not the op's: ListInsert alone would not tell a
  // movable list from a plain one.
  if (auto* text = std::get_if<RichtextState>(&state)) {
    text->apply_local_op(id, content);
    return {};
  }
  if (auto* movable = std::get_if<MovableListState>(&state)) {
    const auto* insert = std::get_if<ListInsert>(&content);
    if (!insert) panic(kUnreachable);
    movable->apply_local_insert(insert->pos, insert->slice.values(), id);
    return {};
  }
  auto* list = std::get_if<ListState>(&state);
  if (!list) panic(kUnreachable);
  if (const auto* insert = std::get_if<ListInsert>(&content)) {
    list_state_local_insert(*list, insert->pos, insert->slice.values(), id);
    return {};
  }
  if (const auto* del = std::get_if<ListDelete>(&content)) {
    list_state_local_delete(*list, del->span.pos, del->span.signed_len);
    return {};
  }
  panic(kUnreachable);
}

base::Result<void, KelmError> Transaction::apply_local_op(ContainerIdx container, OpContent content,
                                                          EventHint hint) {
  if (!open_) panic(kUnreachable);
  // The id is taken before the counters advance, and they advance only once the state has accepted
  // the op. At counter 10 and lamport 20, an op of length 3 gets 10 and 20, and the next op gets
  // 13 and 23.
  IdFull id = next_id();
  {
    std::lock_guard lock(doc_->state_lock());
    WF_TRY_VOID(apply_to_state(container, content, id));
    // Containers the op brings in hang below this one from now on.
    for_each_op_container(content, [&](const ContainerID& child) { doc_->register_container(child, container); });
  }
  Op op{id.counter, container, std::move(content)};
  // Measured before op is moved into the record.
  std::uint32_t len = atom_len(op);
  next_counter_ = saturating_counter_add(next_counter_, len);
  next_lamport_ += len;
  ops_.push_back(RecordedOp{std::move(op), id, std::move(hint)});
  return {};
}

}  // namespace kelm
