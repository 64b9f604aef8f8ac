// The control messages of a collaboration session, one per WebSocket text frame, externally
// tagged with snake_case keys:
//
//   {"Introduction":{"client_name":"stage-pc","client_version":"0.1.0","username":"Ann"}}
//   {"PresenceUpdate":{"active_usernames":["Ann","Bo"]}}
//
//   std::string text = encode_ws_text_message(message);     // compact; cannot fail
//   auto back = decode_ws_text_message(text);                // the message, or the JSON error text
//
// Decoding reads the frame's text directly: a record may also be an array of its values in key
// order, unknown keys are skipped, a repeated key fails, every key is required and every value
// is a string (a list of strings for active_usernames).
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "common/json/codec_fwd.hpp"

namespace wrenfold {

// Client to host, first message of a connection.
struct IntroductionMessage {
  std::string client_name;  // the joining machine's host name
  std::string client_version;
  std::string username;  // the name the client asks for
  friend bool operator==(const IntroductionMessage&, const IntroductionMessage&) = default;
};
// Host to client: the name asked for is taken.
struct UsernameConflictMessage {
  std::string username;
  std::string suggested_collaborator_username;
  friend bool operator==(const UsernameConflictMessage&, const UsernameConflictMessage&) = default;
};
// Client to host: the name the client settles on.
struct UsernameResolutionMessage {
  std::string username;
  friend bool operator==(const UsernameResolutionMessage&, const UsernameResolutionMessage&) = default;
};
// Host to client: the name under which the client is now known.
struct UsernameAcceptedMessage {
  std::string username;
  friend bool operator==(const UsernameAcceptedMessage&, const UsernameAcceptedMessage&) = default;
};
// Host to clients: who is present, in the host's order.
struct PresenceUpdateMessage {
  std::vector<std::string> active_usernames;
  friend bool operator==(const PresenceUpdateMessage&, const PresenceUpdateMessage&) = default;
};

// Alternatives in the order of the kind names "Introduction", "UsernameConflict",
// "UsernameResolution", "UsernameAccepted", "PresenceUpdate".
struct WsTextMessage {
  std::variant<IntroductionMessage, UsernameConflictMessage, UsernameResolutionMessage, UsernameAcceptedMessage,
               PresenceUpdateMessage>
      kind;
  friend bool operator==(const WsTextMessage&, const WsTextMessage&) = default;
};

WF_JSON_DECLARE(IntroductionMessage)
WF_JSON_DECLARE(UsernameConflictMessage)
WF_JSON_DECLARE(UsernameResolutionMessage)
WF_JSON_DECLARE(UsernameAcceptedMessage)
WF_JSON_DECLARE(PresenceUpdateMessage)
WF_JSON_DECLARE(WsTextMessage)

std::string encode_ws_text_message(const WsTextMessage& message);
base::Result<WsTextMessage, std::string> decode_ws_text_message(std::string_view text);

}  // namespace wrenfold
