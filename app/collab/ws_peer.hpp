// One WebSocket connection of a session and what both sides do with it: read one message,
// write one, close, and the send task that drains a queue into the connection. Every operation
// of a connection runs on its stream's strand; a read and a write may be pending at once.
//
// Control frames: the library answers every ping itself with a pong that echoes its payload,
// and this cannot be turned off. Once a session runs, the loops answer a ping once more through
// their send queue with an empty pong (on the host through the broadcast, so every client hears
// it); a peer pinging a running session therefore gets two pongs, the library's echo and the
// empty one, which the protocol allows. During a handshake and a bootstrap a ping or a pong is a
// message like any other that the step does not expect: the read reports it (`surface`) and the
// step fails (after the library's echo, which may already have gone out).
//
// Time limits are timers of the operation they bound, never the TCP stream's own deadline. That
// deadline is shared by the reads and writes of the stream: set for a write while the read loop
// was between two messages, it armed the read that followed too, and outlived the write, so an
// idle read ended the connection a minute after some write. Both sides then saw a session that
// neither had asked to end ("Server has closed the collaboration session" on the client,
// "Collaboration client disconnected" on the host).
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "app/collab/cancel_token.hpp"
#include "app/collab/peer_channel.hpp"
#include "app/files/wfx_file/wfx_file.hpp"

namespace wrenfold::app::collab {

namespace beast = boost::beast;
namespace tcp = asio::ip;
// Every wait of a session's tasks takes its error as a value instead of an exception.
using asio::as_tuple;
using asio::use_awaitable;
using WsStream = beast::websocket::stream<beast::tcp_stream>;

// Largest message each side reads: a client's updates on the host; the PDF and snapshots on a
// client, where the PDF frame (its kind byte and the PDF) must fit whatever PDF a host can open:
// a PDF file of up to kMaxPdfFileBytes, or the PDF of a show file of up to kMaxShowFileBytes,
// whose base64 text may fill nearly the whole file. A larger message fails the connection
// instead of filling memory.
inline constexpr std::size_t kHostReadLimit = 64ull * 1024 * 1024;
inline constexpr std::size_t kMaxHostedPdfBytes = std::max(kMaxPdfFileBytes, kMaxShowFileBytes / 4 * 3);
inline constexpr std::size_t kClientReadLimit = kMaxHostedPdfBytes + 1;
// A write that the peer does not take within this time breaks the connection.
inline constexpr std::chrono::steady_clock::duration kWriteLimit = std::chrono::seconds(60);

struct ReadOutcome {
  enum class Kind { Message, Closed, Ended, Failed, TimedOut };
  Kind kind = Kind::Failed;
  PeerMessage message;
  std::string error;  // Failed: the library's text
};

// Reads one text or binary message. Control frames are answered by the library; with `surface`
// a ping or pong ends the read as a message of that kind (the read is given up, and the stream
// can then only be closed with `close_connection`). `limit`: none waits without end; when it
// runs out the read is given up (TimedOut) and the socket stays open for a close frame.
enum class ControlFrames { Answer, Surface };
asio::awaitable<ReadOutcome> read_peer_message(WsStream& ws,
                                               std::optional<std::chrono::steady_clock::duration> limit = std::nullopt,
                                               ControlFrames control = ControlFrames::Answer);
// Writes one message; a write the peer has not taken within `limit` closes the connection.
asio::awaitable<boost::system::error_code> write_peer_message(WsStream& ws, const PeerMessage& message,
                                                              std::chrono::steady_clock::duration limit = kWriteLimit);
// A close frame without a status code, then the connection is dropped.
asio::awaitable<boost::system::error_code> send_close(WsStream& ws);
// The host's close of a connection in its handshake: a close frame without a status code, also
// after a read was given up (a time limit, a surfaced control frame), when the library no longer
// writes on the stream; then the socket is closed.
asio::awaitable<void> close_connection(WsStream& ws);

struct SendTaskTexts {
  const char* target;
  const char* cancelling;  // the debug line on cancellation
};
// Writes every message of `queue` until the token is cancelled (then a close frame) or a write
// fails.
asio::awaitable<void> run_send_task(std::shared_ptr<WsStream> ws, CancelToken token, std::shared_ptr<PeerQueue> queue,
                                    SendTaskTexts texts);
// After a cancellation the peer has this long to answer the close frame.
inline constexpr auto kCloseAnswerLimit = std::chrono::seconds(5);
// Ends the connection (its pending read and write with it) kCloseAnswerLimit after the token is
// cancelled, when the peer has not answered the close frame by then.
void bound_reads_after_cancel(const std::shared_ptr<WsStream>& ws, const CancelToken& token);

}  // namespace wrenfold::app::collab
