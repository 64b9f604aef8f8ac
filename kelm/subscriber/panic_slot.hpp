// PanicSlot: where a caller keeps the first exception thrown by a callback it guards, so that one
// failing subscriber stops neither the others nor the caller's own clean-up; the caller raises it
// again when it is done.
//
//   kelm::PanicSlot slot;
//   for (auto& f : subscribers) slot.guard([&] { f(event); });
//   slot.raise();   // rethrows the first exception, if one was caught
#pragma once

#include <exception>
#include <utility>

namespace kelm {

class PanicSlot {
 public:
  // Runs f; true when it returned, false when it threw. Only the first exception is kept.
  template <class F>
  bool guard(F&& f) noexcept {
    try {
      std::forward<F>(f)();
      return true;
    } catch (...) {
      keep(std::current_exception());
      return false;
    }
  }
  void keep(std::exception_ptr caught) {
    if (!caught_) caught_ = std::move(caught);
  }
  bool holds() const { return static_cast<bool>(caught_); }
  // Rethrows the kept exception (emptying the slot); nothing when the slot is empty.
  void raise() {
    if (!caught_) return;
    std::exception_ptr caught = std::exchange(caught_, nullptr);
    std::rethrow_exception(caught);
  }
  // Drops a kept exception, for a caller that is already failing.
  void discard() { caught_ = nullptr; }

 private:
  std::exception_ptr caught_;
};

}  // namespace kelm
