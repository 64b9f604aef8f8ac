// Finding collaboration servers on the network: our own mDNS listener, which queries for the
// service every 15 s and reads every response for 60 s, and the one query datagram sent from a
// socket of its own.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>

#include "app/state/app_handle.hpp"

namespace wrenfold::app::collab {

inline constexpr const char* kCollabServiceName = "_wrenfold_collaboration._tcp.local";

// Emits "found_collab_server" {name, ip, port} to every window for each server heard.
asio::awaitable<void> find_mdns_servers(std::shared_ptr<App> app);
boost::system::error_code send_mdns_query(const std::string& name);

}  // namespace wrenfold::app::collab
