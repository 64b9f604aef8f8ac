/*
 * Lets a coroutine wait until a window has been reported closed, with a time limit. report()
 * records the latest state under the mutex and wakes the waiters by cancelling their timers;
 * wait_for_closed_report() registers such a timer and sleeps on it. The mutex guards the map alone
 * and is not held while a coroutine sleeps.
 */
#include "app/state/window_close_reports.hpp"

#include <algorithm>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace wrenfold::app {

namespace asio = boost::asio;

// The latest report wins: an open report after a closed one makes later waits sleep again.
void WindowCloseReports::report(const std::string& label, bool is_open) {
  std::vector<std::shared_ptr<asio::steady_timer>> woken;
  {
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[label];
    entry.closed = !is_open;
    // Swapping empties the entry under the lock, so a timer is handed out for waking once.
    if (!is_open) woken.swap(entry.waiting);
  }
  // A timer is touched on its own executor only.
  for (auto& timer : woken) asio::post(timer->get_executor(), [timer] { timer->cancel(); });
}

asio::awaitable<void> WindowCloseReports::wait_for_closed_report(const std::string& label,
                                                                 std::chrono::milliseconds limit) {
  auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor, limit);
  {
    // The block releases the lock before the co_await below. Held across the suspension, it would
    // block the very report being waited for.
    std::lock_guard lock(mutex_);
    auto it = entries_.find(label);
    if (it == entries_.end() || it->second.closed) co_return;
    it->second.waiting.push_back(timer);
  }
  (void)co_await timer->async_wait(asio::as_tuple(asio::use_awaitable));
  std::lock_guard lock(mutex_);
  // After a timeout the timer is still listed and must go. The entry is looked up again because
  // forget() may have erased it during the wait.
  if (auto it = entries_.find(label); it != entries_.end()) std::erase(it->second.waiting, timer);
}

void WindowCloseReports::forget(const std::string& label) {
  std::lock_guard lock(mutex_);
  entries_.erase(label);
}

}  // namespace wrenfold::app
