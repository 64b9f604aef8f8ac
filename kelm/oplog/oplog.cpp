// The op log's import of changes (see oplog.hpp) and its pending changes.
//
// Where the insertion of a ready change does more than store it, and why:
// - A change whose deps do not hold its own peer's previous op in their history is refused, also
//   when it is a pending change the import releases: stored, the graph would hold a peer whose
//   later ops do not see its earlier ones, and every start version computed through it would be
//   wrong. The batch check refuses such changes before anything is inserted; this is the last
//   guard, so that a refusal is reported rather than a corrupt graph kept.
// - A change whose Lamport times would run past the 32-bit range is refused: wrapped, its ops
//   would sort before the ops they follow.
// - An import that no caller wraps in a rollback scope opens its own, so that a refused import
//   leaves the op log as it was instead of keeping the changes inserted before the refusal: the
//   caller is told the import failed, and the state never follows those changes.
#include "kelm/oplog/oplog.hpp"

#include <algorithm>

#include "kelm/core/diagnostics.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/oplog/import_checks.hpp"
#include "kelm/oplog/imported_changes_check.hpp"
#include "kelm/oplog/oplog_size.hpp"

namespace kelm {

namespace {

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return a + b < a ? ~0ULL : a + b; }
std::uint64_t sat_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

void add_range(CounterRanges& ranges, PeerID peer, Counter start, Counter end) {
  auto [it, fresh] = ranges.emplace(peer, std::make_pair(start, end));
  if (!fresh) it->second = {std::min(it->second.first, start), std::max(it->second.second, end)};
}

}  // namespace

OpLog::OpLog(OpLogConfig config, std::shared_ptr<ContainerTable> arena)
    : config_(config), store_(std::move(arena), config.block_cache) {
  apply_merge_interval();
}

OpLog::OpLog(OpLog&& other) noexcept
    : config_(std::move(other.config_)),
      dag_(std::move(other.dag_)),
      store_(std::move(other.store_)),
      pending_(std::move(other.pending_)),
      history_(std::move(other.history_)),
      scope_(std::move(other.scope_)),
      op_count_(other.op_count_) {
  dag_.move_source(&other.store_, &store_);
}

OpLog& OpLog::operator=(OpLog&& other) noexcept {
  config_ = std::move(other.config_);
  dag_ = std::move(other.dag_);
  store_ = std::move(other.store_);
  pending_ = std::move(other.pending_);
  history_ = std::move(other.history_);
  scope_ = std::move(other.scope_);
  op_count_ = other.op_count_;
  dag_.move_source(&other.store_, &store_);
  return *this;
}

void OpLog::apply_merge_interval() {
  store_.set_merge_interval(config_.merge_interval);
  if (config_.merge_interval_cell) store_.share_merge_interval(config_.merge_interval_cell);
}

// ---- scopes ----

void OpLog::begin_scope() {
  if (scope_) panic("assertion failed: a rollback scope is already open");
  scope_ = Scope{BlockJournal{dag_.vv(), {}}, pending_, {}, !dag_.shallow_start_vv().empty()};
  dag_.open_journal();
}

void OpLog::abandon_scope() {
  if (!scope_) return;
  dag_.rollback_journal();
  if (!scope_->had_shallow_start && !dag_.shallow_start_vv().empty()) dag_.clear_shallow_start();
  op_count_ = oplog_total_change_len(dag_);
  store_.rollback(std::move(scope_->blocks));
  pending_ = std::move(scope_->pending);
  // Its records may name ops that are gone now; the next use rebuilds it from the store.
  history_->lock()->clear();
  scope_.reset();
}

void OpLog::commit_scope() {
  dag_.close_journal();
  scope_.reset();
}

// ---- insertion ----

std::int64_t OpLog::insert_new_change(Change& change, bool from_local) {
  DiagnosticSpan span("kelm_internal::oplog", "insert_new_change", DiagnosticLevel::Info, [&] {
    return DiagnosticFields{
        {"id", debug_string(change.id)}, {"lamport", std::to_string(change.lamport)}, {"deps", debug_string(change.deps)}};
  });
  std::uint32_t len = atom_len(change);
  dag_.handle_new_change(change.id, change.lamport, change.timestamp, change.deps, len, from_local);
  // A local change only adds its own ops; an import may also have moved the shallow start.
  op_count_ = from_local && op_count_ + len >= op_count_ ? op_count_ + len : oplog_total_change_len(dag_);
  // Every change of a scope leaves its records; a local change's tree ops are its own to check.
  if (scope_) record_op_references(change, scope_->references, /*with_tree=*/!from_local);
  history_->handle_new_change(change);
  if (from_local && !scope_) return store_.append_local_change(change);
  return store_.insert_change(std::move(change), true, from_local, scope_ ? &scope_->blocks : nullptr);
}

std::int64_t OpLog::insert_local_change(Change change) { return append_local_change(change); }

std::int64_t OpLog::append_local_change(Change& change) {
  // The graph refuses a counter that does not continue the peer's ops before anything is stored.
  if (const DagNode* pending = dag_.pending_node()) {
    change.lamport = pending->lamport;
  } else {
    // A change made without a transaction's pending node: counted as one run, then committed.
    change.lamport = dag_.next_lamport(change.deps);
    dag_.extend_pending_node(change.deps, change.id, change.lamport, atom_len(change));
  }
  return insert_new_change(change, true);
}

void OpLog::extend_pending(const Frontiers& deps, ID start, Lamport lamport, std::uint32_t len) {
  dag_.extend_pending_node(deps, start, lamport, len);
}

void OpLog::retract_pending(Counter end) { dag_.retract_pending_node(end); }

OpLog::Classified OpLog::classify(const Change& change) const {
  const VersionVector& shallow = dag_.shallow_start_vv();
  Counter known = dag_.vv().get_or_zero(change.id.peer);
  Counter end = change.ctr_end();
  if (known >= end) return {ChangeClass::AlreadyKnown, {}};
  if (known > change.id.counter) {
    return {shallow.includes_id(ID{change.id.peer, known - 1}) ? ChangeClass::DependsOnTrimmed : ChangeClass::Ready, {}};
  }
  for (ID dep : change.deps.heads()) {
    if (shallow.includes_id(dep)) return {ChangeClass::DependsOnTrimmed, {}};
  }
  if (known < change.id.counter) return {ChangeClass::MissingDependency, ID{change.id.peer, change.id.counter - 1}};
  for (ID dep : change.deps.heads()) {
    if (dep.counter >= 0 && dep.counter >= dag_.vv().get_or_zero(dep.peer)) return {ChangeClass::MissingDependency, dep};
  }
  return {ChangeClass::Ready, {}};
}

base::Result<void, KelmError> OpLog::insert_ready(Change change, CounterRanges& applied) {
  Counter known = dag_.vv().get_or_zero(change.id.peer);
  if (change.ctr_end() <= known) return {};
  if (change.id.counter < known) change = change_tail_from(change, known);
  auto lamport = dag_.next_lamport_strict(change.deps);
  if (!lamport) return base::Err(KelmError::import_updates_that_depends_on_outdated_version());
  if (change.id.counter > 0) {
    ID prev{change.id.peer, change.id.counter - 1};
    bool follows = false;
    for (ID dep : change.deps.heads()) follows = follows || dag_.id_in_history(dep, prev).value_or(false);
    if (!follows) {
      return base::Err(invalid_change(change, "its deps do not include " + to_string(prev) +
                                                  " in their causal history, so it skips counters of its peer"));
    }
  }
  if (std::uint64_t(*lamport) + atom_len(change) > 0xFFFFFFFFULL) {
    return base::Err(invalid_change(change, "its lamport times overrun the lamport range"));
  }
  change.lamport = *lamport;
  add_range(applied, change.id.peer, change.id.counter, change.ctr_end());
  insert_new_change(change, false);
  return {};
}

void OpLog::append_pending(ID dep, PendingEntry entry) {
  pending_.size = sat_add(pending_.size, entry.size);
  pending_.by_missing_dep[dep.peer][dep.counter].push_back(std::move(entry));
}

base::Result<bool, KelmError> OpLog::release_pending(std::vector<ID> stack, CounterRanges& applied) {
  bool trimmed = false;
  while (!stack.empty()) {
    ID last = stack.back();
    stack.pop_back();
    Counter known = dag_.vv().get_or_zero(last.peer);
    if (auto idx = pending_.index.find(last.peer); idx != pending_.index.end()) {
      while (!idx->second.empty() && idx->second.begin()->first <= known) {
        idx->second.erase(idx->second.begin());
        pending_.size = sat_sub(pending_.size, 64);
      }
      if (idx->second.empty()) pending_.index.erase(idx);
    }
    auto peer = pending_.by_missing_dep.find(last.peer);
    if (peer == pending_.by_missing_dep.end()) continue;
    std::vector<std::vector<PendingEntry>> lists;
    auto& by_counter = peer->second;
    for (auto it = by_counter.lower_bound(0); it != by_counter.end() && it->first <= last.counter;) {
      for (const PendingEntry& e : it->second) pending_.size = sat_sub(pending_.size, e.size);
      lists.push_back(std::move(it->second));
      it = by_counter.erase(it);
    }
    if (by_counter.empty()) pending_.by_missing_dep.erase(peer);
    for (auto& list : lists) {
      for (PendingEntry& entry : list) {
        Classified cls = classify(*entry.change);
        switch (cls.kind) {
          case ChangeClass::AlreadyKnown: break;
          case ChangeClass::DependsOnTrimmed: trimmed = true; break;
          case ChangeClass::Ready: {
            stack.push_back(entry.change->id_last());
            // The batch check has already taken in every change this release can reach, so a
            // refusal here is reported, never dropped as if the import had taken it.
            WF_TRY_VOID(insert_ready(*entry.change, applied));
            break;
          }
          case ChangeClass::MissingDependency:
            if (!pending_.holds(cls.missing, *entry.change)) append_pending(cls.missing, std::move(entry));
            break;
        }
      }
    }
  }
  return trimmed;
}

base::Result<ImportStatus, KelmError> OpLog::import_changes(std::vector<Change> changes) {
  bool own_scope = !scope_;
  if (own_scope) begin_scope();
  auto run = [&]() -> base::Result<ImportStatus, KelmError> {
    // The batch names its containers in the document's arena, like the stored changes.
    const ContainerTable* arena = store_.arena().get();
    WF_TRY(std::vector<Change> batch, validate_imported_changes(*this, std::move(changes), OpArenas{arena, arena}));
    ImportStatus status;
    std::vector<ID> stack;
    std::vector<Change> waiting;
    for (Change& c : batch) {
      if (c.ctr_end() <= dag_.vv().get_or_zero(c.id.peer)) continue;
      if (depends_on_trimmed_history(dag_, c)) {
        status.depends_on_trimmed = true;
        continue;
      }
      stack.push_back(c.id_last());
      if (!dag_.next_lamport_strict(c.deps)) {
        waiting.push_back(std::move(c));
        continue;
      }
      WF_TRY_VOID(insert_ready(std::move(c), status.applied));
    }
    WF_TRY(bool trimmed, release_pending(std::move(stack), status.applied));
    status.depends_on_trimmed = status.depends_on_trimmed || trimmed;

    std::vector<ID> ready;
    std::vector<std::tuple<PeerID, Counter, Counter>> spans;
    for (Change& c : waiting) {
      Classified cls = classify(c);
      if (cls.kind == ChangeClass::AlreadyKnown) continue;
      if (cls.kind == ChangeClass::DependsOnTrimmed) {
        status.depends_on_trimmed = true;
        continue;
      }
      if (cls.kind == ChangeClass::Ready) {
        ready.push_back(c.id_last());
        WF_TRY_VOID(insert_ready(std::move(c), status.applied));
        continue;
      }
      std::uint64_t size = pending_change_size(c);
      bool already = pending_.holds(cls.missing, c);
      if (!already && config_.pending_pool_limit) {
        std::uint64_t used = sat_add(pending_.size, size);
        if (used > *config_.pending_pool_limit) {
          return base::Err(KelmError::unknown("MemoryLimitExceeded:kind=pending_pool,used=" + std::to_string(used) +
                                              ",limit=" + std::to_string(*config_.pending_pool_limit)));
        }
      }
      for (ID dep : c.deps.heads()) {
        auto cur = pending_.pending_vv.get(dep.peer);
        if (!cur || *cur < dep.counter) pending_.pending_vv.insert(dep.peer, dep.counter);
      }
      Counter start = c.id.counter;
      Counter end = c.ctr_end();
      auto shared = std::make_shared<const Change>(c);
      auto& index = pending_.index[c.id.peer];
      std::vector<std::pair<Counter, Counter>> gaps;
      Counter cursor = start;
      auto it = index.upper_bound(start);
      if (it != index.begin() && std::prev(it)->second.end > start) --it;
      for (; it != index.end() && it->first < end; ++it) {
        if (it->first > cursor) gaps.push_back({cursor, it->first});
        cursor = std::max(cursor, it->second.end);
      }
      if (cursor < end) gaps.push_back({cursor, end});
      for (auto [s, e] : gaps) {
        index[s] = PendingIndexEntry{shared, e};
        pending_.size = sat_add(pending_.size, 64);
      }
      if (index.empty()) pending_.index.erase(c.id.peer);
      if (!already) append_pending(cls.missing, PendingEntry{shared, size});
      spans.emplace_back(c.id.peer, start, end);
    }
    if (!ready.empty()) {
      WF_TRY(bool more, release_pending(std::move(ready), status.applied));
      status.depends_on_trimmed = status.depends_on_trimmed || more;
    }
    for (auto [peer, s, e] : spans) {
      Counter known = dag_.vv().get_or_zero(peer);
      if (s < e) {
        if (known < e) add_range(status.pending, peer, std::max(s, known), e);
      } else if (known <= s) {
        add_range(status.pending, peer, s, s + 1);
      }
    }
    WF_TRY_VOID(check_imported_op_references(*this, std::exchange(scope_->references, {})));
    return status;
  };
  auto result = run();
  if (own_scope) {
    if (result) commit_scope();
    else abandon_scope();
  }
  return result;
}

std::string OpLog::dump() const {
  std::string out = dag_.dump() + store_.dump();
  out += "pending size " + std::to_string(pending_.size) + " vv " + debug_string(pending_.pending_vv) + "\n";
  for (const auto& [peer, lists] : pending_.by_missing_dep) {
    for (const auto& [counter, list] : lists) {
      for (const PendingEntry& e : list) out += "  waits " + to_string(ID{peer, counter}) + ": " + to_string(e.change->id) + "\n";
    }
  }
  for (const auto& [peer, index] : pending_.index) {
    for (const auto& [start, e] : index) out += "  covers " + std::to_string(peer) + " " + std::to_string(start) + ".." + std::to_string(e.end) + "\n";
  }
  return out;
}

}  // namespace kelm
