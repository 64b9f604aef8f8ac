// Hosting a session from the document actor: bind, start the accept loop and the version-vector
// task, and take the host role. Discarding the HostState stops all of it.
//
// A safe form of ours: the listener binds the address the person chose in the collaboration
// window (one interface's, or every interface when they choose that), not every interface
// whatever they chose: a host meant for this machine or one network is not open to every
// network the computer is on, where anyone could join and edit the show. The reported address is the bound one ("127.0.0.1:PORT"),
// and "0.0.0.0:PORT" only for every interface. A start that names no address (the command's
// form without one) still listens on every interface. The mDNS advertisement follows the bound
// address the same way: on the chosen interface alone, on every interface only for 0.0.0.0.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>

#include "app/collab/host_session.hpp"
#include "app/collab/mdns_advertiser.hpp"
#include "app/collab/session_support.hpp"
#include "app/logging/log_setup.hpp"
#include "app/net/close_on_exec.hpp"
#include "app/resource_shortage/resource_shortage.hpp"
#include "app/state/crdt_relay.hpp"

namespace wrenfold::app {

using collab::CancelToken;
using collab::PeerBroadcast;
namespace tcp = asio::ip;

asio::awaitable<base::Result<std::string, CollaborationHostingError>> DocumentInstanceActor::handle(
    StartCollaborationServer m) {
  using Error = CollaborationHostingError;
  if (std::holds_alternative<HostState>(s_->collaboration_state)) co_return base::Err(Error{Error::Kind::AlreadyHosting, {}});
  if (!s_->file_path) co_return base::Err(Error{Error::Kind::MissingSavedFile, {}});
  const fs::path path = *s_->file_path;
  auto app = s_->app;
  auto listener = std::make_shared<tcp::tcp::acceptor>(new_strand(app->executor));
  boost::system::error_code ec;
  const tcp::address_v4 chosen = tcp::make_address_v4(m.address, ec);
  const tcp::tcp::endpoint wanted(chosen, 0);
  if (!ec) net::open_close_on_exec(*listener, wanted.protocol(), ec);
  if (!ec) listener->bind(wanted, ec);
  if (!ec) listener->listen(asio::socket_base::max_listen_connections, ec);
  tcp::tcp::endpoint local;
  if (!ec) local = listener->local_endpoint(ec);
  if (ec) co_return base::Err(Error{Error::Kind::TcpListnerError, ec.message()});
  const std::string address = local.address().to_string() + ":" + std::to_string(local.port());
  logging::target(kCollabExtTarget)->info("WebSocket server listening on ws://{}", address);

  // The server works without the advertisement: a peer given the address can still join.
  auto advertised = collab::register_collaboration_service(local.port(), local.address().to_v4());
  std::shared_ptr<void> mdns;
  if (advertised) mdns = std::move(advertised).value();
  else app->error_notice("Failed to start mDNS service, service discovery unavailable: " + advertised.error());

  auto broadcast = std::make_shared<PeerBroadcast>();
  CancelToken token;
  const DocumentNumber number = s_->document_number;
  const std::uint64_t session = ++s_->hosting_sessions;
  asio::co_spawn(listener->get_executor(),
                 collab::collaboration_connection_manager_loop(app, listener, token, broadcast, number, session),
                 rethrow_resource_shortage_token);
  asio::co_spawn(new_strand(app->executor),
                 collab::vv_sync_task(app, number, collab::broadcast_sink(broadcast), token),
                 rethrow_resource_shortage_token);

  HostState host;
  host.session = session;
  host.host_username = std::move(m.username);
  host.socket_address = address;
  host.wfx_file_path = path;
  host.mdns_service = std::move(mdns);
  host.cancel_guard = token.guard();
  host.broadcast = collab::broadcast_sink(broadcast);
  s_->collaboration_state = {};
  s_->collaboration_state = std::move(host);
  show_presence_to_session(*s_);
  emit_collaboration_client_count_change(*s_);
  emit_collaboration_role_change(*s_);
  co_return address;
}

asio::awaitable<base::Result<std::string, std::string>> DocumentInstanceActor::handle(SaveAndStartCollaborationServer m) {
  SaveWfxFile save{std::move(m.show_file), std::move(m.pdf_data), m.path, std::nullopt};
  auto saving = handle(std::move(save));
  auto saved = co_await std::move(saving);
  if (!saved) co_return base::Err(saved.error());
  StartCollaborationServer start{std::move(m.username), std::move(m.address)};
  auto starting = handle(std::move(start));
  auto started = co_await std::move(starting);
  if (!started) co_return base::Err(started.error().text());
  co_return *started;
}

}  // namespace wrenfold::app
