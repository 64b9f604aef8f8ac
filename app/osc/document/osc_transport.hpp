// Where the OSC subsystem meets the network: sending one message as one datagram, and
// starting a server that receives datagrams into a bounded first-in-first-out queue.
// app/osc/net implements both on UDP sockets.
// Every decoded datagram reaches its document unless the queue is full: a packet that finds it
// full is dropped and counted. A task per datagram, each waiting for room in the document's
// mailbox, would let a flood of datagrams from any sender on the network hold memory without
// limit while the document is busy, so the hand-over is bounded on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "app/osc/api/osc_log.hpp"
#include "app/osc/document/osc_document_host.hpp"
#include "app/osc/codec/osc_packet.hpp"
#include "common/showfile/backend_data.hpp"

namespace wrenfold::osc {

inline constexpr std::string_view kEncodeFailureText = "Failed to encode OSC message packet";
inline constexpr std::string_view kSocketFailureText = "Failed to bind to socket";

struct OscSendError {
  enum class Kind { Encode, Socket };
  Kind kind = Kind::Socket;
  std::string text;
};
using OscSendOutcome = base::Result<void, OscSendError>;

class OscSender {
 public:
  virtual ~OscSender() = default;
  // Encodes the message and sends it as one datagram from a socket of its own.
  virtual OscSendOutcome send(const OscMessage& message, const OscEndpoint& target) = 0;
};

// One received datagram: the packet read from it, or why it could not be read.
// A decoded datagram. One that does not decode is dropped by the server without a trace, as is
// a datagram's part past the receive buffer.
struct OscIncoming {
  OscEndpoint source;
  OscPacket packet;
};

// The hand-over from a server's receive loop to its document: bounded, first in first out,
// never blocking the receiver. A packet that finds the queue full is dropped and counted (one
// warning in the log per drain).
class OscPacketQueue {
 public:
  explicit OscPacketQueue(std::size_t capacity) : capacity_(capacity) {}
  // False when the packet was dropped. `was_empty` tells the receiver to wake the document.
  bool push(OscIncoming item, bool& was_empty);
  // Everything queued, oldest first, and the number of packets dropped since the last take.
  std::deque<OscIncoming> take_all(std::size_t& dropped);
  std::size_t capacity() const { return capacity_; }

 private:
  std::mutex mutex_;
  std::deque<OscIncoming> items_;
  std::size_t dropped_ = 0;
  std::size_t capacity_;
};

struct OscServerStatus {
  enum class Kind { Online, Offline, Failed };
  Kind kind = Kind::Offline;
  std::string error;
  // Failed: why, in the person's terms, shown where the server's status is ("Port 8716 is in
  // use by another program…"); empty where the error says it already.
  std::string explanation = {};
  friend bool operator==(const OscServerStatus&, const OscServerStatus&) = default;
};

// What a running server reports, from its own thread.
struct OscServerEvents {
  std::function<void(OscServerStatus)> status;
  std::function<void()> packets_ready;
  std::function<void(OscLogLevel, std::string)> log;
};

class OscServerHandle {
 public:
  virtual ~OscServerHandle() = default;
  // Asks the server to stop; it closes its socket and reports Offline on its own thread.
  virtual void cancel() = 0;
};

class OscServerLauncher {
 public:
  virtual ~OscServerLauncher() = default;
  virtual std::shared_ptr<OscServerHandle> launch(const SocketAddressV4& address,
                                                  std::shared_ptr<OscPacketQueue> queue, OscServerEvents events) = 0;
};

}  // namespace wrenfold::osc
