// A repair: an op on a root whose name no snapshot or update can carry (empty, with '/' or NUL)
// is refused with InvalidRootContainerName; a change on such a root would make every later
// export of the document unloadable.
//
// A repair: a transaction dropped uncommitted while the document's state lock is poisoned (an
// exception left a holder of it half-way) lets its ops go instead of committing them. The commit
// would stop the process at the poisoned lock from inside a destructor, before an exception on
// its way reaches whoever handles it; the document itself still stops at its next use.
#include "kelm/txn/transaction.hpp"

#include <cassert>
#include <exception>
#include <memory>

#include "kelm/core/diagnostics.hpp"
#include "kelm/core/mergeable_child.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/doc_state/diff_recorder.hpp"
#include "kelm/txn/change_summary_build.hpp"
#include "kelm/txn/change_summary_capture.hpp"
#include "kelm/txn/id_lookup_context.hpp"

namespace kelm {
namespace {
constexpr std::string_view kTxnSpanTarget = "kelm_internal::txn";

// The new ops of peer start at the op log's next counter for it; a change of the same peer that
// waits for its deps may already hold those counters (another device with this id, or a peer
// posing as it), and ops of ours under the same ids could never merge with it.
base::Result<void, KelmError> check_new_counter(const OpLog& log, PeerID peer) {
  const Counter next = log.vv().get_or_zero(peer);
  auto waiting = log.pending().index.find(peer);
  if (waiting == log.pending().index.end() || waiting->second.empty()) return {};
  const Counter last = std::prev(waiting->second.end())->second.end - 1;
  if (last >= next) return base::Err(KelmError::concurrent_ops_with_same_peer_id(peer, last, next));
  return {};
}

// A change on a checked-out version depends on that version only: the peer's own ops past it
// would not be among its deps, and a peer's ops must follow each other. The peer id is renewed
// on checkout while detached editing is on; one kept from before it is refused here.
base::Result<void, KelmError> check_detached_counter(DocCore& doc) {
  OpLog& log = doc.oplog_locked();
  const Counter next = log.vv().get_or_zero(doc.peer());
  if (next == 0) return {};
  std::optional<VersionVector> at = log.dag().frontiers_to_vv(doc.doc_state_locked().frontiers());
  if (at && at->get_or_zero(doc.peer()) == next) return {};
  return base::Err(KelmError::concurrent_ops_with_same_peer_id(doc.peer(), next - 1, next));
}

bool sequence_op_is_empty(const OpContent& content) {
  const bool sequence = std::holds_alternative<ListInsert>(content) || std::holds_alternative<ListInsertText>(content) ||
                        std::holds_alternative<ListDelete>(content);
  return sequence && atom_len(content) == 0;
}

// A root whose name no snapshot or update can carry (empty, with '/' or NUL) takes no op: a
// change on it would make every later export of the document unloadable.
base::Result<void, KelmError> check_root_name(const DocCore& doc, ContainerIdx container) {
  const std::optional<ContainerID> id = doc.id_of(container);
  if (id && id->is_root() && !is_valid_root_name(id->name().view()) && !is_mergeable_child_id(*id)) {
    return base::Err(KelmError::invalid_root_container_name());
  }
  return {};
}

}  // namespace

base::Result<void, KelmError> Transaction::check_can_start_locked(DocCore& doc) {
  if (!doc.editable_locked()) {
    return base::Err(KelmError::transaction_error(
        "KelmDoc is in readonly detached mode. To make it writable in detached mode, call "
        "`set_detached_editing(true)`."));
  }
  WF_TRY_VOID(check_new_counter(doc.oplog_locked(), doc.peer()));
  if (doc.detached_locked()) WF_TRY_VOID(check_detached_counter(doc));
  return doc.doc_state_locked().start_txn();
}

base::Result<Transaction, KelmError> Transaction::start(DocCoreRef doc, std::string origin) {
  std::unique_lock lock(doc->state_lock());
  WF_TRY_VOID(check_can_start_locked(*doc));
  return base::Result<Transaction, KelmError>(std::in_place, StartKey{}, std::move(doc), std::move(origin));
}

base::Result<void, KelmError> Transaction::start_pending(const DocCoreRef& doc) {
  assert(!doc->pending_txn_slot());
  std::unique_ptr<Transaction> pending;
  {
    std::unique_lock lock(doc->state_lock());
    WF_TRY_VOID(check_can_start_locked(*doc));
    pending = std::make_unique<Transaction>(StartKey{}, doc, std::string());
  }
  pending->release_document_ref();
  doc->pending_txn_slot() = std::move(pending);
  return {};
}

// Under the document lock.
Transaction::Transaction(StartKey, DocCoreRef doc, std::string origin)
    : core_(doc.get()), keep_(std::move(doc)), origin_(std::move(origin)) {
  OpLog& oplog = core_->oplog_locked();
  start_counter_ = next_counter_ = oplog.vv().get_or_zero(core_->peer());
  // A document being edited at a checked-out version branches off that version.
  deps_ = core_->detached_locked() ? core_->doc_state_locked().frontiers() : oplog.frontiers();
  start_lamport_ = next_lamport_ = oplog.next_lamport_after(deps_);
  ops_ = core_->take_spare_ops_locked();
}

Transaction::~Transaction() noexcept(false) {
  const DiagnosticSpan span(kTxnSpanTarget, "drop", DiagnosticLevel::Info);
  // The ops are already part of the states; dropping them would leave states without history.
  // The commit is complete before a subscriber can throw: its exception goes on from here,
  // unless the transaction is dropped by an exception already on its way, which wins.
  if (!open_) return;
  // An exception that left a holder of the state's lock poisoned it: the document stops at every
  // later use, and a commit would stop the process here (before an exception on its way reaches
  // whoever handles it, or while the document's last handle goes).
  if (core_->state_lock().poisoned()) return;
  if (std::uncaught_exceptions() > 0) {
    try {
      commit();
    } catch (...) {
    }
    return;
  }
  commit();
}

const std::vector<EventHint>* Transaction::hints_of(ContainerIdx idx) const {
  if (!hints_.empty() && hints_.front().first == idx) return &hints_.front().second;
  auto slot = hint_slots_.find(idx);
  return slot == hint_slots_.end() ? nullptr : &hints_[slot->second].second;
}

base::Result<void, KelmError> Transaction::apply_local_op(ContainerIdx container, OpContent content,
                                                          EventHint hint) {
  std::lock_guard lock(core_->state_lock());
  return apply_local_op_locked(container, std::move(content), std::move(hint));
}

base::Result<void, KelmError> Transaction::apply_local_op_locked(ContainerIdx container, OpContent content,
                                                                 EventHint hint) {
  // An insert or delete of nothing would spend no counter, yet its change would enter the op
  // log as one: every handler stops at an empty edit before it comes here.
  if (sequence_op_is_empty(content)) panic("assertion failed: len > 0");
  if (!open_) return base::Err(KelmError::transaction_error("the transaction is already committed"));
  if (container != named_root_checked_) {
    WF_TRY_VOID(check_root_name(*core_, container));
    named_root_checked_ = container;
  }
  DocumentState& state = core_->doc_state_locked();
  if (state.is_dead(container)) return base::Err(KelmError::container_deleted(*core_->id_of(container)));
  IdFull id = next_id();
  summary_.decide(core_->change_summary_switch() != 0);
  std::optional<ChangeSummaryRecord> record;
  // An op without a hint continues the op before it (the pieces of one text delete, a mark's
  // end), whose record covers it.
  const bool summarizing =
      summary_.kind() != ChangeSummaryState::Kind::Off && !std::holds_alternative<std::monostate>(hint);
  if (summarizing) {
    // A movable-list record names its list, and whether a path from a root reaches it.
    std::optional<RecordedList> list;
    if (container.container_type() == ContainerType::movable_list()) {
      if (std::optional<ContainerID> list_id = core_->id_of(container))
        list = RecordedList{*list_id, container_path(state, container).has_value()};
    }
    record = capture_change_summary_record(core_->state_locked(container), container, hint, list);
  }
  Op op{id.counter, container, std::move(content)};
  WF_TRY_VOID(state.apply_local_op(op, id));
  if (ops_.empty() && start_counter_ == 0 && next_counter_ == 0) peer_first_commit_ = true;
  if (summarizing && record) {
    if (auto* list = std::get_if<MovableListRecord>(&*record)) {
      const auto* after = std::get_if<MovableListState>(&core_->state_locked(container));
      if (!after || !complete_movable_list_record(*list, *after)) record.reset();
    }
  }
  if (summarizing) record ? push_change_summary_record(summary_, std::move(*record)) : summary_.turn_off();
  std::uint32_t len = atom_len(op);
  // The op log counts the recorded ops before the commit (its version, frontiers and lamports).
  if (len > 0) {
    const Frontiers run_deps =
        next_counter_ == start_counter_ ? deps_ : Frontiers::from_id(ID{id.peer, next_counter_ - 1});
    core_->oplog_locked().extend_pending(run_deps, ID{id.peer, id.counter}, id.lamport, len);
  }
  next_counter_ = saturating_counter_add(next_counter_, len);
  next_lamport_ += len;
  // The state shows the op at once, so its version does too; the op log's list of changes grows
  // only at the commit.
  if (len > 0) state.set_frontiers(Frontiers::from_id(ID{id.peer, saturating_counter_add(id.counter, std::int64_t(len) - 1)}));
  push_op_merging(ops_, std::move(op));
  if (std::holds_alternative<std::monostate>(hint)) return {};
  if (auto* map = std::get_if<MapHint>(&hint)) map->lamport = id.lamport;
  std::size_t slot = 0;
  if (hints_.empty()) {
    hints_.emplace_back(container, std::vector<EventHint>{});
  } else if (hints_.front().first != container) {
    auto [at, fresh] = hint_slots_.emplace(container, hints_.size());
    if (fresh) hints_.emplace_back(container, std::vector<EventHint>{});
    slot = at->second;
  }
  std::vector<EventHint>& list = hints_[slot].second;
  if (undo_ && slot < undo_->hinted_containers && undo_->marked_slots.insert(slot).second) {
    undo_->hint_marks.push_back({slot, list.size(), list.empty() ? std::nullopt : std::optional<EventHint>(list.back())});
  }
  if (list.empty() || !try_merge_hint(list.back(), hint)) list.push_back(std::move(hint));
  return {};
}

void Transaction::begin_undo() {
  UndoPoint point;
  point.next_counter = next_counter_;
  point.next_lamport = next_lamport_;
  point.op_count = ops_.size();
  if (!ops_.empty()) point.last_op = ops_.back();
  point.hinted_containers = hints_.size();
  undo_ = std::move(point);
  undo_depth_ = 1;
  std::lock_guard lock(core_->state_lock());
  core_->doc_state_locked().begin_local_undo();
}

void Transaction::end_undo(bool take_back) {
  undo_depth_ = 0;
  UndoPoint point = std::move(*undo_);
  undo_.reset();
  {
    std::lock_guard lock(core_->state_lock());
    DocumentState& state = core_->doc_state_locked();
    if (!take_back) {
      state.end_local_undo();
      return;
    }
    state.roll_back_local_undo();
    core_->oplog_locked().retract_pending(point.next_counter);
    state.set_frontiers(point.next_counter == start_counter_ ? deps_
                                                             : Frontiers::from_id(ID{core_->peer(), point.next_counter - 1}));
  }
  // The records cannot be cut back to the rollback's start.
  summary_.turn_off();
  next_counter_ = point.next_counter;
  next_lamport_ = point.next_lamport;
  ops_.erase(ops_.begin() + static_cast<std::ptrdiff_t>(point.op_count), ops_.end());
  if (point.last_op) ops_.back() = std::move(*point.last_op);
  for (std::size_t i = point.hinted_containers; i < hints_.size(); ++i) hint_slots_.erase(hints_[i].first);
  hints_.erase(hints_.begin() + static_cast<std::ptrdiff_t>(point.hinted_containers), hints_.end());
  for (HintMark& mark : point.hint_marks) {
    std::vector<EventHint>& hints = hints_[mark.slot].second;
    hints.erase(hints.begin() + static_cast<std::ptrdiff_t>(mark.count), hints.end());
    if (mark.last) hints.back() = std::move(*mark.last);
  }
}

void Transaction::apply_commit_options(const CommitOptions& options) {
  origin_ = options.origin.value_or(std::string());
  commit_msg_ = options.commit_msg ? std::make_shared<const std::string>(*options.commit_msg) : nullptr;
  timestamp_ = options.timestamp;
}

bool Transaction::blank_at_latest_locked() const {
  if (!open_ || !ops_.empty() || !hints_.empty() || undo_ || undo_depth_ != 0 || peer_first_commit_) return false;
  if (!origin_.empty() || commit_msg_ || timestamp_ || summary_.kind() != ChangeSummaryState::Kind::Undecided) return false;
  const DocumentState& state = core_->doc_state_locked();
  if (!state.in_txn()) return false;
  const OpLog& oplog = core_->oplog_locked();
  const Frontiers& latest = core_->detached_locked() ? state.frontiers() : oplog.frontiers();
  return next_counter_ == start_counter_ && start_counter_ == oplog.vv().get_or_zero(core_->peer()) &&
         next_lamport_ == start_lamport_ && deps_ == latest;
}

CommitOptions Transaction::commit_options() const {
  CommitOptions options;
  if (!origin_.empty()) options.origin = origin_;
  if (commit_msg_) options.commit_msg = *commit_msg_;
  options.timestamp = timestamp_;
  return options;
}

std::optional<CommitOptions> Transaction::commit() {
  const DiagnosticSpan span(kTxnSpanTarget, "_commit", DiagnosticLevel::Info,
                            [] { return DiagnosticFields{{"take_events_for_caller", "false"}}; });
  CommitResult result = commit_in_span();
  result.deliver(*core_);
  return std::move(result.carried);
}

void CommitResult::deliver(DocCore& doc) {
  try {
    doc.deliver(events, done);
  } catch (...) {
    if (!pre_commit_failure) throw;
  }
  if (pre_commit_failure) std::rethrow_exception(pre_commit_failure);
}

CommitResult Transaction::commit_undelivered() {
  const DiagnosticSpan span(kTxnSpanTarget, "_commit", DiagnosticLevel::Info,
                            [] { return DiagnosticFields{{"take_events_for_caller", "true"}}; });
  return commit_in_span();
}

CommitResult Transaction::commit_in_span() {
  CommitResult result;
  if (!open_) return result;
  open_ = false;
  // A pre-commit subscriber that threw does not stop the commit; its exception follows it.
  std::exception_ptr& pre_commit_failure = result.pre_commit_failure;
  // The pending transaction's first commit was announced with the slot free (auto_commit.cpp);
  // an explicit transaction's is announced here, with no lock of the state held.
  if (take_peer_first_commit() && !ops_.empty()) pre_commit_failure = core_->emit_first_commit(core_->peer());
  {
    std::unique_lock lock(core_->state_lock());
    DocumentState& state = core_->doc_state_locked();
    if (ops_.empty()) {
      state.abort_txn();
      result.carried = commit_options();
      return result;
    }
    Change change;
    change.id = ID{core_->peer(), start_counter_};
    change.lamport = start_lamport_;
    change.deps = std::move(deps_);
    change.ops = std::move(ops_);
    change.commit_msg = std::move(commit_msg_);
    change.timestamp = commit_timestamp(timestamp_, core_->record_timestamp(),
                                        core_->latest_timestamp_locked(change.deps),
                                        timestamp_ || !core_->record_timestamp() ? 0.0 : wall_clock_ms());
    if (core_->has_pre_commit_subscribers()) {
      // Subscribers run with no lock held, so they may read the document; nothing else can
      // commit meanwhile, since the state is still in this transaction.
      auto modifier = std::make_shared<CommitModifier>();
      PreCommitNotice notice{change_header_of(change), origin_, modifier};
      lock.unlock();
      std::exception_ptr failed = core_->emit_pre_commit(notice);
      if (!pre_commit_failure) pre_commit_failure = failed;
      lock.lock();
      modifier->apply_to(change);
    }
    ID last{core_->peer(), next_counter_ - 1};
    const TxnRange range{core_->peer(), start_counter_, next_counter_};
    std::optional<DocEvent> event;
    // Hints are kept whether or not anyone listens: in auto-commit mode a transaction is always
    // open, and a subscriber that arrived while it was open must hear its whole commit.
    if (state.recording()) {
      event.emplace();
      event->by = TriggerKind::Local;
      event->origin = origin_;
      event->from = change.deps;
      event->to = Frontiers::from_id(last);
      // Hints of one container are in op order. The state is as the commit leaves it, so the
      // paths found share their parents' steps.
      ContainerPathCache paths;
      for (auto& [idx, hints] : hints_) {
        std::optional<ContainerID> id = core_->id_of(idx);
        if (!id) continue;
        std::optional<ContainerPath> path = container_path(state, idx, &paths);
        if (!path) continue;
        // A container's hints compose into its one diff of the commit.
        std::optional<ExternalDiff> composed;
        for (const EventHint& hint : hints) {
          std::optional<ExternalDiff> diff = hint_to_diff(hint, core_->peer());
          if (!diff) continue;
          if (composed) {
            compose_external_diff(*composed, std::move(*diff));
          } else {
            composed = std::move(*diff);
          }
        }
        if (composed) event->diffs.push_back(ContainerDiffEvent{*id, std::move(*composed), std::move(*path), std::nullopt});
      }
      const bool single = summary_.kind() == ChangeSummaryState::Kind::Records && summary_.records().size() == 1;
      IdLookupContext ids(core_->arena(), single);
      auto movable_of = [&](const ContainerID& list) -> const MovableListState* {
        std::optional<ContainerIdx> idx = core_->arena().id_to_idx(list);
        return idx ? std::get_if<MovableListState>(&core_->read_state_locked(*idx)) : nullptr;
      };
      auto summary = summarize(summary_, range, change.deps, [&ids](ContainerIdx idx) { return ids.lookup(idx); },
                               movable_of);
      if (summary) event->summary = std::make_shared<const ChangeSummaryValue>(std::move(*summary));
    }
    core_->note_local_stamp_locked(last, core_->oplog_locked().append_local_change(change));
    core_->keep_spare_ops_locked(std::move(change.ops));
    state.commit_txn(Frontiers::from_id(last), std::move(event));
    result.events = state.take_events();
    result.done = LocalCommit{ID{core_->peer(), start_counter_}, next_counter_};
  }
  ops_.clear();
  hints_.clear();
  hint_slots_.clear();
  return result;
}

}  // namespace kelm
