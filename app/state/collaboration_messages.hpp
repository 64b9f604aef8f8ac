// The document actor's collaboration messages: the role and presence queries of the commands,
// the host's and client's state changes, and CRDT updates and version vectors from peers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/state/collaboration_state.hpp"
#include "app/state/crdt_documents.hpp"
#include "app/window_sync/sync_records.hpp"
#include "base/result.hpp"
#include "common/events/crdt_update_event.hpp"
#include "common/show/show_file.hpp"

namespace wrenfold::app {

// The listener's address when hosting on every IPv4 interface.
inline constexpr const char* kEveryInterface = "0.0.0.0";

struct CollaborationHostingError {
  enum class Kind { TcpListnerError, AlreadyHosting, MissingSavedFile };
  Kind kind;
  std::string system_error;  // TcpListnerError only
  std::string text() const;
};

struct GetCollaborationRole { using Reply = CollaborationRole; };
struct GetCollaborationClientCount { using Reply = std::uint64_t; };
struct GetCollaborationWfxFilePath { using Reply = std::optional<std::filesystem::path>; };
struct GetCollaborationServerSocketAddress { using Reply = std::optional<std::string>; };
struct GetActiveCollaborationUsernames { using Reply = std::vector<std::string>; };
struct SetActiveCollaborationUsernames { std::vector<std::string> usernames; using Reply = void; };
struct GetEffectiveCollaborationUsername { using Reply = std::optional<std::string>; };
// `guard` cancels the client's tasks when released. `session` is the number of the hosting
// session whose accept loop handed the client off (HostState::session): a client belongs to that
// session alone, so one handed off by a stopped session is refused by the next.
struct AddClientHandlerToServerHost {
  std::string client_id;
  std::string username;
  std::shared_ptr<void> guard;
  std::uint64_t session = 0;
  using Reply = void;
};
struct RemoveClientHandlerFromServerHost {
  std::string client_id;
  std::uint64_t session = 0;
  using Reply = void;
};
// `address` is the IPv4 address the listener binds, as text: one interface's, or "0.0.0.0" for
// every interface. The reply is the address it listens on, "ADDRESS:PORT".
struct StartCollaborationServer {
  std::string username;
  std::string address = kEveryInterface;
  using Reply = base::Result<std::string, CollaborationHostingError>;
};
struct SaveAndStartCollaborationServer {
  ShowFile show_file;
  std::string pdf_data;
  std::filesystem::path path;
  std::string username;
  std::string address = kEveryInterface;
  using Reply = base::Result<std::string, std::string>;
};
struct StopCollaborationServer { using Reply = void; };
struct BecomeCollaborationClient {
  PeerSink outgoing;
  std::shared_ptr<void> guard;
  using Reply = void;
};
struct EndCollaborationClient { using Reply = void; };
struct ProcessExternalCrdtUpdate {
  std::string origin;
  std::string vv;
  std::string update;
  CrdtDocKind doc_kind;
  using Reply = void;
};
struct ProcessExternalCrdtVv {
  std::string origin;
  std::string vv;
  CrdtDocKind doc_kind;
  using Reply = void;
};
struct GetCrdtSyncMetrics { using Reply = window_sync::CrdtSyncMetrics; };

}  // namespace wrenfold::app
