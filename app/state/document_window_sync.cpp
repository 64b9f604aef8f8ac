// Imports the windows' and peers' edits into the document and passes them on.
//
// The lines of an import that failed or left changes pending belong to the collaboration
// extension's log and name the kind as the wire does ("show", "session"), where the other sync
// lines here say "Show"/"Session": two wordings were on offer for these two lines, and the
// collaboration side's is the one kept.
//
// An update the core cannot import stops in apply_crdt_update: it is counted and logged, and
// passed neither to the document's windows nor to the collaboration peers. Relaying it anyway
// would hand every replica bytes that the core itself refused (a corrupt or hostile update
// would then fail, or partly land, everywhere at once) and would announce a version the core
// does not hold. Instead the sender is brought back to the core's version: a window from the
// version vector it reported (process_internal_crdt_update), a peer from the one that came
// with its update (the collaboration relay), so nothing it still lacks is lost.
#include "app/state/document_window_sync.hpp"

#include <algorithm>

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include "app/logging/log_setup.hpp"
#include "app/state/crdt_relay.hpp"
#include "app/state/document_actor.hpp"
#include "app/window_sync/kelm_repair_source.hpp"
#include "app/window_sync/metrics.hpp"
#include "app/window_sync/periodic_task.hpp"
#include "common/show/show_file.hpp"
#include "common/showfile/base64.hpp"
#include "common/views/user_settings.hpp"
#include "kelm/doc/deep_value_with_ids.hpp"

namespace wrenfold::app {

namespace json = boost::json;
using window_sync::RepairTarget;

namespace {

std::shared_ptr<spdlog::logger> sync_log() { return logging::target(window_sync::kSyncLogTarget); }
// The import of an update into the document, the collaboration extension's own lines.
std::shared_ptr<spdlog::logger> collab_log() {
  return logging::target("app_lib::state::document_instance_state::document_instance_actor_collab_ext");
}

CrdtDocument& document_of(const DocumentState& state, CrdtDocKind kind) {
  return kind == CrdtDocKind::Show ? *state.show_doc : *state.session_doc;
}

wrenfold::CrdtDocKind event_kind(CrdtDocKind kind) {
  return kind == CrdtDocKind::Show ? wrenfold::CrdtDocKind::show : wrenfold::CrdtDocKind::session;
}

json::value update_event(const DocumentState& state, CrdtDocKind kind, const kelm::Bytes& update,
                         const CrdtUpdateOrigin& origin) {
  CrdtUpdateEvent event{origin, event_kind(kind), update, document_of(state, kind).oplog_version_vector().encode()};
  return to_json_value(event);
}

std::string update_event_name(const DocumentState& state) {
  return crdt_update_event_name(static_cast<std::int32_t>(state.document_number));
}

// Repairs reach the one window or peer that reported.
class DocumentRepairSink final : public window_sync::RepairSink {
 public:
  DocumentRepairSink(DocumentState& state, CrdtDocKind kind) : s_(state), kind_(kind) {}

  void send_to_window(std::string_view label, const kelm::Bytes& update) override {
    s_.app->shell.emit_to(std::string(label), update_event_name(s_),
                          update_event(s_, kind_, update, CrdtUpdateOrigin{BackendOrigin{}}));
  }
  // A peer's repair is broadcast as the core's own update: every peer and every window of the
  // document gets it (the session is a star: a host's frame for one client reaches them all).
  void send_to_peer(std::string_view, const kelm::Bytes& update) override {
    apply_crdt_update(s_, update, CrdtUpdateOrigin{BackendOrigin{}}, kind_);
  }
  void announce_version_to_peer(std::string_view peer) override {
    wrenfold::app::announce_version_to_peer(s_, kind_, peer);
  }
  // Every window of the document is told, whichever window or peer the snapshot goes to.
  void notify_resync(const RepairTarget&) override {
    s_.emit_to_windows(FrontendEvent::FailureMessage, json::value("Re-syncing document"));
  }

 private:
  DocumentState& s_;
  CrdtDocKind kind_;
};

void resync_target(DocumentState& state, CrdtDocKind kind, const RepairTarget& target, kelm::BytesView vv) {
  window_sync::KelmRepairSource source(document_of(state, kind).doc());
  auto log = sync_log();
  window_sync::RepairContext ctx{state.sync.of(kind), state.sync.metrics, source,
                                 crdt_doc_kind_debug_name(kind), state.sync.now(), *log};
  DocumentRepairSink sink(state, kind);
  window_sync::resync_document(ctx, target, vv, sink);
}

void resync_window(DocumentState& state, CrdtDocKind kind, const std::string& label, const kelm::Bytes& vv) {
  resync_target(state, kind, RepairTarget::window(label), vv);
}

// Imports into the core's document; false when the engine refused the update.
bool import_update(DocumentState& state, CrdtDocKind kind, const kelm::Bytes& update) {
  auto& metrics = state.sync.metrics;
  auto status = document_of(state, kind).import_updates(update);
  if (!status) {
    ++metrics.import_errors;
    collab_log()->warn("Failed to import CRDT {} update: {}", crdt_doc_kind_name(kind), status.error());
    return false;
  }
  if (!status->pending.empty()) {
    ++metrics.pending_imports;
    collab_log()->debug("CRDT {} update left ops pending on missing dependencies", crdt_doc_kind_name(kind));
  }
  return true;
}

}  // namespace

CrdtDocKind event_doc_kind(wrenfold::CrdtDocKind kind) {
  return kind == wrenfold::CrdtDocKind::show ? CrdtDocKind::Show : CrdtDocKind::Session;
}

base::Result<kelm::Bytes, std::string> crdt_binary_snapshot(const DocumentState& state, CrdtDocKind kind) {
  auto blob = document_of(state, kind).doc().export_blob(kelm::ExportSnapshot{});
  if (!blob) return base::Err("Failed to export snapshot: " + blob.error().to_string());
  return std::move(blob).value();
}

namespace {

// {"snapshot": base64 text, "tree": the with-ids tree}. The tree's nesting grows with the
// document's (two levels a container), which a peer may have nested deeply.
base::Result<json::value, std::string> new_snapshot_with_tree(const DocumentState& state, CrdtDocKind kind) {
  WF_TRY(kelm::Bytes snapshot, crdt_binary_snapshot(state, kind));
  json::parse_options options;
  options.max_depth = 4096;
  boost::system::error_code ec;
  json::value tree = json::parse(kelm::deep_value_with_ids_json(document_of(state, kind).doc()), ec, {}, options);
  if (ec) return base::Err("Failed to read the document tree: " + ec.message());
  json::object answer;
  answer["snapshot"] = base64_encode(snapshot);
  answer["tree"] = std::move(tree);
  return json::value(std::move(answer));
}

}  // namespace

base::Result<json::value, std::string> crdt_snapshot_with_tree(DocumentState& state, CrdtDocKind kind) {
  std::optional<PreparedSnapshot> prepared = std::exchange(state.sync.prepared(kind), std::nullopt);
  if (prepared && prepared->frontiers == document_of(state, kind).doc().state_frontiers())
    return std::move(prepared->answer);
  return new_snapshot_with_tree(state, kind);
}

// A large show's snapshot and tree take a few hundred milliseconds: made while the page loads,
// they no longer hold back its first screen.
void prepare_first_snapshots(DocumentState& state) {
  for (CrdtDocKind kind : {CrdtDocKind::Show, CrdtDocKind::Session}) {
    kelm::Frontiers frontiers = document_of(state, kind).doc().state_frontiers();
    auto answer = new_snapshot_with_tree(state, kind);
    if (answer) state.sync.prepared(kind) = PreparedSnapshot{std::move(frontiers), std::move(answer).value()};
  }
}

namespace {

// Where each user's windows stood: every window page reports its place as it opens and after
// each move, which keeps it for the next save but is no edit of the show.
void forget_window_places(ShowFile& show) {
  for (auto& [name, user] : show.userSettingsByUsername) user.viewSettings.documentWindowStates.clear();
}

// A page keeps the settings of a user the show has no entry for (this installation's user) in
// memory, a copy of the show's current user's or the defaults, and its first write (its window's
// place, as it opens) brings them into the show: that entry is no edit either.
void forget_users_first_written(const ShowFile& before, ShowFile& after) {
  const auto& old_users = before.userSettingsByUsername;
  auto& users = after.userSettingsByUsername;
  for (auto it = users.begin(); it != users.end();) {
    const bool copied = std::any_of(old_users.begin(), old_users.end(), [&](const auto& old) { return old.second == it->second; });
    if (!old_users.contains(it->first) && (copied || it->second == default_user_settings())) it = users.erase(it);
    else ++it;
  }
}

}  // namespace

bool show_content_changed(const base::Result<json::value, std::string>& before,
                          const base::Result<json::value, std::string>& after) {
  if (!before || !after) return true;
  auto old_show = deserialize_show_file_from_value(*before);
  auto new_show = deserialize_show_file_from_value(*after);
  if (!old_show || !new_show) return true;
  forget_window_places(*old_show);
  forget_window_places(*new_show);
  forget_users_first_written(*old_show, *new_show);
  return *old_show != *new_show;
}

bool apply_crdt_update(DocumentState& state, const kelm::Bytes& update, const CrdtUpdateOrigin& origin,
                       CrdtDocKind kind) {
  const bool from_backend = std::holds_alternative<BackendOrigin>(origin.kind);
  if (!from_backend) {
    const kelm::Frontiers before = document_of(state, kind).doc().state_frontiers();
    // Only a saved document needs the show before the import: once it is marked unsaved, later
    // edits leave the titles as they are and cost no conversion of the whole show.
    const bool compare = kind == CrdtDocKind::Show && state.is_saved;
    std::optional<base::Result<json::value, std::string>> show_before;
    if (compare) show_before = state.show_doc->to_json();
    if (!import_update(state, kind, update)) return false;
    if (document_of(state, kind).doc().state_frontiers() != before) {
      if (kind == CrdtDocKind::Show) {
        ++state.edit_generation;
        if (compare && show_content_changed(*show_before, state.show_doc->to_json())) state.set_document_saved_state(false);
        state.after_show_update();
      }
      notify_osc_subscriptions(state);
    }
  }
  state.emit_to_windows(update_event_name(state), update_event(state, kind, update, origin));
  forward_update_to_peers(state, kind, update, origin);
  return true;
}

void resync_external_peer(DocumentState& state, CrdtDocKind kind, const std::string& peer_id, kelm::BytesView vv) {
  resync_target(state, kind, RepairTarget::peer(peer_id), vv);
}

bool process_internal_crdt_update(DocumentState& state, const ProcessInternalCrdtUpdate& m) {
  auto& records = state.sync.of(m.doc_kind);
  if (!window_sync::record_window_generation(records, m.window_label, m.generation)) return false;
  const bool vv_decodes = m.vv && kelm::VersionVector::decode(*m.vv).ok();
  if (m.vv && !vv_decodes) {
    ++state.sync.metrics.invalid_vvs;
    sync_log()->warn("Ignoring malformed window VV for {}", crdt_doc_kind_debug_name(m.doc_kind));
  }
  auto label = parse_window_label(m.window_label);
  if (!label) return true;  // the command parsed it before sending
  if (!apply_crdt_update(state, m.update, CrdtUpdateOrigin{FrontendOrigin{*label}}, m.doc_kind) && vv_decodes) {
    // The window holds something the core could not take: bring it back to the core's version
    // from what it reported, rather than leave the difference to its next report.
    resync_window(state, m.doc_kind, m.window_label, *m.vv);
  }
  return true;
}

bool sync_window_crdt_vv(DocumentState& state, const SyncWindowCrdtVv& m) {
  if (!window_sync::record_window_generation(state.sync.of(m.doc_kind), m.window_label, m.generation)) return false;
  resync_window(state, m.doc_kind, m.window_label, m.vv);
  return true;
}

void log_document_sync_metrics(const DocumentState& state) { window_sync::log_crdt_sync_metrics(state.sync.metrics, *sync_log()); }

void forget_window_sync_records(DocumentState& state, const std::string& label) {
  window_sync::forget_window(state.sync.show, label);
  window_sync::forget_window(state.sync.session, label);
}

base::Result<void, std::string> distribute_document_updates(DocumentState& state, CrdtDocKind kind) {
  WF_TRY(auto blob, window_sync::export_document_updates(state.sync.of(kind), state.sync.metrics,
                                                         document_of(state, kind).doc(), crdt_doc_kind_debug_name(kind)));
  if (blob) apply_crdt_update(state, *blob, CrdtUpdateOrigin{BackendOrigin{}}, kind);
  return {};
}

void record_local_peer_counters(DocumentState& state) {
  window_sync::record_local_peer_counter(state.sync.show, state.show_doc->doc());
  window_sync::record_local_peer_counter(state.sync.session, state.session_doc->doc());
}

void start_document_window_sync(App& app, DocumentRef document) {
  (void)document.tell(PrepareFirstSnapshots{});
  app.spawn([executor = app.executor, document]() mutable -> asio::awaitable<void> {
    // Named first: a closure that owns memory must not be built inside the co_await (GCC 12).
    std::function<asio::awaitable<bool>()> log_metrics = [document]() -> asio::awaitable<bool> {
      auto logged = co_await document.ask(LogCrdtSyncMetrics{});
      co_return logged.ok();
    };
    co_await window_sync::run_every(window_sync::steady_task_clock(executor), std::chrono::seconds(60),
                                    std::move(log_metrics));
  });
}

}  // namespace wrenfold::app
