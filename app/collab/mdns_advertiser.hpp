// Advertising a hosting document's server by mDNS through the Avahi daemon: one DNS-SD service
// "_wrenfold_collaboration._tcp" with the TXT entry "path=/", its records living 60 s. The
// instance is renamed when another service on the network (or in this process) holds the name.
// Releasing the handle withdraws it.
//
// A host bound to one interface's address is advertised on that interface alone (answers and
// announcements), not on every network the daemon serves as a host on every interface is: a peer
// on another network would find a host it cannot join. The SRV record still names the daemon's
// host, whose address records on that interface are the daemon's: every IPv4 address the
// interface holds, which is the bound one unless the interface holds several.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/address_v4.hpp>

#include "base/result.hpp"

namespace wrenfold::app::collab {

inline constexpr const char* kCollabServiceType = "_wrenfold_collaboration._tcp";
inline constexpr const char* kCollabInstanceName = "Wrenfold Collaboration Server";

// Where a listener bound to an address is advertised: the index of the interface that holds the
// address, or no index (every interface) for 0.0.0.0; nullopt when no interface holds it.
std::optional<std::optional<unsigned>> advertised_interface(const boost::asio::ip::address_v4& bound);

// The registration, or the daemon's error text (for example when no daemon runs).
base::Result<std::shared_ptr<void>, std::string> register_collaboration_service(
    std::uint16_t port, const boost::asio::ip::address_v4& bound = boost::asio::ip::address_v4::any());

}  // namespace wrenfold::app::collab
