// The body of the command that sends one hand-typed OSC message (a cue's OSC extension or the
// send box of the outgoing log): parse the text, check the address, send, and say what to
// record in the document's outgoing log.
//
//   auto r = send_osc_command(sender, "127.0.0.1", 9000, "/cue/go 1 2.5 hello");
//   // r.result == "success"; r.sent holds the message to record with r.failure
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/osc/document/osc_transport.hpp"

namespace wrenfold::osc {

struct SendOscCommandResult {
  std::string result;               // "success" or the failure text
  std::optional<OscMessage> sent;   // present when a send was attempted (then it is recorded)
  std::optional<std::string> failure;
  OscEndpoint destination;
};

SendOscCommandResult send_osc_command(OscSender& sender, std::string_view ip, std::uint16_t port,
                                      std::string_view osc_string);

}  // namespace wrenfold::osc
