// The collaboration session's side of a document's updates: what goes to the peers, the repair
// of a peer from its version vector, and the presence of a session.
//
// Every update of a document, from a window, a peer or the core, goes through
// apply_crdt_update (document_window_sync.hpp), which imports it, tells the windows and then
// hands it to forward_update_to_peers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/state/collaboration_messages.hpp"
#include "app/state/document_actor.hpp"
#include "common/collab_messages/collab_frame.hpp"

namespace wrenfold::app {

// False when the update failed to import; nothing was then emitted or forwarded.
bool send_update_to_remotes(DocumentState& state, const std::string& update, const CrdtUpdateOrigin& origin,
                            CrdtDocKind kind);
// To the session's peers, unless the update came from one: a host leaves its clients' updates to
// the version-vector exchange.
void forward_update_to_peers(DocumentState& state, CrdtDocKind kind, const kelm::Bytes& update,
                             const CrdtUpdateOrigin& origin);
// For one peer: on a client, to the host; on a host, into the broadcast all clients read.
void announce_version_to_peer(DocumentState& state, CrdtDocKind kind, std::string_view peer_id);

void send_state_vv_to_remotes(DocumentState& state, CrdtDocKind kind);
void forget_external_peer_vv(DocumentState& state, const std::string& peer_id);

CollaborationRole collaboration_role(const DocumentState& state);
// Sorted, without duplicates; CollaborationPresenceChange only when the list changed.
void set_active_collaboration_usernames(DocumentState& state, std::vector<std::string> usernames);
void show_presence_to_session(DocumentState& state);
void emit_collaboration_role_change(const DocumentState& state);
void emit_collaboration_client_count_change(const DocumentState& state);

// The encoded state version vector of a document.
std::string encoded_state_vv(const CrdtDocument& doc);
CollabDocKind collab_doc_kind(CrdtDocKind kind);
// A text buffer (the wire's form) seen as engine bytes.
kelm::BytesView bytes_view(const std::string& text);
inline constexpr std::string_view kCollabExtTarget =
    "app_lib::state::document_instance_state::document_instance_actor_collab_ext";

}  // namespace wrenfold::app
