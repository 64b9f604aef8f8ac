// Transaction: a run of local ops of one peer. Each op is applied to its container's state at
// once and recorded with an event hint; commit hands the ops to the document's history.
//
//   WF_TRY(kelm::Transaction txn, kelm::Transaction::start(doc));
//   kelm::IdFull next = txn.next_id();                // the id the next op will get
//   WF_TRY_VOID(txn.apply_local_op(idx, content, kelm::EventHint{}));
//   txn.commit();                                      // also done when txn is dropped
//
// A document has at most one open transaction. An op that its state refuses is not recorded
// and uses no counter.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "kelm/change/op.hpp"
#include "kelm/container/tree/tree_diff.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/handler/handler_doc.hpp"

namespace kelm {

// What the events of a committed transaction will report for an op.
struct MapHint {
  std::string key;
};
struct ListInsertHint {
  std::uint64_t pos = 0;
  std::uint64_t len = 0;
};
struct ListDeleteHint {
  std::uint64_t pos = 0;
  std::uint64_t len = 0;
};
struct CounterHint {
  double delta = 0;
};
// Tree ops carry the user-facing tree item (Create, Move or Delete with indexes).
using EventHint = std::variant<std::monostate, MapHint, ListInsertHint, ListDeleteHint, CounterHint, TreeDiffItem>;

struct RecordedOp {
  Op op;
  IdFull id;
  EventHint hint;
};

class Transaction {
 public:
  // DuplicatedTransactionError while another transaction of doc is open.
  static base::Result<Transaction, KelmError> start(HandlerDocRef doc);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();

  const HandlerDocRef& doc() const { return doc_; }
  PeerID peer() const { return doc_->peer(); }
  IdFull next_id() const { return IdFull{doc_->peer(), next_lamport_, next_counter_}; }
  const std::vector<RecordedOp>& ops() const { return ops_; }

  // Applies content to the container's state under the document-state lock and records it; the
  // state's refusal is returned unchanged and nothing is recorded.
  base::Result<void, KelmError> apply_local_op(ContainerIdx container, OpContent content, EventHint hint);

  // Appends the ops to the document's history and closes the transaction.
  void commit();

 private:
  explicit Transaction(HandlerDocRef doc);
  base::Result<void, KelmError> apply_to_state(ContainerIdx container, const OpContent& content, IdFull id);

  HandlerDocRef doc_;
  Counter next_counter_ = 0;
  Lamport next_lamport_ = 0;
  std::vector<RecordedOp> ops_;
  bool open_ = true;
};

}  // namespace kelm
