#include "kelm/doc/kelm_doc.hpp"

#include "kelm/change_block/container_table.hpp"
#include "kelm/diff_calc/document_diff.hpp"
#include "kelm/encoding/blob_header.hpp"
#include "kelm/oplog/change_store/imported_blocks.hpp"

namespace kelm {
namespace {

// The spans of every peer's counters that `have` holds beyond `from`.
std::vector<IdSpan> spans_beyond(const VersionVector& have, const VersionVector& from) {
  std::vector<IdSpan> spans;
  for (const auto& [peer, end] : have.sorted_entries()) {
    Counter start = from.get_or_zero(peer);
    if (start < end) spans.emplace_back(peer, start, end);
  }
  return spans;
}

base::Result<Bytes, KelmError> updates_blob(const OpLog& log, const SharedArena& arena,
                                            const std::vector<IdSpan>& spans) {
  SharedArenaTable table(arena);
  WF_TRY(Bytes body, log.store().export_blocks(spans, table));
  return write_blob_with_header(EncodeMode::FastUpdates, body.size(), [&](Bytes& out) -> base::Result<void, KelmError> {
    out.insert(out.end(), body.begin(), body.end());
    return {};
  });
}

}  // namespace

KelmDoc::KelmDoc(PeerID peer) : core_(DocCore::create(peer)) {}

template <class H>
H KelmDoc::root(std::string_view name, ContainerType type) const {
  return *handler_for(core_, ContainerID::root(name, type)).get_if<H>();
}

TextHandler KelmDoc::get_text(std::string_view name) const { return root<TextHandler>(name, ContainerType::text()); }
MapHandler KelmDoc::get_map(std::string_view name) const { return root<MapHandler>(name, ContainerType::map()); }
ListHandler KelmDoc::get_list(std::string_view name) const { return root<ListHandler>(name, ContainerType::list()); }
MovableListHandler KelmDoc::get_movable_list(std::string_view name) const {
  return root<MovableListHandler>(name, ContainerType::movable_list());
}
TreeHandler KelmDoc::get_tree(std::string_view name) const { return root<TreeHandler>(name, ContainerType::tree()); }
CounterHandler KelmDoc::get_counter(std::string_view name) const {
  return root<CounterHandler>(name, ContainerType::counter());
}

base::Result<void, KelmError> KelmDoc::edit(
    const std::function<base::Result<void, KelmError>(Transaction&)>& edit) const {
  return with_transaction(core_, edit);
}

VersionVector KelmDoc::oplog_vv() const {
  std::lock_guard lock(core_->state_lock());
  return core_->oplog_locked().vv();
}

Frontiers KelmDoc::oplog_frontiers() const {
  std::lock_guard lock(core_->state_lock());
  return core_->oplog_locked().frontiers();
}

Frontiers KelmDoc::state_frontiers() const {
  std::lock_guard lock(core_->state_lock());
  return core_->doc_state_locked().frontiers();
}

base::Result<Bytes, KelmError> KelmDoc::export_updates(const VersionVector& from) const {
  std::lock_guard lock(core_->state_lock());
  const OpLog& log = core_->oplog_locked();
  return updates_blob(log, core_->arena(), spans_beyond(log.vv(), from));
}

base::Result<ImportStatus, KelmError> KelmDoc::import(BytesView blob) {
  std::vector<DocEvent> events;
  ImportStatus status;
  {
    std::lock_guard lock(core_->state_lock());
    DocumentState& state = core_->doc_state_locked();
    if (state.in_txn()) return base::Err(KelmError::import_when_in_txn());
    WF_TRY(BlobParts parts, split_blob(blob, true));
    if (parts.mode != EncodeMode::FastUpdates) return base::Err(KelmError::import_unsupported_encoding_mode());
    OpLog& log = core_->oplog_locked();
    SharedArenaTable table(core_->arena());
    WF_TRY(std::vector<Change> changes, decode_updates(parts.body, table, &log.store(), log.vv()));
    VersionVector old_vv = log.vv();
    Frontiers old_frontiers = log.frontiers();
    // The op log and the state move together or not at all.
    log.begin_scope();
    auto imported = log.import_changes(std::move(changes));
    if (!imported) {
      log.abandon_scope();
      return base::Err(imported.error());
    }
    auto diff = calc_document_diff(log, old_vv, old_frontiers, log.vv(), log.frontiers());
    if (!diff) {
      log.abandon_scope();
      return base::Err(diff.error());
    }
    state.start_journal();
    auto applied = state.apply_diff(std::move(*diff));
    std::vector<JournalEntry> journal = state.take_journal();
    if (!applied) {
      state.roll_back_journal(std::move(journal), old_frontiers);
      log.abandon_scope();
      return base::Err(applied.error());
    }
    log.commit_scope();
    status = std::move(*imported);
    events = state.take_events();
  }
  core_->deliver(events, std::nullopt);
  return status;
}

base::Result<KelmValue, KelmError> KelmDoc::get_deep_value() const {
  std::lock_guard lock(core_->state_lock());
  return core_->doc_state_locked().get_root_deep_value();
}

DocCore::SubscriptionId KelmDoc::subscribe(DocCore::EventSubscriber subscriber) const {
  return core_->subscribe_events(std::move(subscriber));
}

DocCore::SubscriptionId KelmDoc::subscribe_local_update(LocalUpdateSubscriber subscriber) const {
  std::weak_ptr<DocCore> weak = core_;
  return core_->subscribe_local_commits([weak, subscriber = std::move(subscriber)](const LocalCommit& commit) {
    DocCoreRef core = weak.lock();
    if (!core) return;
    base::Result<Bytes, KelmError> blob = base::Err(KelmError::unknown(""));
    {
      std::lock_guard lock(core->state_lock());
      blob = updates_blob(core->oplog_locked(), core->arena(), {IdSpan(commit.start.peer, commit.start.counter, commit.end)});
    }
    // The change was just stored, so its span always exports.
    if (blob) subscriber(*blob);
  });
}

}  // namespace kelm
