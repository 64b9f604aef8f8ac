/*
 * Lets coroutines wait at a gate whose flag, waiting list and observer share one mutex; callbacks
 * are called after it is released, so they may call back into the gate.
 */
#include "app/state/save_hold.hpp"

#include "app/state/app_handle.hpp"

namespace wrenfold::app {

void SaveHold::set_held(bool held) {
  std::vector<std::function<void(bool)>> released;
  {
    std::lock_guard lock(mutex_);
    held_ = held;
    // Emptied under the lock, so a waiter is taken by one opening only.
    if (!held) released.swap(waiting_);
  }
  for (auto& resume : released) resume(true);
}

void SaveHold::set_observer(std::function<void(const std::string&)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

asio::awaitable<void> SaveHold::pass(const std::string& window_label) {
  {
    std::lock_guard lock(mutex_);
    if (!held_) co_return;
  }
  // The start names the label by pointer: nothing that owns memory is built inside the co_await.
  const std::string* label = &window_label;
  auto start = [this, label](std::function<void(bool)> resume) {
    bool queued = false;
    std::function<void(const std::string&)> observer;
    {
      std::lock_guard lock(mutex_);
      // Read again because the gate can open after the first check; a callback queued then would
      // wait for some later opening.
      queued = held_;
      if (queued) {
        waiting_.push_back(resume);
        observer = observer_;
      }
    }
    if (!queued) return resume(true);  // opened meanwhile
    if (observer) observer(*label);
  };
  (void)co_await await_callback<bool>(std::move(start));
}

}  // namespace wrenfold::app
