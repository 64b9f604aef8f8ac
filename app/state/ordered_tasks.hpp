// Tasks that must reach their window in the order they were asked for: the tasks queued under
// one key run one after another, tasks of other keys beside them. A menu event takes a few round
// trips to its document's actor before it reaches a page, so events spawned apart could
// overtake one another: an Undo chosen just after a Save reached the page first, and the file
// was written without the edit the user had made before saving.
//
//   app.ordered_tasks.queue(app.executor, "document 1", [app] { return save(app); });
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

namespace wrenfold::app {

class OrderedTasks {
 public:
  using Task = std::function<boost::asio::awaitable<void>()>;

  // Runs `task` once every task queued before it under `key` has ended. A task that fails ends
  // alone and the next one runs, except for want of memory or threads, which ends the program
  // as an unordered task's does. The task must keep alive what this object belongs to.
  void queue(const boost::asio::any_io_executor& executor, const std::string& key, Task task);

 private:
  // The key's next task, or none (the key is then idle and its entry gone).
  Task next(const std::string& key);
  boost::asio::awaitable<void> run(std::string key, Task first);

  std::mutex mutex_;
  std::map<std::string, std::deque<Task>> waiting_;  // an entry per key that has a task running
};

}  // namespace wrenfold::app
