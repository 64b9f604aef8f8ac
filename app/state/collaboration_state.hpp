// A document's part in a collaboration session, as its actor holds it: none, host or client.
// The network side (app/collab) fills the records; the actor reaches the peers only through
// the sinks they carry, and discarding a record ends the session's tasks (its guards cancel
// them on release).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace wrenfold::app {

enum class CollaborationRole { None, Host, Client };
std::string_view collaboration_role_name(CollaborationRole role);  // "none", "host", "client"

// One WebSocket message as the session's send tasks write it.
struct PeerMessage {
  enum class Kind { Text, Binary, Ping, Pong, Close };
  Kind kind = Kind::Binary;
  std::string data;
};
// Puts a message on a session channel; false when nobody receives it.
using PeerSink = std::function<bool(PeerMessage)>;

struct HostState {
  std::uint64_t session = 0;  // this document's hosting sessions are numbered from 1
  std::string host_username;
  std::string socket_address;  // "ADDRESS:PORT", the address bound ("0.0.0.0" for every interface)
  std::filesystem::path wfx_file_path;
  // Keeps the advertisement and the hosting token; released first (see stop order below).
  std::shared_ptr<void> mdns_service;
  std::shared_ptr<void> cancel_guard;
  std::map<std::string, std::shared_ptr<void>> client_handlers;  // client id -> its token's guard
  std::map<std::string, std::string> client_usernames;          // client id -> user name
  PeerSink broadcast;

  HostState() = default;
  HostState(HostState&&) = default;
  HostState& operator=(HostState&&) = default;
  // The advertisement goes first, then the accept loop, then every client, then the channel.
  ~HostState() {
    mdns_service.reset();
    cancel_guard.reset();
    client_handlers.clear();
  }
};

struct ClientState {
  PeerSink outgoing;
  std::shared_ptr<void> cancel_guard;
};

using CollaborationState = std::variant<std::monostate, HostState, ClientState>;

}  // namespace wrenfold::app
