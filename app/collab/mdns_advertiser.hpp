// Advertising a hosting document's server by mDNS through the Avahi daemon: one DNS-SD service
// "_wrenfold_collaboration._tcp" with the TXT entry "path=/", its records living 60 s. The
// instance is renamed when another service on the network (or in this process) holds the name.
// Releasing the handle withdraws it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/result.hpp"

namespace wrenfold::app::collab {

inline constexpr const char* kCollabServiceType = "_wrenfold_collaboration._tcp";
inline constexpr const char* kCollabInstanceName = "Wrenfold Collaboration Server";

// The registration, or the daemon's error text (for example when no daemon runs).
base::Result<std::shared_ptr<void>, std::string> register_collaboration_service(std::uint16_t port);

}  // namespace wrenfold::app::collab
