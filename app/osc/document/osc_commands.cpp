/*
 * Checks the message text before the address, and returns at the first failure with only the
 * result text filled in, so nothing is sent or left to record.
 */
#include "app/osc/document/osc_commands.hpp"

#include "app/osc/api/osc_send_string.hpp"

namespace wrenfold::osc {

SendOscCommandResult send_osc_command(OscSender& sender, std::string_view ip, std::uint16_t port,
                                      std::string_view osc_string) {
  SendOscCommandResult out;
  auto message = parse_osc_send_string(osc_string);
  if (!message) {
    out.result = message.error();
    return out;
  }
  const auto octets = parse_dotted_ipv4(ip);
  if (!octets) {
    out.result = "Could not parse IP Address";
    return out;
  }
  out.destination = OscEndpoint(boost::asio::ip::address_v4(*octets), port);
  // The send must come before the move below, which empties the parsed message.
  auto sent = sender.send(*message, out.destination);
  out.sent = std::move(*message);
  if (sent) {
    out.result = "success";
  } else {
    out.result = sent.error().text;
    out.failure = sent.error().text;
  }
  return out;
}

}  // namespace wrenfold::osc
