// A task that runs a step at once and then once per period, until the step says stop. Its
// clock is given, so tests run minutes of it in no time.
//
//   co_await run_every(steady_task_clock(executor), std::chrono::seconds(60), [&]() -> asio::awaitable<bool> {
//     co_return (co_await document.ask(LogCrdtSyncMetrics{})).has_value();
//   });
#pragma once

#include <functional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/window_sync/sync_records.hpp"

namespace wrenfold::app::window_sync {

namespace asio = boost::asio;

struct TaskClock {
  std::function<Clock::time_point()> now;
  std::function<asio::awaitable<void>(Clock::time_point)> sleep_until;
};

TaskClock steady_task_clock(asio::any_io_executor executor);

// Steps are due at start, start + period, start + 2 periods, ...; a step that returns after
// later due times were missed skips them and waits for the next one still ahead.
asio::awaitable<void> run_every(TaskClock clock, Clock::duration period, std::function<asio::awaitable<bool>()> step);

}  // namespace wrenfold::app::window_sync
