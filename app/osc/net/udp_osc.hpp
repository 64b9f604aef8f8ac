// OSC over UDP: a sender that opens a socket for every message, and the document's server,
// which receives datagrams, reads each as an OSC packet and queues it for the document.
//
//   UdpOscSender sender;
//   sender.send(message, endpoint);             // "Failed to bind to socket" on failure
//   UdpOscServerLauncher launcher(io.get_executor());
//   auto server = launcher.launch(address, queue, events);   // reports Online / Failed / Offline
//
// A departure: the receive buffer holds the largest UDP datagram (64 KiB), not 1536 bytes. A
// longer datagram was cut to the buffer, and what was left could still decode as a packet: a
// bundle without its last elements, a message without its last arguments or with a shorter
// blob, acted on as if the sender had meant it. Nothing now arrives cut short. The receive loop
// never waits for the document: a full queue drops the packet, and the drop is counted.
// A server listens on its configured IPv4 address alone (127.0.0.1 is not also [::1]).
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>

#include "app/osc/document/osc_transport.hpp"

namespace wrenfold::osc {

inline constexpr std::size_t kOscReceiveBufferSize = 65536;
inline constexpr std::size_t kMaxUdpPayloadV4 = 65507;
inline constexpr std::size_t kMaxUdpPayloadV6 = 65527;

class UdpOscSender : public OscSender {
 public:
  OscSendOutcome send(const OscMessage& message, const OscEndpoint& target) override;

 private:
  boost::asio::io_context io_;
};

class UdpOscServerLauncher : public OscServerLauncher {
 public:
  explicit UdpOscServerLauncher(boost::asio::any_io_executor executor) : executor_(std::move(executor)) {}
  std::shared_ptr<OscServerHandle> launch(const SocketAddressV4& address, std::shared_ptr<OscPacketQueue> queue,
                                          OscServerEvents events) override;

 private:
  boost::asio::any_io_executor executor_;
};

}  // namespace wrenfold::osc
