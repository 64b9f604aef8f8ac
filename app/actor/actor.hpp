// Actors on Boost.Asio: an object whose state only its own handlers touch, one message at a time
// on the actor's strand, reached through typed messages with typed replies.
//
//   struct Add { int by; using Reply = int; };
//   struct Counter { int value = 0; int handle(Add m) { return value += m.by; } };
//   auto counter = actor::spawn<Counter>(io.get_executor());
//   base::Result<int, ActorSendError> r = co_await counter.ask(Add{2}, asio::use_awaitable);
//
// A handler returns its message's Reply, or `asio::awaitable<Reply>` when it must wait for
// something; while it waits, the actor takes no other message. An actor may define
// `asio::awaitable<void> on_start()`, run on its strand before the first message and again after
// each restart.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/actor/mailbox.hpp"
#include "app/actor/reply_slot.hpp"
#include "app/actor/send_error.hpp"
#include "base/result.hpp"

namespace wrenfold::actor {

namespace detail {

template <class T>
struct IsAwaitable : std::false_type {};
template <class T, class E>
struct IsAwaitable<asio::awaitable<T, E>> : std::true_type {};

template <class A>
concept HasStartHook = requires(A& a) {
  { a.on_start() } -> std::same_as<asio::awaitable<void>>;
};

template <class A>
class TypedEnvelope : public Envelope {
 public:
  virtual asio::awaitable<void> deliver(A& actor) = 0;
};

// A message whose reply goes to a slot (ask) or nowhere (tell).
template <class A, class M>
class MessageEnvelope final : public TypedEnvelope<A> {
 public:
  using Slot = ReplySlot<typename M::Reply>;

  MessageEnvelope(M message, std::shared_ptr<Slot> slot)
      : message_(std::move(message)), slot_(std::move(slot)) {}
  ~MessageEnvelope() override { fail(ActorSendError::stopped()); }

  void fail(const ActorSendError& error) override { answer(base::Err(error)); }

  // One coroutine per message type, the handler's call in it: a coroutine of its own around the
  // call cost every asking unit a second frame, resumption and destruction per message type.
  asio::awaitable<void> deliver(A& actor) override {
    using Reply = typename M::Reply;
    constexpr bool waits = IsAwaitable<decltype(actor.handle(std::move(message_)))>::value;
    if constexpr (std::is_void_v<Reply>) {
      if constexpr (waits) {
        co_await actor.handle(std::move(message_));
      } else {
        actor.handle(std::move(message_));
      }
      answer({});
    } else if constexpr (waits) {
      Reply reply = co_await actor.handle(std::move(message_));
      answer(std::move(reply));
    } else {
      Reply reply = actor.handle(std::move(message_));
      answer(std::move(reply));
    }
    co_return;
  }

 private:
  void answer(typename Slot::Answer result) {
    if (slot_) std::exchange(slot_, nullptr)->complete(std::move(result));
  }

  M message_;
  std::shared_ptr<Slot> slot_;
};

template <class A>
class ActorCore final : public Mailbox {
 public:
  using Factory = std::function<std::unique_ptr<A>()>;

  ActorCore(asio::any_io_executor executor, Factory factory)
      : Mailbox(std::move(executor)), factory_(std::move(factory)), actor_(factory_()) {}

  void launch() { begin(); }

 private:
  asio::awaitable<void> start_actor() override {
    if (!actor_) actor_ = factory_();
    if constexpr (HasStartHook<A>) co_await actor_->on_start();
  }
  asio::awaitable<void> handle(Envelope& envelope) override {
    co_await static_cast<TypedEnvelope<A>&>(envelope).deliver(*actor_);
  }
  void destroy_actor() override { actor_.reset(); }

  Factory factory_;
  std::unique_ptr<A> actor_;  // touched on the strand only, after construction
};

}  // namespace detail

template <class Reply>
using AskResult = base::Result<Reply, ActorSendError>;

template <class A>
class ActorRef {
 public:
  ActorRef() = default;  // refers to no actor: every send answers "actor not running"

  // Sends a message and completes `token` with its reply or the send failure.
  //
  // The message is taken by reference. Even so, under GCC 12 a coroutine must not build a message
  // that owns memory inside the co_await expression (`co_await ref.ask(M{text})`): the temporary
  // kept in the frame was destroyed besides the handler's copy. Name the message first and move it.
  template <class M, class Token = asio::use_awaitable_t<>>
    requires(!std::is_convertible_v<Token, std::chrono::steady_clock::duration>)
  auto ask(M&& message, Token&& token = {}) const {
    return ask_impl(std::remove_cvref_t<M>(std::forward<M>(message)), std::nullopt, std::forward<Token>(token));
  }
  // As above; answers "timeout" when no reply has come after `timeout`. The message itself is
  // still handled when its turn comes; its reply is then dropped.
  template <class M, class Token = asio::use_awaitable_t<>>
  auto ask(M&& message, std::chrono::steady_clock::duration timeout, Token&& token = {}) const {
    return ask_impl(std::remove_cvref_t<M>(std::forward<M>(message)), timeout, std::forward<Token>(token));
  }

  // Puts a message in the mailbox without waiting for its handling.
  template <class M>
  base::Result<void, ActorSendError> tell(M message) const {
    if (!core_) return base::Err(ActorSendError::not_running());
    return core_->enqueue(
        std::make_unique<detail::MessageEnvelope<A, M>>(std::move(message), nullptr));
  }

  void stop() const {
    if (core_) core_->stop();
  }
  void restart() const {
    if (core_) core_->restart();
  }
  bool running() const { return core_ && !core_->stopped(); }

  // The strand on which the actor's handlers run.
  const Mailbox::Strand& strand() const { return core_->strand(); }

  bool operator==(const ActorRef&) const = default;

 private:
  template <class B, class... Args>
  friend ActorRef<B> spawn(asio::any_io_executor executor, Args&&... args);

  explicit ActorRef(std::shared_ptr<detail::ActorCore<A>> core) : core_(std::move(core)) {}

  template <class M, class Token>
  auto ask_impl(M message, std::optional<std::chrono::steady_clock::duration> timeout,
                Token&& token) const {
    using Reply = typename M::Reply;
    return asio::async_initiate<Token, void(AskResult<Reply>)>(
        [core = core_, timeout](auto handler, M message) {
          asio::any_io_executor fallback =
              core ? asio::any_io_executor(core->strand().get_inner_executor())
                   : asio::any_io_executor(asio::system_executor());
          asio::any_io_executor executor = asio::get_associated_executor(handler, fallback);
          auto slot = std::make_shared<ReplySlot<Reply>>(executor, std::move(handler));
          if (!core) {
            slot->complete(base::Err(ActorSendError::not_running()));
            return;
          }
          if (timeout) slot->arm_timeout(*timeout);
          // A refused message answers the slot itself.
          (void)core->enqueue(
              std::make_unique<detail::MessageEnvelope<A, M>>(std::move(message), slot));
        },
        token, std::move(message));
  }

  std::shared_ptr<detail::ActorCore<A>> core_;
};

// Starts an actor built from `args` on a new strand of `executor`. A restart builds its state
// anew from copies of the same arguments.
template <class A, class... Args>
ActorRef<A> spawn(asio::any_io_executor executor, Args&&... args) {
  auto factory = [... args = std::forward<Args>(args)] { return std::make_unique<A>(args...); };
  auto core = std::make_shared<detail::ActorCore<A>>(std::move(executor), std::move(factory));
  core->launch();
  return ActorRef<A>(std::move(core));
}

// Turns a reply that is itself a result into one result: a handler's error becomes the
// "handler error" kind with the handler's own text.
template <class T, class E>
base::Result<T, ActorSendError> flatten(AskResult<base::Result<T, E>> answer) {
  if (!answer) return std::move(answer).failure();
  auto reply = std::move(answer).value();
  if (!reply) return base::Err(ActorSendError::handler_error(std::move(reply).error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(reply).value();
  }
}

}  // namespace wrenfold::actor
