// The accept loop of a hosting document and the receive loop of each client it hands off.
//
// A connection belongs to the hosting session whose listener accepted it. When that session
// stops, a connection still in its handshake is closed at once, and a client is registered only
// under its own session's number: a handshake finished after hosting stopped and started again
// would otherwise join the new session as its own "Client-1" and take the real first client's
// place (closing it), and its removal would then take the real client's entry too.
//
// A receive loop that ends on its client's cancellation puts no close message into the host
// broadcast channel. Every client's send task reads that channel, so the close of one client (a
// late client whose registration the document refused, say) would have closed every other
// client's connection too; each send task already sends its own client a close frame when that
// client's token is cancelled, at a stop as well.
#include <mutex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include "app/collab/host_session.hpp"
#include "app/collab/session_support.hpp"
#include "app/collab/ws_peer.hpp"
#include "app/logging/log_setup.hpp"
#include "app/net/close_on_exec.hpp"
#include "app/resource_shortage/resource_shortage.hpp"
#include "app/state/crdt_relay.hpp"
#include "app/state/global_state_actor.hpp"
#include "app/files/wfx_file/wfx_file.hpp"
#include "common/collab_messages/collab_frame.hpp"
#include "common/collab_messages/ws_text_message.hpp"

namespace wrenfold::app::collab {

namespace {

constexpr auto kManagerTarget = "app_lib::crdt_backend::collaboration_connection_manager_loop";
constexpr auto kReceiveTarget = "app_lib::crdt_backend::server_recieve_loop";
constexpr auto kHandlerTarget = "app_lib::crdt_backend::collaboration_server_message_handler";
constexpr auto kIntroductionLimit = std::chrono::seconds(20);
constexpr auto kResolutionLimit = std::chrono::seconds(60);
constexpr auto kAcceptBackOff = std::chrono::milliseconds(200);

enum class HandlerOutcome { Stop, Continue, Failed };

PeerMessage text_message(const WsTextMessage& message) { return {PeerMessage::Kind::Text, encode_ws_text_message(message)}; }
PeerMessage binary_message(std::string bytes) { return {PeerMessage::Kind::Binary, std::move(bytes)}; }

// The show file is read off the runtime's threads, one read at a time.
asio::awaitable<base::Result<DecodedWfxFile, ShowFileReadError>> read_show_file_blocking(fs::path path) {
  static asio::thread_pool pool(1);
  using Outcome = base::Result<DecodedWfxFile, ShowFileReadError>;
  auto start = [path = std::move(path)](std::function<void(Outcome)> done) {
    asio::post(pool, [path, done = std::move(done)] { done(read_wfx_file(path.string())); });
  };
  co_return co_await await_callback<Outcome>(std::move(start));
}

// A text message of the handshake, or none when the connection must close (a ping or pong in
// its place included).
asio::awaitable<std::optional<WsTextMessage>> read_handshake_text(WsStream& ws, std::chrono::seconds limit) {
  auto read = co_await read_peer_message(ws, limit, ControlFrames::Surface);
  if (read.kind != ReadOutcome::Kind::Message || read.message.kind != PeerMessage::Kind::Text) co_return std::nullopt;
  auto parsed = decode_ws_text_message(read.message.data);
  if (!parsed) co_return std::nullopt;
  co_return std::move(parsed).value();
}

std::set<std::string> show_usernames(const CrdtDocument* show) {
  std::set<std::string> names;
  if (!show) return names;
  auto value = show->to_json();
  if (!value) return names;
  auto parsed = deserialize_show_file_from_value(*value);
  if (!parsed) return names;
  for (const auto& entry : parsed->userSettingsByUsername) names.insert(entry.first);
  return names;
}

asio::awaitable<HandlerOutcome> collaboration_server_message_handler(std::shared_ptr<App> app, PeerMessage message,
                                                                     std::string client_id, DocumentNumber number) {
  auto log = logging::target(kHandlerTarget);
  if (message.kind == PeerMessage::Kind::Text) {
    auto parsed = decode_ws_text_message(message.data);
    if (!parsed) {
      log->warn("Failed to connect to client: Could not identify client");
      co_return HandlerOutcome::Stop;
    }
    const auto* intro = std::get_if<IntroductionMessage>(&parsed->kind);
    if (!intro) co_return HandlerOutcome::Failed;
    if (intro->client_version != app->config.app_version) {
      log->warn("Failed to connect to client: Client version mismatch");
      co_return HandlerOutcome::Stop;
    }
    emit_to_document(*app, number, FrontendEvent::SuccessMessage,
                     boost::json::value("New client " + intro->client_name + " has joined server"));
    co_return HandlerOutcome::Continue;
  }
  log->debug("Recieved binary package in window {} from {}", number, client_id);
  auto forwarding = forward_peer_frame(*app, number, client_id, message.data);
  co_return co_await std::move(forwarding) ? HandlerOutcome::Continue : HandlerOutcome::Failed;
}

asio::awaitable<void> server_recieve_loop(std::shared_ptr<App> app, std::shared_ptr<WsStream> ws, std::string client_id,
                                          CancelToken token, DocumentNumber number, std::uint64_t session,
                                          std::weak_ptr<PeerBroadcast> broadcast) {
  auto log = logging::target(kReceiveTarget);
  bound_reads_after_cancel(ws, token);
  // A client's ping is answered on the broadcast channel, so every connected client hears the
  // pong (the library answers the pinger itself as well).
  ws->control_callback([broadcast](beast::websocket::frame_type kind, beast::string_view) {
    if (kind != beast::websocket::frame_type::ping) return;
    if (auto channel = broadcast.lock()) (void)channel->send(PeerMessage{PeerMessage::Kind::Pong, {}});
  });
  for (;;) {
    auto read = co_await read_peer_message(*ws);
    if (read.kind != ReadOutcome::Kind::Message) {
      if (token.cancelled()) log->debug("Cancelling server recieve loop");
      else if (read.kind == ReadOutcome::Kind::Ended) log->info("Collaboration client disconnected");
      else if (read.kind != ReadOutcome::Kind::Closed)
        log->warn("Collaboration client connection failed: {}", read.error.empty() ? "timed out" : read.error);
      break;
    }
    auto handling = collaboration_server_message_handler(app, std::move(read.message), client_id, number);
    auto outcome = co_await std::move(handling);
    if (outcome == HandlerOutcome::Stop) break;
    if (outcome == HandlerOutcome::Failed) log->error("Error in collaboration_server_message_handler");
  }
  auto document = co_await get_document_instance_actor(*app, number);
  if (document) {
    RemoveClientHandlerFromServerHost removal{client_id, session};
    (void)co_await document->ask(std::move(removal));
  }
}

// The connection that the accept loop is handling, from its accept to its hand-off: a
// connection half-way through its handshake belongs to the session that accepted it, and is
// closed when that session stops rather than carried on into the next one. The loop handles one
// connection at a time, so one slot serves the whole session.
class HalfOpenConnection {
 public:
  // Set and cleared on the connection's own executor, where the closing runs too.
  void hold(const std::shared_ptr<WsStream>& ws) { set(ws); }
  void release() { set({}); }

  // From any thread, at the session's stop.
  void close(const std::shared_ptr<HalfOpenConnection>& self) {
    std::shared_ptr<WsStream> ws;
    {
      std::lock_guard lock(mutex_);
      ws = ws_.lock();
    }
    if (!ws) return;
    asio::post(ws->get_executor(), [self, ws] {
      if (self->holds(ws)) beast::get_lowest_layer(*ws).close();
    });
  }

 private:
  void set(std::weak_ptr<WsStream> ws) {
    std::lock_guard lock(mutex_);
    ws_ = std::move(ws);
  }
  bool holds(const std::shared_ptr<WsStream>& ws) {
    std::lock_guard lock(mutex_);
    return ws_.lock() == ws;
  }

  std::mutex mutex_;
  std::weak_ptr<WsStream> ws_;
};

// One connection from its upgrade to its hand-off.
asio::awaitable<void> handle_connection(std::shared_ptr<App> app, std::shared_ptr<WsStream> ws,
                                        std::shared_ptr<PeerBroadcast> broadcast, DocumentNumber number,
                                        std::uint64_t hosting_session, CancelToken hosting,
                                        HalfOpenConnection& half_open, int& counter) {
  auto log = logging::target(kManagerTarget);
  half_open.hold(ws);
  auto close = [ws]() -> asio::awaitable<void> { co_await close_connection(*ws); };
  beast::get_lowest_layer(*ws).expires_after(kIntroductionLimit);
  auto [upgrade] = co_await ws->async_accept(as_tuple(use_awaitable));
  if (upgrade) {
    log->debug("Failed to accept WebSocket connection: {}", upgrade.message());
    co_return;
  }
  beast::get_lowest_layer(*ws).expires_never();
  ws->read_message_max(kHostReadLimit);

  auto first = co_await read_handshake_text(*ws, kIntroductionLimit);
  const auto* intro = first ? std::get_if<IntroductionMessage>(&first->kind) : nullptr;
  if (!intro || intro->client_version != app->config.app_version) co_return co_await close();
  const IntroductionMessage introduction = *intro;
  auto document = co_await get_document_instance_actor(*app, number);
  if (!document) co_return co_await close();

  auto show = co_await get_window_crdt_state(*app, number, CrdtDocKind::Show);
  std::set<std::string> taken = show_usernames(show.get());
  auto active_reply = co_await document->ask(GetActiveCollaborationUsernames{});
  std::set<std::string> active;
  if (active_reply) active.insert(active_reply->begin(), active_reply->end());
  taken.insert(active.begin(), active.end());

  std::string final_name = introduction.username;
  if (active.contains(final_name)) {
    const std::string suggestion = suggest_collaborator_username(final_name, taken);
    PeerMessage conflict = text_message({UsernameConflictMessage{final_name, suggestion}});
    if (co_await write_peer_message(*ws, conflict)) co_return;
    auto answer = co_await read_handshake_text(*ws, kResolutionLimit);
    const auto* resolution = answer ? std::get_if<UsernameResolutionMessage>(&answer->kind) : nullptr;
    if (!resolution || (resolution->username != final_name && resolution->username != suggestion))
      co_return co_await close();
    final_name = resolution->username;
  }
  PeerMessage accepted = text_message({UsernameAcceptedMessage{final_name}});
  if (co_await write_peer_message(*ws, accepted)) co_return;

  auto path = co_await document->ask(GetCollaborationWfxFilePath{});
  if (!path || !*path) co_return co_await close();
  auto reading = read_show_file_blocking(**path);
  auto read = co_await std::move(reading);
  if (!read) {
    const std::string error = read.error().display();
    log->warn("Failed to read collaboration PDF: {}", error);
    emit_to_document(*app, number, FrontendEvent::FailureMessage, boost::json::value("Could not send the PDF to a collaborator: " + error));
    co_return co_await close();
  }
  auto session = co_await get_window_crdt_state(*app, number, CrdtDocKind::Session);
  if (!show || !session) co_return co_await close();
  auto show_snapshot = show->export_snapshot();
  auto session_snapshot = session->export_snapshot();
  if (!show_snapshot || !session_snapshot) co_return co_await close();
  std::vector<PeerMessage> bootstrap;
  bootstrap.push_back(binary_message(encode_pdf_frame(read->pdf)));
  bootstrap.push_back(binary_message(encode_collaboration_frame(
      CollabDocKind::Show, encoded_state_vv(*show), std::string(show_snapshot->begin(), show_snapshot->end()))));
  bootstrap.push_back(binary_message(encode_collaboration_frame(
      CollabDocKind::Session, encoded_state_vv(*session), std::string(session_snapshot->begin(), session_snapshot->end()))));
  for (const auto& frame : bootstrap)
    if (co_await write_peer_message(*ws, frame)) co_return;
  bootstrap.clear();
  for (CrdtDocKind kind : {CrdtDocKind::Show, CrdtDocKind::Session}) {
    auto doc = co_await get_window_crdt_state(*app, number, kind);
    if (!doc) co_return;
    PeerMessage vv = binary_message(encode_vv_frame(collab_doc_kind(kind), encoded_state_vv(*doc)));
    if (co_await write_peer_message(*ws, vv)) co_return;
  }
  if (hosting.cancelled()) co_return;  // its connection is closed
  // The host's windows see each client that joins, with the name it joined under.
  emit_to_document(*app, number, FrontendEvent::SuccessMessage,
                   boost::json::value("New client " + introduction.client_name + " has joined server"));

  half_open.release();  // from here on the client's own token ends its connection
  auto queue = broadcast->subscribe(ws->get_executor());
  CancelToken client_token;
  asio::co_spawn(ws->get_executor(),
                 run_send_task(ws, client_token, queue,
                               {"app_lib::crdt_backend::spawn_server_send_task",
                                "Cancelling server send loop and sending close message"}),
                 rethrow_resource_shortage_token);
  const std::string client_id = "Client-" + std::to_string(++counter);
  auto again = co_await get_document_instance_actor(*app, number);
  // Without the document actor the client runs unregistered: its tasks end with its connection.
  if (again) {
    AddClientHandlerToServerHost registration{client_id, final_name, client_token.guard(), hosting_session};
    (void)co_await again->ask(std::move(registration));  // a refusal releases the guard
  }
  asio::co_spawn(ws->get_executor(),
                 server_recieve_loop(app, ws, client_id, client_token, number, hosting_session, broadcast),
                 rethrow_resource_shortage_token);
}

}  // namespace

asio::awaitable<void> collaboration_connection_manager_loop(std::shared_ptr<App> app,
                                                            std::shared_ptr<tcp::tcp::acceptor> listener,
                                                            CancelToken token, std::shared_ptr<PeerBroadcast> broadcast,
                                                            DocumentNumber number, std::uint64_t session) {
  auto log = logging::target(kManagerTarget);
  token.on_cancel([listener] {
    asio::post(listener->get_executor(), [listener] {
      boost::system::error_code ignored;
      listener->close(ignored);
    });
  });
  auto half_open = std::make_shared<HalfOpenConnection>();
  token.on_cancel([half_open] { half_open->close(half_open); });
  int counter = 0;
  asio::steady_timer back_off(listener->get_executor());
  for (;;) {
    auto [ec, socket] = co_await listener->async_accept(new_strand(app->executor), as_tuple(use_awaitable));
    if (token.cancelled()) {
      log->debug("Cancelling connection server loop");
      boost::system::error_code ignored;
      listener->close(ignored);
      co_return;
    }
    if (ec) {
      log->warn("Failed to accept a collaboration connection: {}", ec.message());
      back_off.expires_after(kAcceptBackOff);
      (void)co_await back_off.async_wait(as_tuple(use_awaitable));
      continue;
    }
    // Accepted sockets inherit nothing of the listener's close-on-exec mark.
    net::mark_close_on_exec(socket.native_handle());
    auto ws = std::make_shared<WsStream>(std::move(socket));
    auto handling = handle_connection(app, ws, broadcast, number, session, token, *half_open, counter);
    auto spawned = asio::co_spawn(ws->get_executor(), std::move(handling), use_awaitable);
    co_await std::move(spawned);
  }
}

}  // namespace wrenfold::app::collab
