// Why a message could not be delivered to an actor, or why its reply never came.
#pragma once

#include <string>

namespace wrenfold::actor {

struct ActorSendError {
  enum class Kind { NotRunning, Stopped, Restarting, MailboxFull, HandlerError, Timeout };

  Kind kind;
  // The fixed text of the kind; for HandlerError, the handler's own text.
  std::string text;

  static ActorSendError not_running();
  static ActorSendError stopped();
  static ActorSendError restarting();
  static ActorSendError mailbox_full();
  static ActorSendError timeout();
  static ActorSendError handler_error(std::string text);

  bool operator==(const ActorSendError&) const = default;
};

}  // namespace wrenfold::actor
