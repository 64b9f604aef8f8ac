// How one CRDT update travels from the document actor: imported (unless the core made it), told
// to the document's windows as "crdt_update_N", and passed to the session's peers unless it came
// from one. Also the repair of a peer from its version vector and the presence of a session.
//
// Every update of a document, from a window, a peer or the core, goes through
// send_update_to_remotes; window synchronisation calls it with a Frontend origin.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/state/collaboration_messages.hpp"
#include "app/state/document_actor.hpp"
#include "common/collab_messages/collab_frame.hpp"

namespace wrenfold::app {

// False when the update was refused (self-authored changes) or failed to import; nothing was
// then emitted or forwarded.
bool send_update_to_remotes(DocumentState& state, const std::string& update, const CrdtUpdateOrigin& origin,
                            CrdtDocKind kind);

// The window event of one update, to every window of the document or to `only_label`.
void emit_crdt_update_event(const DocumentState& state, CrdtDocKind kind, const CrdtUpdateOrigin& origin,
                            const std::string& update, const std::optional<std::string>& only_label = std::nullopt);

// Answers a peer's version vector with what it lacks, or with this document's own vector.
void resync_external_peer(DocumentState& state, const std::string& peer_id, const std::string& vv, CrdtDocKind kind);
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
