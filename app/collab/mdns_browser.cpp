/*
 * Finds hosts by multicast DNS: find_mdns_servers opens a listening socket, sends one query from a
 * separate short-lived socket, then hands the listener to browse. That loop alternates between
 * sending queries and waiting for datagrams, and passes the servers it extracts from a response to
 * report, which emits them to the windows. Failures end the search quietly: the coroutine returns
 * no result, so a caller sees only the events.
 */
#include "app/collab/mdns_browser.hpp"

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/json/value.hpp>

#include "app/collab/ws_peer.hpp"
#include "app/logging/log_setup.hpp"
#include "app/net/close_on_exec.hpp"
#include "common/collab_messages/mdns_packet.hpp"

namespace wrenfold::app::collab {

namespace {

namespace ip = asio::ip;

constexpr auto kBrowseLimit = std::chrono::seconds(60);
constexpr auto kQueryInterval = std::chrono::seconds(15);
const ip::udp::endpoint kMdnsGroup(ip::make_address_v4("224.0.0.251"), 5353);

// A socket that hears the multicast group beside the system's responder.
std::optional<ip::udp::socket> open_listener(asio::any_io_executor executor) {
  ip::udp::socket socket(executor);
  boost::system::error_code ec;
  net::open_close_on_exec(socket, ip::udp::v4(), ec);
  // Both reuse options have to be set before the bind, which could otherwise fail because the
  // system's responder already holds port 5353.
  if (!ec) socket.set_option(ip::udp::socket::reuse_address(true), ec);
  if (!ec) {
    int on = 1;
    setsockopt(socket.native_handle(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    socket.bind(ip::udp::endpoint(ip::address_v4::any(), 5353), ec);
  }
  if (!ec) socket.set_option(ip::multicast::join_group(kMdnsGroup.address()), ec);
  if (ec) return std::nullopt;
  return socket;
}

// Keeps no memory of earlier finds, so a server that answers several queries is emitted again each
// time.
void report(App& app, const FoundServer& server) {
  auto log = logging::target("app_lib::commands::collaboration_commands");
  log->debug("{}", server.ip);
  log->debug("{}", server.name);
  boost::json::object payload{{"name", server.name}, {"ip", server.ip}, {"port", server.port}};
  for (const auto& label : app.shell.window_labels()) app.shell.emit_to(label, "found_collab_server", payload);
}

// Borrows the socket, which stays alive in the frame of find_mdns_servers while that awaits this
// coroutine.
asio::awaitable<void> browse(std::shared_ptr<App> app, ip::udp::socket& socket) {
  auto log = logging::target("app_lib::crdt_backend::mdns::find_mdns_servers");
  const std::string query = build_mdns_query(kCollabServiceName);
  std::array<char, 9000> buffer;
  auto next_query = std::chrono::steady_clock::now();
  const auto end = next_query + kBrowseLimit;
  asio::steady_timer timer(co_await asio::this_coro::executor);
  using namespace asio::experimental::awaitable_operators;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    // Tested before the query is sent, so queries go out at about 0, 15, 30 and 45 s and none at
    // 60 s.
    if (now >= end) {
      log->info("Discovery terminated after {} seconds", kBrowseLimit.count());
      co_return;
    }
    if (now >= next_query) {
      (void)co_await socket.async_send_to(asio::buffer(query), kMdnsGroup, as_tuple(use_awaitable));
      // Moves on even when the send failed, so the next try comes an interval later rather than at
      // once.
      next_query = now + kQueryInterval;
    }
    timer.expires_at(std::min(end, next_query));
    ip::udp::endpoint from;
    // Whichever finishes first cancels the other. Index 1 means the timer fired, and the loop goes
    // round to send a query or stop.
    auto got = co_await (socket.async_receive_from(asio::buffer(buffer), from, as_tuple(use_awaitable)) ||
                         timer.async_wait(as_tuple(use_awaitable)));
    if (got.index() != 0) continue;
    auto [ec, size] = std::get<0>(got);
    if (ec) co_return;
    auto records = parse_mdns_response(std::string_view(buffer.data(), size));
    // A datagram that does not parse is skipped, while a socket error above ends the browse.
    if (!records) continue;
    for (const auto& record : *records)
      if (record.type != kMdnsTypeA) log->debug("Found some other MDNS service: {}", record.name);
    for (const auto& server : collaboration_servers(*records, kCollabServiceName)) report(*app, server);
  }
}

}  // namespace

// Uses only synchronous calls, so the local io_context is never run.
boost::system::error_code send_mdns_query(const std::string& name) {
  asio::io_context io;
  ip::udp::socket socket(io);
  boost::system::error_code ec;
  net::open_close_on_exec(socket, ip::udp::v4(), ec);
  if (!ec) socket.bind(ip::udp::endpoint(ip::address_v4::any(), 0), ec);
  if (!ec) {
    timeval limit{5, 0};
    if (setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0)
      ec = boost::system::error_code(errno, boost::system::system_category());
  }
  const std::string query = build_mdns_query(name);
  if (!ec) socket.send_to(asio::buffer(query), kMdnsGroup, 0, ec);
  if (!ec) logging::target("app_lib::crdt_backend::mdns::send_mdns_query")->debug("Sent mDNS query for service type: {}", name);
  return ec;
}

asio::awaitable<void> find_mdns_servers(std::shared_ptr<App> app) {
  // Opened before the first query goes out, so that early answers are not missed.
  auto socket = open_listener(co_await asio::this_coro::executor);
  if (!socket) co_return;
  (void)send_mdns_query(kCollabServiceName);
  co_await browse(app, *socket);
}

}  // namespace wrenfold::app::collab
