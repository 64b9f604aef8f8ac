// Joining a host: connect, settle the user name, take the bootstrap (PDF, both snapshots), open
// the document in the client role and start its three tasks (read loop, send task,
// version-vector task).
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
