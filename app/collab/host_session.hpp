// The host side of a session: the accept loop of a hosting document and the two tasks of every
// client it hands off (receive loop, send task).
#pragma once

#include <memory>

#include <boost/asio/ip/tcp.hpp>

#include "app/collab/cancel_token.hpp"
#include "app/collab/peer_channel.hpp"
#include "app/state/document_actor.hpp"

namespace wrenfold::app::collab {

// Accepts, introduces, bootstraps and hands off one connection at a time until cancelled. The
// connections belong to hosting session `session` of the document: its cancellation closes the
// one still in its handshake, and the clients it hands off are registered under that number.
asio::awaitable<void> collaboration_connection_manager_loop(std::shared_ptr<App> app,
                                                            std::shared_ptr<asio::ip::tcp::acceptor> listener,
                                                            CancelToken token, std::shared_ptr<PeerBroadcast> broadcast,
                                                            DocumentNumber number, std::uint64_t session);

}  // namespace wrenfold::app::collab
