/*
 * Runs an OSC server over UDP and sends single messages. Launching a server posts its bind to a
 * strand; from then on a receive is pending, each datagram is decoded and pushed to the shared
 * queue, and the receive is armed again until a cancel closes the socket. Nothing is returned to
 * the launcher about success: Online, Failed and Offline arrive through the event callbacks.
 * Sending is separate and blocking, with a socket that lives for one call.
 */
#include "app/osc/net/udp_osc.hpp"

#include <sys/socket.h>

#include <array>
#include <vector>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "app/net/close_on_exec.hpp"
#include "app/osc/codec/osc_codec.hpp"
#include "app/resource_shortage/resource_shortage.hpp"

namespace wrenfold::osc {

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

// The same text covers a failed open, bind or send and an oversized packet; the system's own error
// is not passed on.
OscSendError socket_failure() { return {OscSendError::Kind::Socket, std::string(kSocketFailureText)}; }

// Must be owned by a shared_ptr before start or cancel, since both call shared_from_this. The
// pending receive holds a reference too, so dropping the handle does not stop a running server;
// cancel does.
class UdpOscServer : public OscServerHandle, public std::enable_shared_from_this<UdpOscServer> {
 public:
  UdpOscServer(asio::any_io_executor executor, SocketAddressV4 address, std::shared_ptr<OscPacketQueue> queue,
               OscServerEvents events)
      : strand_(app::new_strand(executor)), address_(address), queue_(std::move(queue)), events_(std::move(events)) {}

  void start() {
    asio::post(strand_, [self = shared_from_this()] { self->bind_and_receive(); });
  }

  // Returns before anything is closed. Closing a socket aborts its pending receive, and that
  // handler, not this call, then normally reports Offline.
  void cancel() override {
    asio::post(strand_, [self = shared_from_this()] {
      self->cancelled_ = true;
      for (auto& l : self->listeners_) {
        boost::system::error_code ignored;
        l->socket.close(ignored);
      }
      self->maybe_report_offline();
    });
  }

 private:
  struct Listener {
    explicit Listener(asio::strand<asio::any_io_executor>& strand) : socket(strand) {}
    udp::socket socket;
    udp::endpoint sender;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kOscReceiveBufferSize, 0);
    // True from arming a receive until its handler starts. The handler holds a plain reference to
    // this Listener, so the Listener must not be destroyed while this is set.
    bool receiving = false;
  };

  // Each step runs only if the ones before it succeeded, so the first error is the one returned,
  // and the socket is then closed again.
  boost::system::error_code open(Listener& l, const udp::endpoint& endpoint) {
    boost::system::error_code ec;
    net::open_close_on_exec(l.socket, endpoint.protocol(), ec);
    // Has to be set before bind to take effect on the bound address.
    if (!ec && endpoint.address().is_v6()) l.socket.set_option(asio::ip::v6_only(true), ec);
    if (!ec) l.socket.bind(endpoint, ec);
    if (ec) {
      boost::system::error_code ignored;
      l.socket.close(ignored);
    }
    return ec;
  }

  std::string bind_failure_explanation(const boost::system::error_code& ec) const {
    const std::string port = std::to_string(address_.port);
    if (ec == asio::error::address_in_use)
      return "Port " + port + " is in use by another program (another copy of Wrenfold may have a show open with " +
             "its OSC server on it), so this show's OSC server is offline. Choose another port, or close that program.";
    // Compared with the portable errc condition, which the system's own error code is mapped to.
    if (ec == boost::system::errc::address_not_available)
      return socket_address_text(address_) + " is not an address of this computer, so this show's OSC server is " +
             "offline. Choose another network interface.";
    if (ec == asio::error::access_denied)
      return "This program may not listen on port " + port + ", so this show's OSC server is offline. Choose a port " +
             "above 1023.";
    return "This show's OSC server could not listen on " + socket_address_text(address_) + ": " + ec.message() + ".";
  }

  void bind_and_receive() {
    if (cancelled_) {
      events_.status({OscServerStatus::Kind::Offline, ""});
      return;
    }
    const udp::endpoint endpoint(asio::ip::address_v4(address_.octets), address_.port);
    auto primary = std::make_unique<Listener>(strand_);
    if (auto ec = open(*primary, endpoint)) {
      // The task ends here: a later cancel has no task left to report Offline, and the status
      // stays Failed.
      offline_reported_ = true;
      events_.status({OscServerStatus::Kind::Failed, ec.message(), bind_failure_explanation(ec)});
      return;
    }
    // The configured IPv4 address only: 127.0.0.1 is not also [::1].
    listeners_.push_back(std::move(primary));
    events_.log(OscLogLevel::Info, "Listening on " + socket_address_text(address_));
    // Reported before the receive is armed, so no packets_ready can come ahead of Online.
    events_.status({OscServerStatus::Kind::Online, ""});
    for (auto& l : listeners_) receive(*l);
  }

  void receive(Listener& l) {
    l.receiving = true;
    // MSG_TRUNC makes the kernel report a datagram's whole length, so a cut one is seen as such.
    l.socket.async_receive_from(
        asio::buffer(l.buffer), l.sender, MSG_TRUNC,
        asio::bind_executor(strand_, [self = shared_from_this(), &l](boost::system::error_code ec, std::size_t n) {
          // Cleared first, so that maybe_report_offline sees this listener as idle.
          l.receiving = false;
          // The flag is tested besides the abort because a datagram may have completed just before
          // the close; its handler then runs without an error and must not arm a closed socket.
          // Return at once afterwards: the report may have destroyed l.
          if (self->cancelled_ || ec == asio::error::operation_aborted) {
            self->maybe_report_offline();
            return;
          }
          if (ec) {
            self->events_.log(OscLogLevel::Error, "Error receiving from socket: " + ec.message());
          } else {
            self->hand_over(l, n);
          }
          // Armed again after an error as well, so one failed receive does not end the server.
          // Coming after hand_over, it cannot overwrite the buffer while that is being decoded.
          self->receive(l);
        }));
  }

  void hand_over(const Listener& l, std::size_t n) {
    // Only what fits the buffer is decoded; a datagram that does not decode is dropped silently.
    auto packet = decode_osc_packet(l.buffer.data(), std::min(n, l.buffer.size()));
    if (!packet) return;
    OscIncoming incoming{l.sender, std::move(*packet)};
    bool was_empty = false;
    // The signal depends on was_empty and is not given for each packet, so whoever hears it has to
    // take everything queued, not one packet.
    if (queue_->push(std::move(incoming), was_empty) && was_empty) events_.packets_ready();
  }

  // Called by cancel and by the ending receive; whichever finds no receive pending reports.
  // Usually cancel finds one and returns here, then the aborted handler clears the flag, calls
  // again and reports Offline.
  void maybe_report_offline() {
    if (offline_reported_) return;
    for (const auto& l : listeners_)
      if (l->receiving) return;
    offline_reported_ = true;
    listeners_.clear();
    events_.status({OscServerStatus::Kind::Offline, ""});
  }

  // The listeners and both flags below are used only in handlers on this strand, which is why they
  // have no lock.
  asio::strand<asio::any_io_executor> strand_;
  SocketAddressV4 address_;
  std::shared_ptr<OscPacketQueue> queue_;
  OscServerEvents events_;
  std::vector<std::unique_ptr<Listener>> listeners_;
  bool cancelled_ = false;
  // Set once the last status is out, be it Offline or the Failed of a bind, so no second one
  // follows.
  bool offline_reported_ = false;
};

}  // namespace

// Success means the system accepted the datagram, not that it arrived.
OscSendOutcome UdpOscSender::send(const OscMessage& message, const OscEndpoint& target) {
  auto bytes = encode_osc_message(message);
  if (!bytes) return base::Err(OscSendError{OscSendError::Kind::Encode, std::string(kEncodeFailureText)});
  const bool v6 = target.address().is_v6();
  // An IPv4 packet's 65535 bytes less 20 of IP header and 8 of UDP header leave 65507; IPv6 does
  // not count its own header, so 65535 - 8 = 65527. A message of 65510 bytes thus fails for an
  // IPv4 target only.
  const std::size_t limit = v6 ? kMaxUdpPayloadV6 : kMaxUdpPayloadV4;
  // A packet past one datagram's payload cannot be sent: the failure of a send.
  if (bytes->size() > limit) return base::Err(socket_failure());
  // Only blocking calls are made on this socket, so io_ is never run.
  udp::socket socket(io_);
  boost::system::error_code ec;
  net::open_close_on_exec(socket, v6 ? udp::v6() : udp::v4(), ec);
  // Port 0 lets the system pick a free source port.
  if (!ec) socket.bind(udp::endpoint(v6 ? udp::v6() : udp::v4(), 0), ec);
  if (ec) return base::Err(socket_failure());
  socket.send_to(asio::buffer(*bytes), target, 0, ec);
  boost::system::error_code ignored;
  socket.close(ignored);
  if (ec) return base::Err(socket_failure());
  return {};
}

std::shared_ptr<OscServerHandle> UdpOscServerLauncher::launch(const SocketAddressV4& address,
                                                              std::shared_ptr<OscPacketQueue> queue, OscServerEvents events) {
  auto server = std::make_shared<UdpOscServer>(executor_, address, std::move(queue), std::move(events));
  server->start();
  return server;
}

}  // namespace wrenfold::osc
