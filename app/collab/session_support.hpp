// What the host's and the client's tasks share: finding a document's actor and its CRDT
// documents, events to a document's windows, the user names, the version text and the
// version-vector task.
#pragma once

#include <set>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/collab/cancel_token.hpp"
#include "app/state/document_actor.hpp"
#include "common/collab_messages/collab_frame.hpp"

namespace wrenfold::app::collab {

inline constexpr auto kVvSyncPeriod = std::chrono::seconds(15);

asio::awaitable<std::shared_ptr<CrdtDocument>> get_window_crdt_state(const App& app, DocumentNumber number,
                                                                    CrdtDocKind kind);
// Decodes a peer's binary message and hands its update or version vector to the document's
// actor, waiting for it; a PDF frame is ignored. False when the frame does not decode or the
// document is gone.
asio::awaitable<bool> forward_peer_frame(const App& app, DocumentNumber number, const std::string& origin,
                                         const std::string& data);

// An event to every window of the document.
void emit_to_document(App& app, DocumentNumber number, FrontendEvent event, const boost::json::value& payload);

// The saved user name, trimmed; "Enter a username before using collaboration." without one.
base::Result<std::string, std::string> get_collaboration_username(const App& app);
// The requested name, a space and the smallest number from 2 that is not taken.
std::string suggest_collaborator_username(const std::string& requested, const std::set<std::string>& taken);
// This computer's host name, or "unknown_hostname".
std::string default_client_name();

// Every 15 s (first at once): both state version vectors to the other side, until cancelled or
// the document is gone (a busy mailbox skips a round).
asio::awaitable<void> vv_sync_task(std::shared_ptr<App> app, DocumentNumber number, PeerSink sink, CancelToken token);

}  // namespace wrenfold::app::collab
