// A document's part in a collaboration session, as its actor holds it: none, host or client.
// The network side (app/collab) fills the records; the actor reaches the peers only through
// the sinks they carry, and discarding a record ends the session's tasks (its guards cancel
// them on release).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kelm/version/version_vector.hpp"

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
  std::string host_username;
  std::string socket_address;  // "0.0.0.0:PORT"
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

// What the actor remembers of one replica (a window or a peer) for repairing it.
struct ReplicaSyncRecord {
  std::uint64_t highest_generation = 0;
  bool has_generation = false;
  std::optional<kelm::VersionVector> vv;
  int attempts = 0;
  bool escalated = false;
  std::optional<std::chrono::steady_clock::time_point> last_attempt;
};

struct CrdtSyncMetrics {
  std::uint64_t incremental_updates = 0, incremental_bytes = 0, vv_checks = 0, equal = 0, local_ahead = 0,
                remote_ahead = 0, concurrent = 0, repair_requests = 0, repair_responses = 0, snapshot_fallbacks = 0,
                pending_imports = 0, import_errors = 0, invalid_vvs = 0, refused_own_changes = 0;
  std::map<std::string, std::uint64_t> fallback_reasons;
};

}  // namespace wrenfold::app
