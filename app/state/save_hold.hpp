// A gate on the save path that tests close to keep a started save from writing, so a second save
// of the same document provably arrives while the first is still running. Open, it costs one
// lock; nothing but the headless mode ever closes it.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

namespace wrenfold::app {

class SaveHold {
 public:
  // Closed: every save that reaches `pass` waits there until the gate opens again.
  void set_held(bool held);
  // Told, outside the lock, of each save that starts waiting (the window that asked for it).
  void set_observer(std::function<void(const std::string& window_label)> observer);
  // Returns at once while the gate is open; otherwise when it opens. `window_label` must outlive
  // the wait (the caller's own object).
  boost::asio::awaitable<void> pass(const std::string& window_label);

 private:
  std::mutex mutex_;
  bool held_ = false;
  std::vector<std::function<void(bool)>> waiting_;
  std::function<void(const std::string&)> observer_;
};

}  // namespace wrenfold::app
