// Joining a host: the connection, the user-name handshake, the bootstrap, the new client
// document and its three tasks; and the client's read loop.
//
// A read that fails or a connection that ends without a close message ends the client role as
// the host's close does ("Session Disconnected", then EndCollaborationClient), so that the
// document never stays a client of a host it can no longer hear.
// (client_join.hpp says why a join whose document refuses the client role fails.)
#include "app/collab/client_join.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>

#include "app/collab/session_support.hpp"
#include "app/collab/ws_peer.hpp"
#include "app/logging/log_setup.hpp"
#include "app/net/close_on_exec.hpp"
#include "app/resource_shortage/resource_shortage.hpp"
#include "app/state/crdt_relay.hpp"
#include "app/state/global_state_actor.hpp"
#include "common/collab_messages/collab_frame.hpp"
#include "common/collab_messages/ws_text_message.hpp"

namespace wrenfold::app::collab {

namespace {

constexpr auto kJoinTarget = "app_lib::crdt_backend::join_collaboration_server";
constexpr auto kClientHandlerTarget = "app_lib::crdt_backend::collaboration_client_message_handler";
// Covers the TCP connect and the WebSocket upgrade together, as the stream's expiry is set once
// before both.
constexpr auto kConnectLimit = std::chrono::seconds(20);
constexpr auto kAnswerLimit = std::chrono::seconds(60);
constexpr auto kBootstrapLimit = std::chrono::seconds(20);
constexpr std::string_view kTimedOut = "Operation timed out: deadline has elapsed";

std::string connect_error(const std::string& text) { return "Failed to connect to signaling server: " + text; }
std::string bootstrap_error(const std::string& text) { return "Failed to receive collaboration bootstrap: " + text; }
std::string document_error(const std::string& text) { return "Failed to initialize document instance actor: " + text; }

// A slot stays empty until its frame has arrived. The receiver returns the struct without an error
// only when all three are filled, so the join dereferences them without a check.
struct Bootstrap {
  std::optional<std::string> pdf, show, session;
};

// Takes the frames in whatever order they come. A second frame for the same slot replaces the
// first, and a decoded frame of another type fills nothing, so reading goes on.
asio::awaitable<base::Result<Bootstrap, std::string>> receive_collaboration_bootstrap(WsStream& ws) {
  Bootstrap slots;
  // One deadline for the whole bootstrap, with each read getting what is left of it: if two frames
  // have arrived after 12 seconds, the third has 8 seconds, not a fresh 20.
  const auto deadline = std::chrono::steady_clock::now() + kBootstrapLimit;
  while (!(slots.pdf && slots.show && slots.session)) {
    auto read = co_await read_peer_message(ws, deadline - std::chrono::steady_clock::now(), ControlFrames::Surface);
    switch (read.kind) {
      case ReadOutcome::Kind::TimedOut: co_return base::Err(std::string(kTimedOut));
      case ReadOutcome::Kind::Closed: co_return base::Err(bootstrap_error("Host sent an invalid bootstrap message"));
      case ReadOutcome::Kind::Ended: co_return base::Err(bootstrap_error("Host closed the connection"));
      case ReadOutcome::Kind::Failed: co_return base::Err(bootstrap_error(read.error));
      case ReadOutcome::Kind::Message: break;
    }
    // Control frames are surfaced to this loop, so a ping or a pong before the bootstrap is
    // complete ends the join here, just as a text message does.
    if (read.message.kind != PeerMessage::Kind::Binary)
      co_return base::Err(bootstrap_error("Host sent an invalid bootstrap message"));
    auto frame = decode_collaboration_frame(read.message.data);
    if (!frame) co_return base::Err(bootstrap_error("Host sent an unknown bootstrap message"));
    if (auto* pdf = std::get_if<PdfFrame>(&*frame)) slots.pdf = std::move(pdf->pdf);
    else if (auto* update = std::get_if<CrdtUpdateFrame>(&*frame))
      (update->doc_kind == CollabDocKind::Show ? slots.show : slots.session) = std::move(update->update);
  }
  co_return slots;
}

// The user-name handshake; the accepted name.
asio::awaitable<base::Result<std::string, std::string>> settle_username(App& app, WsStream& ws) {
  // Goes round once for each conflict the host reports and ends at an accepted name, an error or a
  // closed dialog. The answer limit starts afresh with each read, so the time the user spends in
  // the dialog does not count against it.
  for (;;) {
    auto read = co_await read_peer_message(ws, kAnswerLimit, ControlFrames::Surface);
    switch (read.kind) {
      case ReadOutcome::Kind::TimedOut: co_return base::Err(std::string(kTimedOut));
      case ReadOutcome::Kind::Closed: co_return base::Err(bootstrap_error("Host sent an invalid username handshake"));
      case ReadOutcome::Kind::Ended: co_return base::Err(bootstrap_error("Host closed the connection"));
      case ReadOutcome::Kind::Failed: co_return base::Err(connect_error(read.error));
      case ReadOutcome::Kind::Message: break;
    }
    if (read.message.kind != PeerMessage::Kind::Text)
      co_return base::Err(bootstrap_error("Host sent an invalid username handshake"));
    auto parsed = decode_ws_text_message(read.message.data);
    if (!parsed) co_return base::Err(bootstrap_error("Could not read username handshake: " + parsed.error()));
    if (auto* accepted = std::get_if<UsernameAcceptedMessage>(&parsed->kind)) co_return accepted->username;
    auto* conflict = std::get_if<UsernameConflictMessage>(&parsed->kind);
    if (!conflict) co_return base::Err(bootstrap_error("Host sent an unexpected username handshake"));
    const std::string mirror = "Connect as Mirror";
    const std::string collaborator = "Connect as Collaborator (" + conflict->suggested_collaborator_username + ")";
    const std::string title = "Username Already In Use";
    const std::string text = conflict->username +
                             " is already part of this session. Connect as a mirror to share their settings and "
                             "selections, or connect as a separate collaborator.";
    // No limit applies to the dialog on this side, but the host waits only 60 seconds for the
    // resolution before it closes the connection. A later choice therefore fails at the write or
    // at the next read.
    const shell::MessageAnswer choice = co_await app.choose(title, text, mirror, collaborator);
    // Closing the dialog chooses neither name.
    if (choice == shell::MessageAnswer::Closed)
      co_return base::Err(bootstrap_error("Joining the collaboration session was cancelled"));
    // The host accepts just the two names of its own conflict message. With "guest" taken and
    // "guest-2" suggested, the Ok button (mirror) sends "guest" again and the other one sends
    // "guest-2"; any third name would make the host close the connection.
    PeerMessage resolution{PeerMessage::Kind::Text,
                           encode_ws_text_message({UsernameResolutionMessage{choice == shell::MessageAnswer::Ok
                                                                                 ? conflict->username
                                                                                 : conflict->suggested_collaborator_username}})};
    // The returned error code is true when the write failed. After a good write the loop reads
    // again, since the name counts as settled only once the host's acceptance arrives.
    if (auto sent = co_await write_peer_message(ws, resolution)) co_return base::Err(connect_error(sent.message()));
  }
}

enum class ClientOutcome { Continue, Closed, Error };

// Handles one message of the running session: a text must be a presence update, whose user names
// go to the document, and anything else is forwarded to the document as a binary frame from the
// host.
asio::awaitable<ClientOutcome> collaboration_client_message_handler(std::shared_ptr<App> app, PeerMessage message,
                                                                    DocumentNumber number) {
  if (message.kind == PeerMessage::Kind::Text) {
    auto parsed = decode_ws_text_message(message.data);
    auto* presence = parsed ? std::get_if<PresenceUpdateMessage>(&parsed->kind) : nullptr;
    // A text that cannot be decoded and a text of another kind both end up here. The read loop
    // only logs this error and reads on, so one bad message does not end the session.
    if (!presence) co_return ClientOutcome::Error;
    auto document = co_await get_document_instance_actor(*app, number);
    if (!document) co_return ClientOutcome::Error;
    SetActiveCollaborationUsernames update{std::move(presence->active_usernames)};
    (void)co_await document->ask(std::move(update));
    co_return ClientOutcome::Continue;
  }
  logging::target(kClientHandlerTarget)->debug("Recieved binary package in window {}\n from host", number);
  // A local of this coroutine, so it lives until the forwarding awaited below has finished, even
  // if the callee keeps a reference to it.
  const std::string origin = "Host";
  auto forwarding = forward_peer_frame(*app, number, origin, message.data);
  co_return co_await std::move(forwarding) ? ClientOutcome::Continue : ClientOutcome::Error;
}

// Runs detached and outlives the join that spawns it, so it takes its shared pointers, token and
// sink by value. Both ways out of the loop reach the final request, which ends the document's
// client role.
asio::awaitable<void> client_read_loop(std::shared_ptr<App> app, DocumentRef document, CancelToken token,
                                       std::shared_ptr<WsStream> ws, PeerSink outgoing, DocumentNumber number) {
  auto log = logging::target(kJoinTarget);
  bound_reads_after_cancel(ws, token);
  // The host's ping is answered through the send task with an empty pong (besides the library's
  // echo, ws_peer.hpp).
  ws->control_callback([outgoing](beast::websocket::frame_type kind, beast::string_view) {
    if (kind == beast::websocket::frame_type::ping) (void)outgoing(PeerMessage{PeerMessage::Kind::Pong, {}});
  });
  for (;;) {
    auto read = co_await read_peer_message(*ws);
    // Checked before the kind of the read: a read that fails because this side cancelled must not
    // tell the user that the server closed the session. A message that arrives after the
    // cancellation is dropped too.
    if (token.cancelled()) {
      log->debug("Cancelling client read loop");
      break;
    }
    if (read.kind != ReadOutcome::Kind::Message) {
      // A broken connection ends the client role like the host's close does.
      app->info_message("Session Disconnected", "Server has closed the collaboration session");
      break;
    }
    auto handling = collaboration_client_message_handler(app, std::move(read.message), number);
    auto outcome = co_await std::move(handling);
    if (outcome == ClientOutcome::Error) log->error("Error in collaboration_client_message_handler");
  }
  (void)co_await document.ask(EndCollaborationClient{});
}

// The steps run in a fixed order, because each needs the one before: connect, upgrade, introduce,
// settle the name, take the bootstrap, create the document, start the tasks, take the client role.
// Until the document exists a failure simply returns, as there is only the connection to let go.
asio::awaitable<base::Result<DocumentNumber, std::string>> join_on_strand(std::shared_ptr<App> app,
                                                                          std::shared_ptr<WsStream> ws,
                                                                          std::string username, std::string address,
                                                                          std::uint16_t port) {
  logging::target(kJoinTarget)->info("Connecting to server: ws://{}:{}", address, port);
  boost::system::error_code parse_error;
  // Accepts a dotted IPv4 address only and looks up no names: "localhost" fails here, before a
  // socket is opened.
  const auto ip = tcp::make_address_v4(address, parse_error);
  if (parse_error) co_return base::Err(connect_error(parse_error.message()));
  auto& stream = beast::get_lowest_layer(*ws);
  boost::system::error_code opened;
  // Opened by hand before the connect, which would otherwise open the socket itself without the
  // close-on-exec mark.
  net::open_close_on_exec(stream.socket(), tcp::tcp::v4(), opened);
  if (opened) co_return base::Err(connect_error(opened.message()));
  // The expiry keeps running across both operations below: a connect that takes 15 seconds leaves
  // 5 for the upgrade.
  stream.expires_after(kConnectLimit);
  auto [connected] = co_await stream.async_connect(tcp::tcp::endpoint(ip, port), as_tuple(use_awaitable));
  // Kept apart from other failures because a timeout has its own text, without the "Failed to
  // connect" prefix.
  if (connected == beast::error::timeout) co_return base::Err(std::string(kTimedOut));
  if (connected) co_return base::Err(connect_error(connected.message()));
  const std::string host = address + ":" + std::to_string(port);
  auto [upgraded] = co_await ws->async_handshake(host, "/", as_tuple(use_awaitable));
  if (upgraded == beast::error::timeout) co_return base::Err(std::string(kTimedOut));
  if (upgraded) co_return base::Err(connect_error(upgraded.message()));
  // The expiry set before the connect would otherwise still be running and would break off the
  // session's later reads and writes.
  stream.expires_never();
  // Set before the first read, so that it already applies to the bootstrap frame that carries the
  // PDF.
  ws->read_message_max(kClientReadLimit);
  logging::target(kJoinTarget)->info("Connected to the server!");

  // The host compares this version with its own and closes the connection when they differ, so a
  // mismatch shows up as a failed user-name handshake.
  PeerMessage introduction{PeerMessage::Kind::Text, encode_ws_text_message({IntroductionMessage{
                                                        default_client_name(), app->config.app_version, username}})};
  if (auto sent = co_await write_peer_message(*ws, introduction)) co_return base::Err(connect_error(sent.message()));
  auto settled = co_await settle_username(*app, *ws);
  if (!settled) co_return base::Err(settled.error());
  // May differ from the requested name when the user chose to join as a separate collaborator; the
  // document is created under this one.
  const std::string accepted = *settled;
  auto bootstrap = co_await receive_collaboration_bootstrap(*ws);
  if (!bootstrap) co_return base::Err(bootstrap.error());

  auto global = app->global();
  if (!global) co_return base::Err(document_error(actor::ActorSendError::not_running().text));
  InitializeCollaborationDocumentActor init{std::move(*bootstrap->pdf), std::move(*bootstrap->show),
                                            std::move(*bootstrap->session), accepted};
  auto created = co_await global->ask(std::move(init));
  // Two layers can fail: the outer result when the actor gave no answer, the inner one when it
  // answered with an error. Only after both checks may the number be taken out with two
  // dereferences.
  if (!created) co_return base::Err(document_error(created.error().text));
  if (!*created) co_return base::Err(document_error(created->error()));
  const DocumentNumber number = **created;

  auto outgoing = make_peer_queue(ws->get_executor());
  auto document = co_await get_document_instance_actor(*app, number);
  if (!document) co_return base::Err(document_error(document.error()));
  CancelToken token;
  asio::co_spawn(new_strand(app->executor), vv_sync_task(app, number, queue_sink(outgoing), token),
                 rethrow_resource_shortage_token);
  // The send task and the read loop both use the WebSocket stream, which is not thread-safe, so
  // they run on its strand. The version-vector task above gets only a queue sink and can have a
  // strand of its own.
  asio::co_spawn(ws->get_executor(),
                 run_send_task(ws, token, outgoing,
                               {"app_lib::crdt_backend::spawn_client_send_task",
                                "Cancelling client send loop and sending close message"}),
                 rethrow_resource_shortage_token);
  asio::co_spawn(ws->get_executor(), client_read_loop(app, *document, token, ws, queue_sink(outgoing), number),
                 rethrow_resource_shortage_token);
  // The message carries the only guard, and the join keeps none. Whoever holds it decides how long
  // the session lasts: its release cancels the token that all three tasks share.
  BecomeCollaborationClient become{queue_sink(outgoing), token.guard()};
  auto became = co_await document->ask(std::move(become));
  if (!became) {
    // The guard came back with the refused message: the tasks are ending; so does the document.
    token.cancel();
    (void)global->tell(FinalizeCloseDocumentInstance{number});
    co_return base::Err(document_error(became.error().text));
  }
  // Queues one version-vector frame per document, as the host does after its bootstrap. They go
  // through the queue because the send task is already running, and a WebSocket stream allows one
  // write at a time.
  for (CrdtDocKind kind : {CrdtDocKind::Show, CrdtDocKind::Session}) {
    auto doc = co_await document->ask(GetCrdtDocument{kind});
    // A failed request or an empty document pointer skips that frame only; the join still
    // succeeds.
    if (!doc || !*doc) continue;
    (void)queue_sink(outgoing)({PeerMessage::Kind::Binary, encode_vv_frame(collab_doc_kind(kind), encoded_state_vv(**doc))});
  }
  co_return number;
}

}  // namespace

asio::awaitable<base::Result<DocumentNumber, std::string>> join_collaboration_server(std::shared_ptr<App> app,
                                                                                     std::string username,
                                                                                     std::string address,
                                                                                     std::uint16_t port) {
  // Every operation of the connection runs on its strand; the outcome travels back in a holder
  // the runtime can default-construct.
  struct Outcome {
    base::Result<DocumentNumber, std::string> result = base::Err(std::string());
  };
  // The stream is built on a new strand, and the whole join is then spawned on that same executor.
  auto ws = std::make_shared<WsStream>(new_strand(app->executor));
  // Captures nothing: parameters are moved into the coroutine's frame, whereas captures would stay
  // in the lambda object, which the coroutine does not keep alive.
  auto run = [](std::shared_ptr<App> app, std::shared_ptr<WsStream> ws, std::string username, std::string address,
                std::uint16_t port) -> asio::awaitable<Outcome> {
    auto joining = join_on_strand(std::move(app), std::move(ws), std::move(username), std::move(address), port);
    auto result = co_await std::move(joining);
    Outcome outcome;
    outcome.result = std::move(result);
    co_return outcome;
  };
  auto strand = ws->get_executor();
  auto task = run(app, ws, std::move(username), std::move(address), port);
  // Runs the join on the connection's strand while the caller's coroutine waits, then resumes the
  // caller on its own executor with the outcome.
  auto spawned = asio::co_spawn(strand, std::move(task), use_awaitable);
  Outcome outcome = co_await std::move(spawned);
  co_return std::move(outcome.result);
}

}  // namespace wrenfold::app::collab
