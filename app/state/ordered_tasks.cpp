#include "app/state/ordered_tasks.hpp"

#include <exception>
#include <utility>

#include <boost/asio/co_spawn.hpp>

#include "app/resource_shortage/resource_shortage.hpp"

namespace wrenfold::app {

void OrderedTasks::queue(const boost::asio::any_io_executor& executor, const std::string& key, Task task) {
  {
    std::lock_guard lock(mutex_);
    auto [entry, idle] = waiting_.try_emplace(key);
    if (!idle) {
      entry->second.push_back(std::move(task));
      return;
    }
  }
  boost::asio::co_spawn(executor, run(key, std::move(task)), rethrow_resource_shortage_token);
}

OrderedTasks::Task OrderedTasks::next(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto entry = waiting_.find(key);
  if (entry->second.empty()) {
    waiting_.erase(entry);
    return {};
  }
  Task task = std::move(entry->second.front());
  entry->second.pop_front();
  return task;
}

boost::asio::awaitable<void> OrderedTasks::run(std::string key, Task first) {
  // The task that ran stays alive until the next is taken: what it holds keeps this object
  // alive, and once the queue is empty nothing here touches it again.
  for (Task task = std::move(first); task;) {
    std::exception_ptr failure;
    try {
      co_await task();
    } catch (...) {
      failure = std::current_exception();
    }
    Task following = next(key);
    if (failure) rethrow_resource_shortage(failure);
    task = std::move(following);
  }
}

}  // namespace wrenfold::app
