#include <atomic>
#include <chrono>
#include <memory>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>

#include "app/collab/ws_peer.hpp"

namespace wrenfold::app::collab {
namespace {

using Clock = std::chrono::steady_clock;
using asio::ip::tcp;

// A session cancelled while its peer is still connected but reads nothing any more (a laptop
// that went to sleep): the peer never answers the close frame, yet the connection must end
// within the close limit, its read loop and socket with it.
TEST(WsPeer, CancelledConnectionEndsWhenThePeerStopsReading) {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  auto server = std::make_shared<WsStream>(asio::make_strand(io));
  WsStream client(asio::make_strand(io));
  CancelToken token;
  std::atomic<bool> loop_ended{false};
  Clock::time_point cancelled_at{};
  Clock::time_point ended_at{};
  ReadOutcome last;

  asio::co_spawn(io, [&]() -> asio::awaitable<void> {
    auto [accepted, socket] = co_await acceptor.async_accept(as_tuple(use_awaitable));
    EXPECT_FALSE(accepted);
    beast::get_lowest_layer(*server).socket() = std::move(socket);
    auto [upgrade] = co_await server->async_accept(as_tuple(use_awaitable));
    EXPECT_FALSE(upgrade);
    auto queue = make_peer_queue(server->get_executor());
    asio::co_spawn(server->get_executor(), run_send_task(server, token, queue, {"test", "cancelling"}), asio::detached);
    bound_reads_after_cancel(server, token);
    // The session is cancelled while the read below waits.
    asio::post(io, [&] {
      cancelled_at = Clock::now();
      token.cancel();
    });
    last = co_await read_peer_message(*server);
    ended_at = Clock::now();
    loop_ended = true;
  }, asio::detached);

  asio::co_spawn(io, [&]() -> asio::awaitable<void> {
    auto [connected] = co_await beast::get_lowest_layer(client).async_connect(acceptor.local_endpoint(),
                                                                              as_tuple(use_awaitable));
    EXPECT_FALSE(connected);
    auto [shaken] = co_await client.async_handshake("127.0.0.1", "/", as_tuple(use_awaitable));
    EXPECT_FALSE(shaken);
    // From here on the client neither reads nor closes: its socket simply stays open.
  }, asio::detached);

  const auto give_up = Clock::now() + kCloseAnswerLimit * 4;
  while (!loop_ended && Clock::now() < give_up) io.run_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(loop_ended) << "the read loop still waits on a peer that never answers";
  EXPECT_NE(last.kind, ReadOutcome::Kind::Message);
  EXPECT_LT(ended_at - cancelled_at, kCloseAnswerLimit + std::chrono::seconds(3));
  EXPECT_FALSE(beast::get_lowest_layer(*server).socket().is_open());
}

}  // namespace
}  // namespace wrenfold::app::collab
