// NetworkDestination: a named OSC target (address text and UDP port, both optional).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <boost/json/fwd.hpp>

#include "base/result.hpp"
#include "common/json/codec_fwd.hpp"
#include "common/uuid/uuid.hpp"

namespace wrenfold {

std::string default_network_destination_name();  // "Device 1"

struct NetworkDestination {
  Uuid id;
  std::string name = default_network_destination_name();
  std::optional<std::string> ipAddress;  // kept as given, not checked
  std::optional<std::uint16_t> port;
  friend bool operator==(const NetworkDestination&, const NetworkDestination&) = default;
};

WF_JSON_DECLARE(NetworkDestination)

// The destination of the default settings: ...0002, "Device 1", no address, no port.
NetworkDestination default_network_destination();

// "{kind} with id {id} is invalid: {error}" when `value` does not read as a destination.
base::Result<void, std::string> deserialize_network_destination(const boost::json::value& value, std::string_view kind,
                                                                std::string_view id);

}  // namespace wrenfold
