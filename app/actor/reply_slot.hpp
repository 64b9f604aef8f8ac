// Where the answer to one ask goes: the handler's reply, a send failure or the time-out,
// whichever comes first; the later ones are dropped.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "app/actor/send_error.hpp"
#include "app/resource_shortage/resource_shortage.hpp"
#include "base/result.hpp"

namespace wrenfold::actor {

namespace asio = boost::asio;

template <class Reply>
class ReplySlot : public std::enable_shared_from_this<ReplySlot<Reply>> {
 public:
  using Answer = base::Result<Reply, ActorSendError>;

  // `executor` is the one the asker's completion is associated with; it runs the completion
  // and the time-out, and is kept busy until the answer arrives.
  template <class CompletionHandler>
  ReplySlot(asio::any_io_executor executor, CompletionHandler handler)
      : executor_(std::move(executor)),
        work_(asio::prefer(executor_, asio::execution::outstanding_work.tracked)),
        handler_(std::make_unique<Holder<CompletionHandler>>(std::move(handler))) {}

  // Arms the time-out on a strand of the asker's executor, so the timer is never touched from
  // two threads at once.
  void arm_timeout(std::chrono::steady_clock::duration timeout) {
    auto strand = app::new_strand(executor_);
    {
      std::lock_guard lock(mutex_);
      timer_.emplace(strand);
    }
    asio::post(strand, [self = this->shared_from_this(), timeout] {
      std::lock_guard lock(self->mutex_);
      if (!self->handler_) return;
      self->timer_->expires_after(timeout);
      self->timer_->async_wait([self](boost::system::error_code ec) {
        if (!ec) self->complete(base::Err(ActorSendError::timeout()));
      });
    });
  }

  void complete(Answer answer) {
    std::unique_ptr<Callback> handler;
    {
      std::lock_guard lock(mutex_);
      if (!handler_) return;
      handler = std::move(handler_);
      if (timer_) {
        asio::post(timer_->get_executor(), [self = this->shared_from_this()] {
          std::lock_guard inner(self->mutex_);
          self->timer_->cancel();
        });
      }
    }
    asio::post(executor_, [handler = std::move(handler), answer = std::move(answer),
                           work = std::move(work_)]() mutable {
      handler->invoke(std::move(answer));
    });
  }

 private:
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

  asio::any_io_executor executor_;
  asio::any_io_executor work_;
  std::mutex mutex_;
  std::unique_ptr<Callback> handler_;
  std::optional<asio::steady_timer> timer_;
};

}  // namespace wrenfold::actor
