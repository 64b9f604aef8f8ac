#include "app/state/crdt_relay.hpp"

#include <algorithm>

#include <boost/json/serialize.hpp>

#include "app/logging/log_setup.hpp"
#include "common/collab_messages/ws_text_message.hpp"

namespace wrenfold::app {

namespace json = boost::json;

namespace {

std::shared_ptr<CrdtDocument>& doc_of(DocumentState& state, CrdtDocKind kind) {
  return kind == CrdtDocKind::Show ? state.show_doc : state.session_doc;
}

std::string as_text(const kelm::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Puts a message on the session's channel, whichever side this document is on.
void send_to_peers(DocumentState& state, PeerMessage message) {
  if (auto* host = std::get_if<HostState>(&state.collaboration_state)) {
    if (host->broadcast) (void)host->broadcast(std::move(message));
  } else if (auto* client = std::get_if<ClientState>(&state.collaboration_state)) {
    if (client->outgoing) (void)client->outgoing(std::move(message));
  }
}

PeerMessage update_frame(DocumentState& state, CrdtDocKind kind, const kelm::Bytes& update) {
  return {PeerMessage::Kind::Binary,
          encode_collaboration_frame(collab_doc_kind(kind), encoded_state_vv(*doc_of(state, kind)), as_text(update))};
}

}  // namespace

kelm::BytesView bytes_view(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

CollabDocKind collab_doc_kind(CrdtDocKind kind) {
  return kind == CrdtDocKind::Show ? CollabDocKind::Show : CollabDocKind::Session;
}

std::string encoded_state_vv(const CrdtDocument& doc) { return as_text(doc.oplog_version_vector().encode()); }

bool send_update_to_remotes(DocumentState& state, const std::string& update, const CrdtUpdateOrigin& origin,
                            CrdtDocKind kind) {
  return apply_crdt_update(state, kelm::Bytes(update.begin(), update.end()), origin, kind);
}

void forward_update_to_peers(DocumentState& state, CrdtDocKind kind, const kelm::Bytes& update,
                             const CrdtUpdateOrigin& origin) {
  if (std::holds_alternative<std::monostate>(state.collaboration_state)) return;
  const bool hosting = std::holds_alternative<HostState>(state.collaboration_state);
  if (std::holds_alternative<ExternalOrigin>(origin.kind)) {
    // A client's only peer is the host it came from: nothing to say.
    if (hosting)
      logging::target(kCollabExtTarget)->debug("Update originated from external source, not sending to collaboration remotes");
    return;
  }
  if (hosting) logging::target(kCollabExtTarget)->debug("Sending CRDT update to collaboration remotes");
  send_to_peers(state, update_frame(state, kind, update));
}

// The session is a star with one channel each way: a client's only peer is its host, and what a
// host sends for one client goes into the broadcast that every client reads.
void announce_version_to_peer(DocumentState& state, CrdtDocKind kind, std::string_view) {
  send_state_vv_to_remotes(state, kind);
}

void send_state_vv_to_remotes(DocumentState& state, CrdtDocKind kind) {
  send_to_peers(state, {PeerMessage::Kind::Binary, encode_vv_frame(collab_doc_kind(kind), encoded_state_vv(*doc_of(state, kind)))});
}

void forget_external_peer_vv(DocumentState& state, const std::string& peer_id) {
  window_sync::forget_external_peer(state.sync.show, peer_id);
  window_sync::forget_external_peer(state.sync.session, peer_id);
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
  state.emit_to_windows(FrontendEvent::CollaborationPresenceChange, list);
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
  state.emit_to_windows(FrontendEvent::CollaborationRoleChange, json::value(collaboration_role_name(collaboration_role(state))));
}

void emit_collaboration_client_count_change(const DocumentState& state) {
  const auto* host = std::get_if<HostState>(&state.collaboration_state);
  state.emit_to_windows(FrontendEvent::CollaborationClientCountChange,
                        json::value(static_cast<std::uint64_t>(host ? host->client_handlers.size() : 0)));
}

}  // namespace wrenfold::app
