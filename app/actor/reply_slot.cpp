/*
 * Lets exactly one answer through per ask and runs the time-out that competes for that place.
 * `claim` decides the winner under `mutex_`, while the timer itself is started and cancelled only
 * by handlers posted to its own strand.
 */
#include "app/actor/reply_slot.hpp"

#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "app/resource_shortage/resource_shortage.hpp"

namespace wrenfold::actor {

struct ReplySlotBase::Timer {
  explicit Timer(asio::strand<asio::any_io_executor> strand) : timer(std::move(strand)) {}
  asio::steady_timer timer;
};

ReplySlotBase::ReplySlotBase(asio::any_io_executor executor)
    : executor_(std::move(executor)),
      work_(asio::prefer(executor_, asio::execution::outstanding_work.tracked)) {}

ReplySlotBase::~ReplySlotBase() = default;

void ReplySlotBase::arm_timeout(std::chrono::steady_clock::duration timeout) {
  auto strand = app::new_strand(executor_);
  {
    std::lock_guard lock(mutex_);
    timer_ = std::make_unique<Timer>(strand);
  }
  asio::post(strand, [self = shared_from_this(), timeout] {
    std::lock_guard lock(self->mutex_);
    // An answer may win before this handler runs; starting the timer then would leave a wait that
    // its cancellation had already missed.
    if (self->answered_) return;
    self->timer_->timer.expires_after(timeout);
    self->timer_->timer.async_wait([self](boost::system::error_code ec) {
      // Runs without the mutex held, since `time_out` leads back to `claim`, which locks it.
      if (!ec) self->time_out();
    });
  });
}

bool ReplySlotBase::claim() {
  std::lock_guard lock(mutex_);
  if (answered_) return false;
  answered_ = true;
  if (timer_) {
    asio::post(timer_->timer.get_executor(), [self = shared_from_this()] {
      std::lock_guard inner(self->mutex_);
      self->timer_->timer.cancel();
    });
  }
  return true;
}

}  // namespace wrenfold::actor
