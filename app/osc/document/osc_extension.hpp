// The OSC state and behaviour of one open document: its server's lifecycle, the handling of
// every received packet (routing, the API dispatcher, resource reads and writes, subscriptions,
// UI behaviours), the replies, and the incoming and outgoing logs.
//
//   OscExtension osc(document, sender, launcher, backend.networking);
//   osc.restore_saved_server_state();        // when the document was opened or created
//   osc.handle_packet(packet, source);       // what the server hands over
//   osc.notify_subscriptions();              // after any change of the show or session
//
// A show file opened from disk whose saved server is enabled beyond loopback asks the user
// before it listens (declined: nothing listens, the saved state is kept): an opened file would
// otherwise open a port that takes writes to the show from every network the computer is on.
// A saved server on loopback starts as saved, unasked.
//
// Every member runs on the document's task. Writes are planned in full on JSON values before
// the first document write, so a failing request leaves the document as it was; a write that
// reached the document is always marked unsaved (show) and distributed.
#pragma once

#include <map>
#include <unordered_map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include "app/osc/api/osc_log.hpp"
#include "app/osc/api/osc_reads.hpp"
#include "app/osc/api/osc_resolve.hpp"
#include "app/osc/document/osc_document_host.hpp"
#include "app/osc/document/osc_transport.hpp"

namespace wrenfold::osc {

inline constexpr std::size_t kMaxOscSubscriptions = 256;
inline constexpr std::size_t kOscQueueCapacity = 1024;

struct OscSubscription {
  std::string id;
  std::string get_address;
  std::optional<std::string> item_id;
  boost::json::value last_value;
  OscEndpoint subscriber;
  std::optional<OscEndpoint> destination;
};

// What the dispatcher made of one message.
struct OscOutcome {
  enum class Kind { Handled, NotHandled, Error };
  Kind kind = Kind::Handled;
  std::string error;
  static OscOutcome handled() { return {}; }
  static OscOutcome not_handled() { return {Kind::NotHandled, {}}; }
  static OscOutcome failed(std::string text) { return {Kind::Error, std::move(text)}; }
};

enum class NetworkSettingsChange { Unchanged, InvalidAddress, Changed };

class OscExtension {
 public:
  OscExtension(OscDocumentHost& host, OscSender& sender, OscServerLauncher& launcher, Networking networking);
  ~OscExtension();
  OscExtension(const OscExtension&) = delete;
  OscExtension& operator=(const OscExtension&) = delete;

  // Server lifecycle.
  void start_server();
  // For a document opened from a show file (`from_file`) or created new: starts a saved
  // Enabled server, asking the document first when it would listen beyond loopback.
  void restore_saved_server_state(bool from_file);
  void terminate_server();
  // The document's shutdown: stops the server, keeps the saved state.
  void shutdown();
  // After a change of address or port: stops the server and starts it on the new address once
  // the old one has ended (at once when it had failed or never ran).
  void restart_server();
  OscServerState server_enabled() const { return networking_.osc_server_state; }
  const OscServerStatus& server_status() const { return status_; }
  const Networking& networking() const { return networking_; }
  NetworkSettingsChange set_network_settings(std::string_view address, std::uint16_t port);

  // Intake.
  void handle_packet(const OscPacket& packet, const OscEndpoint& source);
  void handle_incoming(const OscIncoming& incoming);
  // Hands every queued datagram to handle_incoming, in arrival order.
  void drain_queue();
  const std::shared_ptr<OscPacketQueue>& queue() const { return queue_; }
  boost::json::array message_log() const { return incoming_log_.json(); }
  void clear_message_log();

  // Outgoing.
  OscSendOutcome send_message(const OscEndpoint& target, OscMessage message);
  void record_send(const OscMessage& message, const std::optional<std::string>& failure, const OscEndpoint& target);
  boost::json::array send_log() const { return send_log_.json(); }
  void clear_send_log();

  // Subscriptions.
  void notify_subscriptions();
  const std::map<std::string, OscSubscription>& subscriptions() const { return subscriptions_; }

  // The dispatcher alone, without logging (the intake calls it).
  OscOutcome handle_osc_messages(const OscMessage& message, const OscEndpoint& sender);

 private:
  // Reading the document.
  OscResult<ShowFile> read_typed_show();
  OscResult<boost::json::value> read_state_value(CrdtDocKind kind, std::string_view error_prefix);
  SnapshotResult read_snapshot();
  OscUserSources user_sources();
  // The reply text of an earlier get of `address` while the document has not changed since.
  const std::string* cached_read(const std::string& address);
  void remember_read(const std::shared_ptr<const OscReadSnapshot>& snapshot, const std::string& address,
                     const std::string& text);

  // Replies.
  void send_api_response(const OscEndpoint& requester, std::string_view request_address, std::string text);
  void send_api_error(const OscEndpoint& requester, const std::string& text);
  bool send_subscription_response(const OscEndpoint& target, std::string_view address, const std::string& id,
                                  const boost::json::value& v);
  // The same with the value's compact text made already.
  bool send_subscription_text(const OscEndpoint& target, std::string_view address, const std::string& id,
                              std::string text);
  void push_send_log(const OscEndpoint& target, OscMessage message, OscLogStatus status);

  // Dispatcher steps.
  OscOutcome subscribe(const OscMessage& message, const OscResourceRoute& route, const OscEndpoint& sender);
  OscOutcome unsubscribe(const OscMessage& message, const OscEndpoint& sender);
  OscOutcome version(const OscMessage& message, const OscEndpoint& sender);
  OscOutcome timer_control(const OscMessage& message, std::string_view transform, bool index_form);
  OscOutcome mode_or_view(const OscMessage& message, bool mode);
  OscOutcome resource_write(const OscMessage& message, const OscResourceRoute& route);
  OscOutcome delete_selected_cues(const OscMessage& message);

  // Committing planned states: writes what is given, marks unsaved (show), distributes, notifies.
  struct Commit {
    std::optional<boost::json::value> show;
    std::optional<boost::json::value> session;
    bool repair = true;
    bool mark_unsaved = true;
  };
  OscOutcome commit(Commit commit);
  boost::json::value repaired_show(boost::json::value show);

  // Subscriptions.
  void end_subscription(const OscSubscription& subscription);

  // Server.
  void launch_server();
  void release_server();
  void on_server_status(std::uint64_t generation, OscServerStatus status);
  void log(OscLogLevel level, std::string_view target, std::string_view text) { host_.log(level, target, text); }

  OscDocumentHost& host_;
  OscSender& sender_;
  OscServerLauncher& launcher_;
  Networking networking_;
  std::shared_ptr<OscPacketQueue> queue_;
  std::shared_ptr<OscServerHandle> server_;  // the cancellation token while held
  std::uint64_t generation_ = 0;
  bool restart_pending_ = false;
  OscServerStatus status_;
  OscLog incoming_log_{OscLog::Kind::Incoming};
  OscLog send_log_{OscLog::Kind::Outgoing};
  std::map<std::string, OscSubscription> subscriptions_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The last texts read and what they parsed to: a read of an unchanged document parses nothing.
  StateText snapshot_show_text_;
  StateText snapshot_session_text_;
  std::shared_ptr<const OscReadSnapshot> snapshot_;
  // Reply texts of gets, by address, for the snapshot they were read from (show-control systems
  // poll the same addresses between edits).
  static constexpr std::size_t kCachedReadLimit = 64;
  std::shared_ptr<const OscReadSnapshot> cached_reads_snapshot_;
  std::unordered_map<std::string, std::string> cached_reads_;
};

bool is_loopback(const SocketAddressV4& address);

}  // namespace wrenfold::osc
