// Cancellation shared by the tasks of one session: clones share one state; a guard cancels it
// when released. Callbacks registered before the cancellation run once, at it; registered after,
// at once.
//
//   CancelToken token;
//   auto guard = token.guard();               // std::shared_ptr<void>; releasing it cancels
//   token.on_cancel([socket] { socket->close(); });
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace wrenfold::app::collab {

class CancelToken {
 public:
  CancelToken() : state_(std::make_shared<State>()) {}

  void cancel() const {
    std::vector<std::function<void()>> callbacks;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->cancelled) return;
      state_->cancelled = true;
      callbacks.swap(state_->callbacks);
    }
    for (auto& callback : callbacks) callback();
  }
  bool cancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
  }
  void on_cancel(std::function<void()> callback) const {
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->cancelled) {
        state_->callbacks.push_back(std::move(callback));
        return;
      }
    }
    callback();
  }
  // An owner whose release cancels the token.
  std::shared_ptr<void> guard() const {
    auto token = *this;
    return std::shared_ptr<void>(new int(0), [token](void* p) {
      delete static_cast<int*>(p);
      token.cancel();
    });
  }

 private:
  struct State {
    std::mutex mutex;
    bool cancelled = false;
    std::vector<std::function<void()>> callbacks;
  };
  std::shared_ptr<State> state_;
};

}  // namespace wrenfold::app::collab
