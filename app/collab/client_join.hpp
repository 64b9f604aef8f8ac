// Joining a host: connect, settle the user name, take the bootstrap (PDF, both snapshots), open
// the document in the client role and start its three tasks (read loop, send task,
// version-vector task).
//
// When the new document refuses to become the client (its actor no longer takes messages), the
// join fails with "Failed to initialize document instance actor: " and the actor's text, and the
// new document is closed, rather than reporting a join that succeeded: its three tasks end with
// the refused guard at once, and the user would be left with a document that looks joined but
// never hears the host again.
#pragma once

#include <cstdint>
#include <string>

#include "app/state/document_actor.hpp"

namespace wrenfold::app::collab {

// The join's failure texts start with "Failed to connect to signaling server: ", "Operation
// timed out: ", "Failed to receive collaboration bootstrap: " or "Failed to initialize document
// instance actor: ".
asio::awaitable<base::Result<DocumentNumber, std::string>> join_collaboration_server(std::shared_ptr<App> app,
                                                                                     std::string username,
                                                                                     std::string address,
                                                                                     std::uint16_t port);

}  // namespace wrenfold::app::collab
