#include "app/state/crdt_relay.hpp"

#include <algorithm>

#include <boost/json/serialize.hpp>

#include "app/logging/log_setup.hpp"
#include "common/collab_messages/ws_text_message.hpp"

namespace wrenfold::app {

namespace json = boost::json;

namespace {

constexpr std::size_t kMaxRepairBytes = 8 * 1024 * 1024;
constexpr auto kRepairSpacing = std::chrono::milliseconds(250);
constexpr int kAttemptsBeforeSnapshot = 5;

std::shared_ptr<CrdtDocument>& doc_of(DocumentState& state, CrdtDocKind kind) {
  return kind == CrdtDocKind::Show ? state.show_doc : state.session_doc;
}

json::array byte_array(const std::string& bytes) {
  json::array out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) out.emplace_back(static_cast<std::uint64_t>(b));
  return out;
}

std::string as_text(const kelm::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

json::value origin_json(const CrdtUpdateOrigin& origin) {
  switch (origin.kind) {
    case CrdtUpdateOrigin::Kind::Backend: return json::value("Backend");
    case CrdtUpdateOrigin::Kind::External: return json::object{{"External", origin.name}};
    case CrdtUpdateOrigin::Kind::Frontend: {
      auto label = parse_window_label(origin.name);
      return json::object{{"Frontend", label ? to_json_value(*label) : json::value(origin.name)}};
    }
  }
  return nullptr;
}

// Puts a message on the session's channel, whichever side this document is on.
void send_to_peers(DocumentState& state, PeerMessage message) {
  if (auto* host = std::get_if<HostState>(&state.collaboration_state)) {
    if (host->broadcast) (void)host->broadcast(std::move(message));
  } else if (auto* client = std::get_if<ClientState>(&state.collaboration_state)) {
    if (client->outgoing) (void)client->outgoing(std::move(message));
  }
}

void count_fallback(DocumentState& state, const std::string& reason) {
  ++state.sync_metrics.snapshot_fallbacks;
  ++state.sync_metrics.fallback_reasons[reason];
}

}  // namespace

kelm::BytesView bytes_view(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

CollabDocKind collab_doc_kind(CrdtDocKind kind) {
  return kind == CrdtDocKind::Show ? CollabDocKind::Show : CollabDocKind::Session;
}

std::string encoded_state_vv(const CrdtDocument& doc) { return as_text(doc.oplog_version_vector().encode()); }

void emit_crdt_update_event(const DocumentState& state, CrdtDocKind kind, const CrdtUpdateOrigin& origin,
                            const std::string& update, const std::optional<std::string>& only_label) {
  const auto& doc = kind == CrdtDocKind::Show ? state.show_doc : state.session_doc;
  json::object payload;
  payload["origin"] = origin_json(origin);
  payload["docKind"] = std::string(crdt_doc_kind_name(kind));
  payload["update"] = byte_array(update);
  payload["vv"] = byte_array(encoded_state_vv(*doc));
  payload["protocolVersion"] = 1;
  const std::string event = "crdt_update_" + std::to_string(state.document_number);
  if (only_label) state.app->shell.emit_to(*only_label, event, payload);
  else state.emit_to_windows(event, payload);
}

bool send_update_to_remotes(DocumentState& state, const std::string& update, const CrdtUpdateOrigin& origin,
                            CrdtDocKind kind) {
  auto log = logging::target(kCollabExtTarget);
  auto& doc = doc_of(state, kind);
  if (origin.kind != CrdtUpdateOrigin::Kind::Backend) {
    std::optional<json::value> before;
    if (kind == CrdtDocKind::Show) {
      if (auto value = doc->to_json()) before = std::move(value).value();
    }
    auto imported = doc->import_updates(bytes_view(update));
    if (!imported) {
      // A blob the engine refuses is told to nobody: the windows and peers would only be sent
      // what this document does not hold.
      ++state.sync_metrics.import_errors;
      log->warn("Failed to import CRDT {} update: {}", crdt_doc_kind_name(kind), imported.error());
      return false;
    }
    if (!imported->pending.empty()) {
      ++state.sync_metrics.pending_imports;
      log->debug("CRDT {} update left ops pending on missing dependencies", crdt_doc_kind_name(kind));
    }
    ++state.sync_metrics.incremental_updates;
    state.sync_metrics.incremental_bytes += update.size();
    if (kind == CrdtDocKind::Show) {
      auto after = doc->to_json();
      bool changed = true;
      if (before && after) {
        auto a = deserialize_show_file_from_value(*before);
        auto b = deserialize_show_file_from_value(*after);
        changed = !(a && b) || !(*a == *b);
      }
      if (changed) {
        ++state.edit_generation;
        state.set_document_saved_state(false);
      }
      state.after_show_update();
    }
    notify_osc_subscriptions(state);
  }
  emit_crdt_update_event(state, kind, origin, update);

  auto* host = std::get_if<HostState>(&state.collaboration_state);
  if (host && origin.kind == CrdtUpdateOrigin::Kind::External) {
    log->debug("Update originated from external source, not sending to collaboration remotes");
    return true;
  }
  if (std::holds_alternative<std::monostate>(state.collaboration_state) ||
      origin.kind == CrdtUpdateOrigin::Kind::External)
    return true;
  if (host) log->debug("Sending CRDT update to collaboration remotes");
  send_to_peers(state, {PeerMessage::Kind::Binary,
                        encode_collaboration_frame(collab_doc_kind(kind), encoded_state_vv(*doc), update)});
  return true;
}

void send_state_vv_to_remotes(DocumentState& state, CrdtDocKind kind) {
  send_to_peers(state, {PeerMessage::Kind::Binary, encode_vv_frame(collab_doc_kind(kind), encoded_state_vv(*doc_of(state, kind)))});
}

void forget_external_peer_vv(DocumentState& state, const std::string& peer_id) {
  for (auto& records : state.sync_records) records.erase("external:" + peer_id);
}

void resync_external_peer(DocumentState& state, const std::string& peer_id, const std::string& vv_bytes,
                          CrdtDocKind kind) {
  auto log = logging::target(kCollabExtTarget);
  auto& metrics = state.sync_metrics;
  auto& doc = doc_of(state, kind);
  ++metrics.repair_requests;
  auto vv = kelm::VersionVector::decode(bytes_view(vv_bytes));
  if (!vv) {
    log->warn("Ignoring undecodable VV from peer for {}", crdt_doc_kind_debug_name(kind));
    ++metrics.invalid_vvs;
    send_state_vv_to_remotes(state, kind);
    return;
  }
  auto& record = state.sync_records[static_cast<int>(kind)]["external:" + peer_id];
  record.vv = *vv;
  ++metrics.vv_checks;
  const kelm::VersionVector ours = doc->oplog_version_vector();
  auto order = ours.partial_cmp(*vv);
  if (order == kelm::VersionOrder::Equal) {
    ++metrics.equal;
    record.attempts = 0;
    record.escalated = false;
    return;
  }
  if (!order) ++metrics.concurrent;
  else if (*order == kelm::VersionOrder::Greater) ++metrics.local_ahead;
  else ++metrics.remote_ahead;
  const auto now = std::chrono::steady_clock::now();
  if (record.last_attempt && now - *record.last_attempt < kRepairSpacing) return;
  auto send_snapshot = [&](const std::string& reason) {
    auto snapshot = doc->doc().export_blob(kelm::ExportSnapshot{});
    if (!snapshot) return;
    record.escalated = true;
    count_fallback(state, reason);
    ++metrics.repair_responses;
    state.emit_to_windows("FailureMessage", json::value("Re-syncing document"));
    (void)send_update_to_remotes(state, as_text(*snapshot), CrdtUpdateOrigin::backend(), kind);
  };
  if (record.attempts > kAttemptsBeforeSnapshot) {
    if (!record.escalated) send_snapshot("repair-escalation");
    else send_state_vv_to_remotes(state, kind);
    return;
  }
  ++record.attempts;
  record.last_attempt = now;
  const bool behind = order && *order == kelm::VersionOrder::Less;
  if (behind) {
    send_state_vv_to_remotes(state, kind);
    return;
  }
  auto repair = doc->export_updates(*vv);
  if (!repair || repair->size() > kMaxRepairBytes) {
    if (!repair) log->warn("CRDT repair export failed for {}: {}", crdt_doc_kind_debug_name(kind), repair.error());
    send_snapshot("repair-escalation");
    return;
  }
  if (repair->empty()) return;
  ++metrics.repair_responses;
  (void)send_update_to_remotes(state, as_text(*repair), CrdtUpdateOrigin::backend(), kind);
}

CollaborationRole collaboration_role(const DocumentState& state) {
  if (std::holds_alternative<HostState>(state.collaboration_state)) return CollaborationRole::Host;
  if (std::holds_alternative<ClientState>(state.collaboration_state)) return CollaborationRole::Client;
  return CollaborationRole::None;
}

std::string_view collaboration_role_name(CollaborationRole role) {
  switch (role) {
    case CollaborationRole::Host: return "host";
    case CollaborationRole::Client: return "client";
    case CollaborationRole::None: break;
  }
  return "none";
}

void set_active_collaboration_usernames(DocumentState& state, std::vector<std::string> usernames) {
  std::stable_sort(usernames.begin(), usernames.end());
  usernames.erase(std::unique(usernames.begin(), usernames.end()), usernames.end());
  if (usernames == state.active_collaboration_usernames) return;
  state.active_collaboration_usernames = std::move(usernames);
  json::array list;
  for (const auto& name : state.active_collaboration_usernames) list.emplace_back(name);
  state.emit_to_windows("CollaborationPresenceChange", list);
}

void show_presence_to_session(DocumentState& state) {
  auto* host = std::get_if<HostState>(&state.collaboration_state);
  if (!host) return;
  std::vector<std::string> names{host->host_username};
  for (const auto& entry : host->client_usernames) names.push_back(entry.second);
  set_active_collaboration_usernames(state, std::move(names));
  WsTextMessage presence{PresenceUpdateMessage{state.active_collaboration_usernames}};
  if (host->broadcast) (void)host->broadcast({PeerMessage::Kind::Text, encode_ws_text_message(presence)});
}

void emit_collaboration_role_change(const DocumentState& state) {
  state.emit_to_windows("CollaborationRoleChange", json::value(collaboration_role_name(collaboration_role(state))));
}

void emit_collaboration_client_count_change(const DocumentState& state) {
  const auto* host = std::get_if<HostState>(&state.collaboration_state);
  state.emit_to_windows("CollaborationClientCountChange",
                        json::value(static_cast<std::uint64_t>(host ? host->client_handlers.size() : 0)));
}

}  // namespace wrenfold::app
