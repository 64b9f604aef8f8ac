/*
 * Keeps a step on a fixed grid of due times, sleeping through the given clock between runs.
 */
#include "app/window_sync/periodic_task.hpp"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace wrenfold::app::window_sync {

TaskClock steady_task_clock(asio::any_io_executor executor) {
  return TaskClock{[] { return Clock::now(); },
                   [executor](Clock::time_point at) -> asio::awaitable<void> {
                     asio::steady_timer timer(executor, at);
                     boost::system::error_code ignored;
                     // A wait that ends with an error returns like an expired one instead of
                     // throwing into the caller.
                     co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
                   }};
}

asio::awaitable<void> run_every(TaskClock clock, Clock::duration period, std::function<asio::awaitable<bool>()> step) {
  Clock::time_point due = clock.now();
  for (;;) {
    if (!co_await step()) co_return;
    // Counting from the last due time, not from the step's end, keeps delays from adding up.
    due += period;
    const Clock::time_point now = clock.now();
    while (due <= now) due += period;
    co_await clock.sleep_until(due);
  }
}

}  // namespace wrenfold::app::window_sync
