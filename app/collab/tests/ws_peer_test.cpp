#include <atomic>
#include <chrono>
#include <memory>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>

#include "app/collab/ws_peer.hpp"
#include "app/files/wfx_file/wfx_file.hpp"

namespace wrenfold::app::collab::ws_peer_test {
namespace {

using Clock = std::chrono::steady_clock;
using asio::ip::tcp;

// A connected pair over loopback: `server` accepted, `client` handshaken, both on strands of `io`.
struct WsPair {
  asio::io_context io;
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  std::shared_ptr<WsStream> server = std::make_shared<WsStream>(asio::make_strand(io));
  WsStream client{asio::make_strand(io)};

  WsPair() {
    bool up = false;
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
      auto [accepted, socket] = co_await acceptor.async_accept(as_tuple(use_awaitable));
      EXPECT_FALSE(accepted);
      beast::get_lowest_layer(*server).socket() = std::move(socket);
      auto [upgrade] = co_await server->async_accept(as_tuple(use_awaitable));
      EXPECT_FALSE(upgrade);
      up = true;
    }, asio::detached);
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
      auto [connected] = co_await beast::get_lowest_layer(client).async_connect(acceptor.local_endpoint(),
                                                                                as_tuple(use_awaitable));
      EXPECT_FALSE(connected);
      auto [shaken] = co_await client.async_handshake("127.0.0.1", "/", as_tuple(use_awaitable));
      EXPECT_FALSE(shaken);
    }, asio::detached);
    client.read_message_max(std::size_t{128} << 20);
    while (!up) io.run_one();
    io.restart();
  }
  void run_until(const std::atomic<bool>& done, std::chrono::seconds give_up) {
    const auto end = Clock::now() + give_up;
    while (!done && Clock::now() < end) io.run_for(std::chrono::milliseconds(50));
  }
};

// A session cancelled while its peer is still connected but reads nothing any more (a laptop
// that went to sleep): the peer never answers the close frame, yet the connection must end
// within the close limit, its read loop and socket with it.
TEST(WsPeer, CancelledConnectionEndsWhenThePeerStopsReading) {
  WsPair pair;  // from here on the client neither reads nor closes: its socket simply stays open
  auto& server = pair.server;
  CancelToken token;
  std::atomic<bool> loop_ended{false};
  Clock::time_point cancelled_at{};
  Clock::time_point ended_at{};
  ReadOutcome last;

  asio::co_spawn(server->get_executor(), [&]() -> asio::awaitable<void> {
    auto queue = make_peer_queue(server->get_executor());
    asio::co_spawn(server->get_executor(), run_send_task(server, token, queue, {"test", "cancelling"}), asio::detached);
    bound_reads_after_cancel(server, token);
    // The session is cancelled while the read below waits.
    asio::post(pair.io, [&] {
      cancelled_at = Clock::now();
      token.cancel();
    });
    last = co_await read_peer_message(*server);
    ended_at = Clock::now();
    loop_ended = true;
  }, asio::detached);

  pair.run_until(loop_ended, std::chrono::duration_cast<std::chrono::seconds>(kCloseAnswerLimit * 4));
  ASSERT_TRUE(loop_ended) << "the read loop still waits on a peer that never answers";
  EXPECT_NE(last.kind, ReadOutcome::Kind::Message);
  EXPECT_LT(ended_at - cancelled_at, kCloseAnswerLimit + std::chrono::seconds(3));
  EXPECT_FALSE(beast::get_lowest_layer(*server).socket().is_open());
}

asio::awaitable<void> pause(std::chrono::milliseconds time) {
  asio::steady_timer timer(co_await asio::this_coro::executor, time);
  (void)co_await timer.async_wait(as_tuple(use_awaitable));
}

// A read that starts while a write is pending is not bound by the write's limit: the session's
// read loop waits for its peer's next message as long as it takes, however its sends went.
TEST(WsPeer, AReadOutlivesTheLimitOfAWriteBesideIt) {
  WsPair pair;
  constexpr auto kLimit = std::chrono::milliseconds(1500);
  std::atomic<bool> done{false};
  ReadOutcome read;
  boost::system::error_code written;
  const std::string big(32u << 20, 'x');  // more than the socket buffers take at once
  asio::co_spawn(pair.server->get_executor(), [&]() -> asio::awaitable<void> {
    asio::co_spawn(pair.server->get_executor(), [&]() -> asio::awaitable<void> {
      written = co_await write_peer_message(*pair.server, {PeerMessage::Kind::Binary, big}, kLimit);
    }, asio::detached);
    co_await pause(std::chrono::milliseconds(50));  // the write is under way
    read = co_await read_peer_message(*pair.server);
    done = true;
  }, asio::detached);
  asio::co_spawn(pair.client.get_executor(), [&]() -> asio::awaitable<void> {
    co_await pause(std::chrono::milliseconds(200));
    auto got = co_await read_peer_message(pair.client);
    EXPECT_EQ(got.message.data.size(), big.size());
    co_await pause(kLimit + std::chrono::milliseconds(1000));  // well past the write's limit
    EXPECT_FALSE(co_await write_peer_message(pair.client, {PeerMessage::Kind::Text, "late"}));
  }, asio::detached);
  pair.run_until(done, std::chrono::seconds(20));
  ASSERT_TRUE(done);
  EXPECT_FALSE(written);
  EXPECT_EQ(read.kind, ReadOutcome::Kind::Message);
  EXPECT_EQ(read.message.data, "late");
}

// A peer that takes nothing: the write fails at its limit and the connection closes.
TEST(WsPeer, AWriteThePeerDoesNotTakeFailsAtItsLimit) {
  WsPair pair;
  constexpr auto kLimit = std::chrono::milliseconds(500);
  std::atomic<bool> done{false};
  boost::system::error_code written;
  Clock::duration took{};
  asio::co_spawn(pair.server->get_executor(), [&]() -> asio::awaitable<void> {
    const auto start = Clock::now();
    written = co_await write_peer_message(*pair.server, {PeerMessage::Kind::Binary, std::string(64u << 20, 'x')}, kLimit);
    took = Clock::now() - start;
    done = true;
  }, asio::detached);
  pair.run_until(done, std::chrono::seconds(20));
  ASSERT_TRUE(done);
  EXPECT_TRUE(written);
  EXPECT_LT(took, kLimit + std::chrono::seconds(3));
  EXPECT_FALSE(beast::get_lowest_layer(*pair.server).socket().is_open());
}

// A client reads the host's PDF frame whole, whatever PDF the host could open: a PDF file, or the
// PDF of a show file whose base64 fills it.
TEST(WsPeer, TheClientReadLimitAdmitsTheLargestPdfFrame) {
  EXPECT_GE(kClientReadLimit, kMaxPdfFileBytes + 1);
  EXPECT_GE(kClientReadLimit, kMaxShowFileBytes / 4 * 3 + 1);
}

}  // namespace
}  // namespace wrenfold::app::collab::ws_peer_test
