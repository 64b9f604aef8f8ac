// The lifecycle and bounded mailbox shared by every actor, whatever its type.
//
// Messages wait in a queue of at most `kMailboxCapacity`; a send to a full mailbox is refused at
// once rather than queued without bound. One drain loop at a time runs on the actor's strand and
// hands the messages to the actor one by one, waiting for each handler (including everything it
// awaits) before taking the next. Stop and restart take effect between two messages. A handler
// that throws answers its asker with the exception's text, and the next message is taken.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/strand.hpp>

#include "app/actor/send_error.hpp"
#include "base/result.hpp"

namespace wrenfold::actor {

namespace asio = boost::asio;

inline constexpr std::size_t kMailboxCapacity = 64;

// One queued message. A message that is dropped without being handled answers its sender with
// the reason, so no asker waits forever.
class Envelope {
 public:
  virtual ~Envelope() = default;
  virtual void fail(const ActorSendError& error) = 0;
};

class Mailbox : public std::enable_shared_from_this<Mailbox> {
 public:
  using Strand = asio::strand<asio::any_io_executor>;

  explicit Mailbox(asio::any_io_executor executor);
  virtual ~Mailbox();

  const Strand& strand() const { return strand_; }

  // Queues a message, or refuses it with "actor stopped", "actor restarting" or "mailbox full".
  base::Result<void, ActorSendError> enqueue(std::unique_ptr<Envelope> envelope);

  // Ends the actor after the message in hand; queued messages answer "actor stopped".
  void stop();
  // Replaces the actor's state by a fresh one after the message in hand; queued messages and
  // sends until the new state has started answer "actor restarting".
  void restart();

  bool stopped() const;

 protected:
  // Starts the actor (its start hook) before the first message.
  void begin();

  virtual asio::awaitable<void> start_actor() = 0;
  virtual asio::awaitable<void> handle(Envelope& envelope) = 0;
  virtual void destroy_actor() = 0;

 private:
  enum class Phase { Starting, Running, Restarting, Stopped };

  // Marks the drain as running; true when the caller must post it, which it does once the lock
  // is released, so the thread it wakes does not block on that lock straight away.
  bool claim_drain_locked();
  void post_drain();
  void fail_queued_locked(const ActorSendError& error);
  asio::awaitable<void> drain();

  Strand strand_;
  mutable std::mutex mutex_;
  Phase phase_ = Phase::Starting;
  bool draining_ = false;
  std::deque<std::unique_ptr<Envelope>> queue_;
};

}  // namespace wrenfold::actor
