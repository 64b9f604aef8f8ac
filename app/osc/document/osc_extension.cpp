// The extension's reading of the document, its replies and its server's lifecycle.
//
// A show opened from a file with its server enabled on an address beyond loopback asks the user
// before it listens: the show may come from someone else, and a server on the network lets any
// host there change and delete the cues, unasked. On loopback, and for a show made here, the
// saved server starts as it was saved.
#include "app/osc/document/osc_extension.hpp"

#include "app/osc/api/osc_resolve.hpp"
#include "common/json/json_writer.hpp"
#include "common/json/text_reader.hpp"
#include "common/session/session_doc.hpp"
#include "common/frontend_events/frontend_event.hpp"

namespace wrenfold::osc {

namespace {
constexpr std::string_view kMessagesTarget = "handle_osc_messages";
constexpr std::string_view kServerTarget = "osc_server";
}  // namespace

bool is_loopback(const SocketAddressV4& address) { return address.octets[0] == 127; }

OscExtension::OscExtension(OscDocumentHost& host, OscSender& sender, OscServerLauncher& launcher, Networking networking)
    : host_(host),
      sender_(sender),
      launcher_(launcher),
      networking_(networking),
      queue_(std::make_shared<OscPacketQueue>(kOscQueueCapacity)) {}

OscExtension::~OscExtension() {
  *alive_ = false;
  release_server();
}

// ---- reading the document ----

OscResult<ShowFile> OscExtension::read_typed_show() {
  auto text = host_.state_json(CrdtDocKind::Show);
  if (!text) return text.failure();
  return parse_show_state_json_in_cue_order(**text);
}

OscResult<boost::json::value> OscExtension::read_state_value(CrdtDocKind kind, std::string_view error_prefix) {
  auto text = host_.state_json(kind);
  if (!text) return osc_fail(std::string(error_prefix) + text.error());
  auto value = json::parse_json_text(**text);
  if (!value) return osc_fail(std::string(error_prefix) + value.error().text());
  return std::move(*value);
}

OscUserSources OscExtension::user_sources() { return {host_.collaboration_username(), host_.settings_username()}; }

SnapshotResult OscExtension::read_snapshot() {
  auto show_text = host_.state_json(CrdtDocKind::Show);
  if (!show_text) return osc_fail("Could not read show state: " + show_text.error());
  auto session_text = host_.state_json(CrdtDocKind::Session);
  if (!session_text) return osc_fail("Could not read session state: " + session_text.error());
  const auto users = user_sources();
  auto same = [](const StateText& a, const StateText& b) { return a == b || (a && b && *a == *b); };
  if (snapshot_ && same(*show_text, snapshot_show_text_) && same(*session_text, snapshot_session_text_) &&
      snapshot_->username == active_osc_username(users, snapshot_->show) &&
      snapshot_->view_mode == current_user_view_mode(users, snapshot_->show))
    return snapshot_;
  auto snapshot = std::make_shared<OscReadSnapshot>();
  auto show = parse_show_state_json_in_cue_order(**show_text);
  if (!show) return osc_fail("Could not read show state: " + show.error());
  snapshot->show = std::move(*show);
  auto session = read_session_doc_root(**session_text);
  if (!session) return osc_fail("Could not read session state: " + session.error());
  snapshot->session = std::move(*session);
  snapshot->username = active_osc_username(users, snapshot->show);
  snapshot->view_mode = current_user_view_mode(users, snapshot->show);
  snapshot_show_text_ = std::move(*show_text);
  snapshot_session_text_ = std::move(*session_text);
  snapshot_ = std::move(snapshot);
  return snapshot_;
}

const std::string* OscExtension::cached_read(const std::string& address) {
  if (cached_reads_.empty()) return nullptr;
  auto snapshot = read_snapshot();
  if (!snapshot || *snapshot != cached_reads_snapshot_) return nullptr;
  auto found = cached_reads_.find(address);
  return found == cached_reads_.end() ? nullptr : &found->second;
}

void OscExtension::remember_read(const std::shared_ptr<const OscReadSnapshot>& snapshot, const std::string& address,
                                 const std::string& text) {
  if (!snapshot) return;
  if (snapshot != cached_reads_snapshot_) {
    cached_reads_.clear();
    cached_reads_snapshot_ = snapshot;
  }
  if (cached_reads_.size() < kCachedReadLimit) cached_reads_.emplace(address, text);
}

// ---- replies and the outgoing log ----

void OscExtension::push_send_log(const OscEndpoint& target, OscMessage message, OscLogStatus status) {
  send_log_.push({std::move(message), std::move(status), target, host_.now(), std::nullopt});
  host_.emit_log_to_document_windows("osc_send_log_message", send_log_.entries());
}

OscSendOutcome OscExtension::send_message(const OscEndpoint& target, OscMessage message) {
  auto outcome = sender_.send(message, target);
  push_send_log(target, std::move(message), outcome ? OscLogStatus::success() : OscLogStatus::failed(outcome.error().text));
  return outcome;
}

void OscExtension::record_send(const OscMessage& message, const std::optional<std::string>& failure,
                               const OscEndpoint& target) {
  push_send_log(target, message, failure ? OscLogStatus::failed(*failure) : OscLogStatus::success());
}

void OscExtension::clear_send_log() {
  send_log_.clear();
  host_.emit_log_to_document_windows("osc_send_log_message", {});
}

void OscExtension::send_api_response(const OscEndpoint& requester, std::string_view request_address, std::string text) {
  // Built without an initializer list, which would copy the (possibly long) text.
  OscMessage reply{osc_reply_address(request_address), {}};
  reply.args.push_back(OscArg{std::move(text)});
  auto outcome = send_message(requester, std::move(reply));
  if (outcome) return;
  // No channel is left to tell the requester (a reply too large for one datagram included).
  log(OscLogLevel::Error, kMessagesTarget, "Failed to send OSC API response: " + outcome.error().text);
}

void OscExtension::send_api_error(const OscEndpoint& requester, const std::string& text) {
  auto outcome = send_message(requester, OscMessage{std::string(kOscErrorAddress), {OscArg{text}}});
  if (!outcome) log(OscLogLevel::Error, kMessagesTarget, "Failed to send OSC API error response: " + outcome.error().text);
}

bool OscExtension::send_subscription_response(const OscEndpoint& target, std::string_view address,
                                              const std::string& id, const boost::json::value& v) {
  return send_subscription_text(target, address, id, json::to_compact_text(v));
}

bool OscExtension::send_subscription_text(const OscEndpoint& target, std::string_view address, const std::string& id,
                                          std::string text) {
  OscMessage m{osc_reply_address(address), {OscArg{id}}};
  m.args.push_back(OscArg{std::move(text)});
  auto outcome = send_message(target, std::move(m));
  if (!outcome) log(OscLogLevel::Error, kMessagesTarget, "Failed to send OSC subscription response: " + outcome.error().text);
  return outcome.ok();
}

// ---- server lifecycle ----

void OscExtension::launch_server() {
  const std::uint64_t generation = ++generation_;
  // The server reports from its own thread, also after the document closed and this extension
  // is gone (its last Offline comes after the shutdown): the reports hold only the document's
  // poster and a weak flag, and what reaches `this` runs on the document's task, and only while
  // the flag says the extension lives.
  auto post = [poster = host_.document_poster(), alive = std::weak_ptr<bool>(alive_)](std::function<void()> fn) {
    poster([alive, fn = std::move(fn)] {
      if (auto a = alive.lock(); a && *a) fn();
    });
  };
  OscServerEvents events;
  events.status = [this, post, generation](OscServerStatus status) {
    post([this, generation, status = std::move(status)] { on_server_status(generation, status); });
  };
  events.packets_ready = [this, post] { post([this] { drain_queue(); }); };
  events.log = [this, post](OscLogLevel level, std::string text) {
    post([this, level, text = std::move(text)] { log(level, kServerTarget, text); });
  };
  server_ = launcher_.launch(networking_.osc_server_socket, queue_, std::move(events));
}

void OscExtension::release_server() {
  if (server_) std::exchange(server_, nullptr)->cancel();
}

void OscExtension::start_server() {
  // A started server counts until it is terminated, also when its bind failed and its task has
  // ended: the failure stays on show, and terminating (switching the server off) lets go of it.
  if (server_) return;
  if (networking_.osc_server_state == OscServerState::Disabled) {
    networking_.osc_server_state = OscServerState::Enabled;
    host_.mark_unsaved();
  }
  launch_server();
}

void OscExtension::restore_saved_server_state(bool from_file) {
  if (networking_.osc_server_state != OscServerState::Enabled) return;
  const auto& address = networking_.osc_server_socket;
  if (from_file && !is_loopback(address) && !host_.confirm_listen_on(address)) {
    log(OscLogLevel::Warning, kServerTarget,
        "Not listening on " + socket_address_text(address) + ": the user declined to start the OSC server");
    return;
  }
  start_server();
}

void OscExtension::terminate_server() {
  restart_pending_ = false;
  release_server();
  networking_.osc_server_state = OscServerState::Disabled;
  host_.mark_unsaved();
}

void OscExtension::shutdown() {
  restart_pending_ = false;
  release_server();
}

void OscExtension::restart_server() {
  const bool running = server_ && status_.kind == OscServerStatus::Kind::Online;
  terminate_server();
  if (running) {
    restart_pending_ = true;  // started when the old server reports Offline
  } else {
    start_server();
  }
}

void OscExtension::on_server_status(std::uint64_t generation, OscServerStatus status) {
  if (generation != generation_) return;  // a report of a server that is no longer the current one
  status_ = status;
  switch (status.kind) {
    case OscServerStatus::Kind::Online: host_.emit_to_document_windows(frontend_event_name(FrontendEvent::ServerStatusUpdate), true); break;
    case OscServerStatus::Kind::Offline:
      host_.emit_to_document_windows(frontend_event_name(FrontendEvent::ServerStatusUpdate), false);
      if (std::exchange(restart_pending_, false)) start_server();
      break;
    case OscServerStatus::Kind::Failed:
      host_.emit_to_document_windows(frontend_event_name(FrontendEvent::FailureMessage), boost::json::value("Failed to bind OSC server: " + status.error));
      if (std::exchange(restart_pending_, false)) start_server();
      break;
  }
}

NetworkSettingsChange OscExtension::set_network_settings(std::string_view address, std::uint16_t port) {
  auto& socket = networking_.osc_server_socket;
  std::string stored = socket_address_text(socket);
  stored = stored.substr(0, stored.rfind(':'));
  if (address == stored && port == socket.port) return NetworkSettingsChange::Unchanged;
  auto parsed = parse_socket_address_v4(std::string(address) + ":" + std::to_string(port));
  if (!parsed) {
    log(OscLogLevel::Warning, kServerTarget, "Invalid OSC server address " + std::string(address) + ": " + parsed.error());
    return NetworkSettingsChange::InvalidAddress;
  }
  socket = *parsed;
  host_.mark_unsaved();
  return NetworkSettingsChange::Changed;
}

}  // namespace wrenfold::osc
