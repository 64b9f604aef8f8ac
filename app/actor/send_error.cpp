/*
 * Pairs each kind of send failure with its text. Equality compares both fields, so two `timeout()`
 * values are equal, while two handler errors are equal only when their texts match too.
 */
#include "app/actor/send_error.hpp"

#include <utility>

namespace wrenfold::actor {

ActorSendError ActorSendError::not_running() { return {Kind::NotRunning, "actor not running"}; }
ActorSendError ActorSendError::stopped() { return {Kind::Stopped, "actor stopped"}; }
ActorSendError ActorSendError::restarting() { return {Kind::Restarting, "actor restarting"}; }
ActorSendError ActorSendError::mailbox_full() { return {Kind::MailboxFull, "mailbox full"}; }
ActorSendError ActorSendError::timeout() { return {Kind::Timeout, "timeout"}; }
ActorSendError ActorSendError::handler_error(std::string text) {
  return {Kind::HandlerError, std::move(text)};
}

}  // namespace wrenfold::actor
