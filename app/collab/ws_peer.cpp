#include "app/collab/ws_peer.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>

#include "app/logging/log_setup.hpp"

namespace wrenfold::app::collab {

namespace websocket = beast::websocket;

namespace {

// What happened beside a pending read: its time ran out, or a control frame came. The read's
// own callbacks and timer run on the stream's strand and touch the stream only while the read is
// still pending (the stream may be gone once it is not).
struct ReadWatch {
  bool pending = true;
  bool timed_out = false;
  std::optional<websocket::frame_type> control;
};

// Ends the pending read for good: the receiving side of the socket is shut, so the read fails
// whatever the library does meanwhile (its pong to a ping may be in flight, with no read on the
// socket to cancel yet), and the sending side stays open for a close frame.
void give_up_read(WsStream& ws, const std::shared_ptr<ReadWatch>& watch) {
  if (!watch->pending) return;
  boost::system::error_code ignored;
  beast::get_lowest_layer(ws).socket().shutdown(tcp::tcp::socket::shutdown_receive, ignored);
}

}  // namespace

asio::awaitable<ReadOutcome> read_peer_message(WsStream& ws, std::optional<std::chrono::steady_clock::duration> limit,
                                               ControlFrames control) {
  beast::flat_buffer buffer;
  auto watch = std::make_shared<ReadWatch>();
  asio::steady_timer timer(ws.get_executor());
  if (limit) {
    timer.expires_after(*limit);
    timer.async_wait([&ws, watch](const boost::system::error_code& ec) {
      if (ec || !watch->pending) return;
      watch->timed_out = true;
      give_up_read(ws, watch);
    });
  }
  if (control == ControlFrames::Surface) {
    ws.control_callback([&ws, watch](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::close || watch->control) return;
      watch->control = kind;
      // Not from inside the library's own handler: the read goes on until the cancel lands.
      asio::post(ws.get_executor(), [&ws, watch] { give_up_read(ws, watch); });
    });
  }
  auto [ec, size] = co_await ws.async_read(buffer, as_tuple(use_awaitable));
  (void)size;
  watch->pending = false;
  timer.cancel();
  if (control == ControlFrames::Surface) ws.control_callback();
  ReadOutcome out;
  if (watch->control) {
    out.kind = ReadOutcome::Kind::Message;
    out.message.kind = *watch->control == websocket::frame_type::ping ? PeerMessage::Kind::Ping : PeerMessage::Kind::Pong;
  } else if (watch->timed_out) out.kind = ReadOutcome::Kind::TimedOut;
  else if (ec == websocket::error::closed) out.kind = ReadOutcome::Kind::Closed;
  else if (ec == asio::error::eof || ec == beast::http::error::end_of_stream) out.kind = ReadOutcome::Kind::Ended;
  else if (ec == beast::error::timeout) out.kind = ReadOutcome::Kind::TimedOut;
  else if (ec) {
    out.kind = ReadOutcome::Kind::Failed;
    out.error = ec.message();
  } else {
    out.kind = ReadOutcome::Kind::Message;
    out.message.kind = ws.got_text() ? PeerMessage::Kind::Text : PeerMessage::Kind::Binary;
    out.message.data = beast::buffers_to_string(buffer.data());
  }
  co_return out;
}

asio::awaitable<boost::system::error_code> write_peer_message(WsStream& ws, const PeerMessage& message,
                                                              std::chrono::steady_clock::duration limit) {
  // The write's own timer, not the stream's deadline (see the header).
  auto pending = std::make_shared<bool>(true);
  asio::steady_timer timer(ws.get_executor(), limit);
  timer.async_wait([&ws, pending](const boost::system::error_code& ec) {
    if (ec || !*pending) return;
    boost::system::error_code ignored;
    beast::get_lowest_layer(ws).socket().shutdown(tcp::tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws).close();
  });
  boost::system::error_code ec;
  switch (message.kind) {
    case PeerMessage::Kind::Close: {
      auto [e] = co_await ws.async_close(websocket::close_reason(websocket::close_code::none), as_tuple(use_awaitable));
      ec = e;
      break;
    }
    case PeerMessage::Kind::Ping:
    case PeerMessage::Kind::Pong: {
      websocket::ping_data payload;
      auto [e] = message.kind == PeerMessage::Kind::Ping ? co_await ws.async_ping(payload, as_tuple(use_awaitable))
                                                         : co_await ws.async_pong(payload, as_tuple(use_awaitable));
      ec = e;
      break;
    }
    case PeerMessage::Kind::Text:
    case PeerMessage::Kind::Binary: {
      ws.text(message.kind == PeerMessage::Kind::Text);
      auto [e, n] = co_await ws.async_write(asio::buffer(message.data), as_tuple(use_awaitable));
      (void)n;
      ec = e;
      break;
    }
  }
  *pending = false;
  timer.cancel();
  co_return ec;
}

asio::awaitable<boost::system::error_code> send_close(WsStream& ws) {
  PeerMessage close{PeerMessage::Kind::Close, {}};
  co_return co_await write_peer_message(ws, close);
}

asio::awaitable<void> close_connection(WsStream& ws) {
  auto& stream = beast::get_lowest_layer(ws);
  if (ws.is_open()) {
    (void)co_await send_close(ws);
  } else if (stream.socket().is_open()) {
    // The library stopped writing after the given-up read; a server's close frame without a
    // status code is these two bytes (final close frame, unmasked, no payload).
    static constexpr unsigned char kBareClose[] = {0x88, 0x00};
    stream.expires_after(kWriteLimit);
    (void)co_await asio::async_write(stream, asio::buffer(kBareClose), as_tuple(use_awaitable));
  }
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::tcp::socket::shutdown_both, ignored);
  stream.close();
}

asio::awaitable<void> run_send_task(std::shared_ptr<WsStream> ws, CancelToken token, std::shared_ptr<PeerQueue> queue,
                                    SendTaskTexts texts) {
  auto log = logging::target(texts.target);
  token.on_cancel([queue] { queue->close(); });
  for (;;) {
    auto [ec, message] = co_await queue->async_receive(as_tuple(use_awaitable));
    if (token.cancelled()) {
      log->debug("{}", texts.cancelling);
      auto closed = co_await send_close(*ws);
      if (closed) log->warn("Failed to send close message: {}", closed.message());
      co_return;
    }
    if (ec) co_return;  // the queue closes only on cancellation
    auto written = co_await write_peer_message(*ws, message);
    if (written) {
      log->warn("Failed to send message");
      co_return;
    }
  }
}

void bound_reads_after_cancel(const std::shared_ptr<WsStream>& ws, const CancelToken& token) {
  std::weak_ptr<WsStream> weak = ws;
  token.on_cancel([weak] {
    auto held = weak.lock();
    if (!held) return;
    // A timer of its own: the stream's one deadline is reset by every write that succeeds (the
    // close frame's too), and a peer that stopped reading never answers the close.
    auto timer = std::make_shared<asio::steady_timer>(held->get_executor(), kCloseAnswerLimit);
    timer->async_wait([weak, timer](const boost::system::error_code& ec) {
      if (ec) return;
      auto stream = weak.lock();
      if (!stream) return;
      boost::system::error_code ignored;
      beast::get_lowest_layer(*stream).socket().shutdown(tcp::tcp::socket::shutdown_both, ignored);
      beast::get_lowest_layer(*stream).close();
    });
  });
}

}  // namespace wrenfold::app::collab
