// Where the answer to one ask goes: the handler's reply, a send failure or the time-out,
// whichever comes first; the later ones are dropped.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/post.hpp>

#include "app/actor/send_error.hpp"
#include "base/result.hpp"

namespace wrenfold::actor {

namespace asio = boost::asio;

// What does not depend on the reply's type: the executor kept busy, the time-out and which
// answer came first. Compiled once in reply_slot.cpp, not again for every message type of every
// unit that asks (the timer's handlers and the strand took a good part of those units).
class ReplySlotBase : public std::enable_shared_from_this<ReplySlotBase> {
 public:
  // Arms the time-out on a strand of the asker's executor, so the timer is never touched from
  // two threads at once.
  void arm_timeout(std::chrono::steady_clock::duration timeout);

 protected:
  // `executor` is the one the asker's completion is associated with; it runs the completion
  // and the time-out, and is kept busy until the answer arrives.
  explicit ReplySlotBase(asio::any_io_executor executor);
  virtual ~ReplySlotBase();

  // True for the first answer only, which then cancels the time-out.
  bool claim();
  // The work guard of the asker's executor, for the first answer to take along.
  asio::any_io_executor take_work() { return std::move(work_); }
  const asio::any_io_executor& executor() const { return executor_; }

 private:
  virtual void time_out() = 0;

  asio::any_io_executor executor_;
  asio::any_io_executor work_;
  std::mutex mutex_;
  bool answered_ = false;
  struct Timer;  // the steady timer, kept out of this header that every asking unit reads
  std::unique_ptr<Timer> timer_;
};

template <class Reply>
class ReplySlot final : public ReplySlotBase {
 public:
  using Answer = base::Result<Reply, ActorSendError>;

  template <class CompletionHandler>
  ReplySlot(asio::any_io_executor executor, CompletionHandler handler)
      : ReplySlotBase(std::move(executor)),
        handler_(std::make_unique<Holder<CompletionHandler>>(std::move(handler))) {}

  void complete(Answer answer) {
    if (!claim()) return;
    // Only the first answer gets here, so the handler is no longer shared.
    asio::post(executor(), [handler = std::move(handler_), answer = std::move(answer),
                            work = take_work()]() mutable { handler->invoke(std::move(answer)); });
  }

 private:
  void time_out() override { complete(base::Err(ActorSendError::timeout())); }

  // The asker's completion handler, type-erased; move-only like the handlers themselves.
  struct Callback {
    virtual ~Callback() = default;
    virtual void invoke(Answer answer) = 0;
  };
  template <class CompletionHandler>
  struct Holder final : Callback {
    explicit Holder(CompletionHandler h) : handler(std::move(h)) {}
    void invoke(Answer answer) override { std::move(handler)(std::move(answer)); }
    CompletionHandler handler;
  };

  std::unique_ptr<Callback> handler_;
};

}  // namespace wrenfold::actor
