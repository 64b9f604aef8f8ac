/*
 * Senders on any thread change `phase_` and `queue_` under `mutex_`, and a single drain coroutine
 * on the strand acts on what it finds there. Whoever turns `draining_` from false to true must
 * post that drain; everyone else relies on the one already claimed. On each turn the drain reads
 * the phase again, then starts, rebuilds or destroys the actor, or hands it one message. The
 * mailbox must be owned by a `shared_ptr` before `begin`, because posting calls
 * `shared_from_this`.
 */
#include "app/actor/mailbox.hpp"

#include <optional>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

#include "app/resource_shortage/resource_shortage.hpp"

namespace wrenfold::actor {

Mailbox::Mailbox(asio::any_io_executor executor) : strand_(app::new_strand(executor)) {}

Mailbox::~Mailbox() {
  std::lock_guard lock(mutex_);
  fail_queued_locked(ActorSendError::stopped());
}

void Mailbox::begin() {
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    post = claim_drain_locked();
  }
  if (post) post_drain();
}

base::Result<void, ActorSendError> Mailbox::enqueue(std::unique_ptr<Envelope> envelope) {
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    std::optional<ActorSendError> refusal;
    if (phase_ == Phase::Stopped) {
      refusal = ActorSendError::stopped();
    } else if (phase_ == Phase::Restarting) {
      refusal = ActorSendError::restarting();
    } else if (queue_.size() >= kMailboxCapacity) {
      refusal = ActorSendError::mailbox_full();
    }
    if (refusal) {
      envelope->fail(*refusal);
      return base::Err(*refusal);
    }
    queue_.push_back(std::move(envelope));
    // False when a drain is already claimed; that drain checks the queue under this same lock
    // before it ends, so it will find the message.
    post = claim_drain_locked();
  }
  if (post) post_drain();
  return {};
}

void Mailbox::stop() {
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::Stopped) return;
    phase_ = Phase::Stopped;
    fail_queued_locked(ActorSendError::stopped());
    // Needed even with an empty queue: an idle actor has no drain, and its state must be destroyed
    // on the strand, not on the caller's thread.
    post = claim_drain_locked();
  }
  if (post) post_drain();
}

void Mailbox::restart() {
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::Stopped || phase_ == Phase::Restarting) return;
    phase_ = Phase::Restarting;
    fail_queued_locked(ActorSendError::restarting());
    post = claim_drain_locked();
  }
  if (post) post_drain();
}

bool Mailbox::stopped() const {
  std::lock_guard lock(mutex_);
  return phase_ == Phase::Stopped;
}

bool Mailbox::claim_drain_locked() {
  if (draining_) return false;
  draining_ = true;
  return true;
}

void Mailbox::post_drain() {
  // Posted, never dispatched: a thread already running on this strand would otherwise start the
  // drain inline, inside the caller.
  asio::post(strand_, [self = shared_from_this()] {
    // The inner `self` keeps the mailbox alive for as long as the drain coroutine runs.
    asio::co_spawn(self->strand_, [self] { return self->drain(); }, app::rethrow_resource_shortage_token);
  });
}

void Mailbox::fail_queued_locked(const ActorSendError& error) {
  // Answering may run the sender's completion inline only through a post, so the lock is safe.
  for (auto& envelope : queue_) envelope->fail(error);
  queue_.clear();
}

asio::awaitable<void> Mailbox::drain() {
  for (;;) {
    std::unique_ptr<Envelope> next;
    Phase phase;
    bool idle = false;
    // Locks are never held across a co_return or co_await: GCC 12 does not always end a
    // guard's life at a coroutine's exits.
    {
      std::lock_guard lock(mutex_);
      phase = phase_;
      if (phase == Phase::Stopped || (phase == Phase::Running && queue_.empty())) {
        // Cleared under the lock that saw the empty queue. A message arriving just after finds it
        // false and posts a new drain, so none is left waiting.
        draining_ = false;
        idle = phase != Phase::Stopped;
      } else if (phase == Phase::Running) {
        next = std::move(queue_.front());
        queue_.pop_front();
      }
    }
    if (idle) co_return;
    if (phase == Phase::Stopped) {
      destroy_actor();
      co_return;
    }
    if (phase == Phase::Starting || phase == Phase::Restarting) {
      if (phase == Phase::Restarting) destroy_actor();
      co_await start_actor();
      {
        std::lock_guard lock(mutex_);
        // The phase may have changed while the start hook waited. A stop stays Stopped, and a
        // restart during Starting stays Restarting, so the next turn acts on it instead of running
        // messages.
        if (phase_ == phase) phase_ = Phase::Running;
      }
      continue;
    }
    co_await handle(*next);
  }
}

}  // namespace wrenfold::actor
