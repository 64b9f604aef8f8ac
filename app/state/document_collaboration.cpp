// The document actor's collaboration handlers that need no network: role and presence queries,
// client registration on a host, the client role, and updates and version vectors from peers.
//
// Two refusals guard the document against its peers:
// - An update whose version vector claims more changes of this document's own peer than the
//   document holds (`claims_own_changes`) is not imported (a warning, a metric): its changes
//   were made by someone else under this document's identity, and once imported they would
//   collide with the document's own next changes of those counters and corrupt both sides'
//   history. The version-vector repair still answers the peer.
// - A registration (`AddClientHandlerToServerHost`) whose client id is already registered, or
//   that comes from a hosting session that has since stopped, is refused with the
//   unexpected-error dialog and its own guard discarded, instead of replacing the earlier
//   entry: replacing it would cancel the token of a connected client (closing its connection)
//   and give the late client that client's id and place.
#include "app/logging/log_setup.hpp"
#include "app/state/crdt_relay.hpp"
#include "app/state/document_actor.hpp"
#include "app/state/document_window_sync.hpp"

namespace wrenfold::app {

namespace {

// Whether a peer's update claims changes of this document's own peer that this document never
// made: importing them would let a peer write under our identity.
bool claims_own_changes(const CrdtDocument& doc, const std::string& vv_bytes) {
  auto vv = kelm::VersionVector::decode(bytes_view(vv_bytes));
  if (!vv) return false;
  return vv->get_or_zero(doc.peer_id()) > doc.oplog_version_vector().get_or_zero(doc.peer_id());
}

}  // namespace

std::string CollaborationHostingError::text() const {
  switch (kind) {
    case Kind::TcpListnerError: return "Failed to bind to port when starting server: " + system_error;
    case Kind::AlreadyHosting: return "Already hosting a collaboration server";
    case Kind::MissingSavedFile: return "Save this document as a .wfx file before starting collaboration";
  }
  return {};
}

CollaborationRole DocumentInstanceActor::handle(GetCollaborationRole) { return collaboration_role(*s_); }

std::uint64_t DocumentInstanceActor::handle(GetCollaborationClientCount) {
  const auto* host = std::get_if<HostState>(&s_->collaboration_state);
  return host ? host->client_handlers.size() : 0;
}

std::optional<fs::path> DocumentInstanceActor::handle(GetCollaborationWfxFilePath) {
  const auto* host = std::get_if<HostState>(&s_->collaboration_state);
  if (!host) return std::nullopt;
  return host->wfx_file_path;
}

std::optional<std::string> DocumentInstanceActor::handle(GetCollaborationServerSocketAddress) {
  const auto* host = std::get_if<HostState>(&s_->collaboration_state);
  if (!host) return std::nullopt;
  return host->socket_address;
}

void DocumentInstanceActor::handle(SetActiveCollaborationUsernames m) {
  set_active_collaboration_usernames(*s_, std::move(m.usernames));
}

void DocumentInstanceActor::handle(AddClientHandlerToServerHost m) {
  auto* host = std::get_if<HostState>(&s_->collaboration_state);
  if (!host) {
    m.guard.reset();  // ends the new client's tasks
    s_->app->error_message("Failed to add client handler: This document is not a host");
    return;
  }
  // A client handed off by a session that has stopped belongs to no running session, and an id
  // already registered is never taken over: either would close a connected client.
  if (host->session != m.session || host->client_handlers.contains(m.client_id)) {
    m.guard.reset();
    s_->app->error_message("Failed to add client handler: The client does not belong to this hosting session");
    return;
  }
  host->client_handlers[m.client_id] = std::move(m.guard);
  host->client_usernames[m.client_id] = std::move(m.username);
  show_presence_to_session(*s_);
  emit_collaboration_client_count_change(*s_);
}

void DocumentInstanceActor::handle(RemoveClientHandlerFromServerHost m) {
  auto* host = std::get_if<HostState>(&s_->collaboration_state);
  if (!host || host->session != m.session) return;
  host->client_handlers.erase(m.client_id);
  host->client_usernames.erase(m.client_id);
  forget_external_peer_vv(*s_, m.client_id);
  show_presence_to_session(*s_);
  emit_collaboration_client_count_change(*s_);
}

void DocumentInstanceActor::handle(StopCollaborationServer) {
  s_->collaboration_state = {};
  set_active_collaboration_usernames(*s_, {});
  emit_collaboration_client_count_change(*s_);
  emit_collaboration_role_change(*s_);
}

void DocumentInstanceActor::handle(BecomeCollaborationClient m) {
  s_->collaboration_state = {};
  s_->collaboration_state = ClientState{std::move(m.outgoing), std::move(m.guard)};
  emit_collaboration_role_change(*s_);
}

void DocumentInstanceActor::handle(EndCollaborationClient) {
  if (!std::holds_alternative<ClientState>(s_->collaboration_state)) return;
  s_->collaboration_state = {};
  set_active_collaboration_usernames(*s_, {});
  emit_collaboration_role_change(*s_);
}

void DocumentInstanceActor::handle(ProcessExternalCrdtUpdate m) {
  auto log = logging::target(kCollabExtTarget);
  log->debug("Processing external {} binary package in window {} from {}", crdt_doc_kind_name(m.doc_kind),
             s_->document_number, m.origin);
  const auto& doc = m.doc_kind == CrdtDocKind::Show ? s_->show_doc : s_->session_doc;
  if (claims_own_changes(*doc, m.vv)) {
    ++s_->sync.metrics.refused_own_changes;
    log->warn("Refusing a CRDT {} update from {}: it claims changes of this document's own peer",
              crdt_doc_kind_name(m.doc_kind), m.origin);
  } else {
    (void)send_update_to_remotes(*s_, m.update, CrdtUpdateOrigin{ExternalOrigin{m.origin}}, m.doc_kind);
  }
  resync_external_peer(*s_, m.doc_kind, m.origin, bytes_view(m.vv));
}

void DocumentInstanceActor::handle(ProcessExternalCrdtVv m) {
  resync_external_peer(*s_, m.doc_kind, m.origin, bytes_view(m.vv));
}

}  // namespace wrenfold::app
