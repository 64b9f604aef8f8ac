// BackendData: the document's OSC server settings as a show file carries them.
//
// Its keys are snake_case in every layout: {"networking": {"osc_server_socket":
// "127.0.0.1:8006", "osc_server_state": "Disabled"}}. Both inner members are required; a
// default applies only to an absent backend-data member as a whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/legacy/engine/engine.hpp"

namespace wrenfold {

struct SocketAddressV4 {
  std::array<std::uint8_t, 4> octets{};
  std::uint16_t port = 0;
  bool operator==(const SocketAddressV4&) const = default;
};

// "a.b.c.d:port": four decimal octets 0 to 255 without leading zeros, then a decimal port.
base::Result<SocketAddressV4, std::string> parse_socket_address_v4(std::string_view text);
std::string socket_address_text(const SocketAddressV4& address);

enum class OscServerState { Enabled, Disabled };

struct Networking {
  SocketAddressV4 osc_server_socket;
  OscServerState osc_server_state = OscServerState::Disabled;
  bool operator==(const Networking&) const = default;
};

struct BackendData {
  Networking networking;
  bool operator==(const BackendData&) const = default;
};

// 127.0.0.1:8006, Disabled.
BackendData default_backend_data();

}  // namespace wrenfold

namespace wrenfold::legacy {

template <>
struct Codec<SocketAddressV4> {
  static ReadResult<SocketAddressV4> read(const json::value& v);
  static json::value write(const SocketAddressV4& address);
};
template <>
struct EnumNames<OscServerState> {
  static constexpr std::array<std::string_view, 2> names{"Enabled", "Disabled"};
};
template <>
struct Record<Networking> {
  static constexpr std::string_view name = "Networking";
  static auto fields() {
    return field_table(required("osc_server_socket", &Networking::osc_server_socket),
                       required("osc_server_state", &Networking::osc_server_state));
  }
};
template <>
struct Record<BackendData> {
  static constexpr std::string_view name = "BackendData";
  static auto fields() { return field_table(required("networking", &BackendData::networking)); }
};

}  // namespace wrenfold::legacy
