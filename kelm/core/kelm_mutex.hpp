// KelmMutex: the lock of a document's shared structures (its op log and state). Not reentrant. A holder that leaves by an exception may have left the structure
// half-changed: the lock is then poisoned, and every later lock() stops the process with
// "poisoned KelmMutex" (try_lock() answers false), as the key-value store's lock does.
//
//   kelm::KelmMutex lock(kelm::KelmLockKind::State);
//   { std::lock_guard guard(lock); ... }          // lock(), unlock() as any mutex
//   if (lock.poisoned()) ...
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>

namespace kelm {

enum class KelmLockKind : std::uint8_t { Transaction = 1, OpLog = 2, State = 3, DiffCalculator = 4 };

class KelmMutex {
 public:
  explicit KelmMutex(KelmLockKind kind) : kind_(kind) {}
  KelmMutex(const KelmMutex&) = delete;
  KelmMutex& operator=(const KelmMutex&) = delete;

  void lock() {
    mutex_.lock();
    acquired();
    if (poisoned_.load()) {
      release();
      panic_poisoned();
    }
  }
  bool try_lock() {
    if (!mutex_.try_lock()) return false;
    acquired();
    if (poisoned_.load()) {
      release();
      return false;
    }
    return true;
  }
  void unlock() {
    // Only an exception thrown since the lock was taken poisons it: a guard taken while an
    // earlier exception unwinds is released by that same unwinding without harm.
    if (std::uncaught_exceptions() > unwinding_at_lock_) poisoned_.store(true);
    release();
  }
  bool poisoned() const { return poisoned_.load(); }
  KelmLockKind kind() const { return kind_; }

 private:
  void acquired() { unwinding_at_lock_ = std::uncaught_exceptions(); }
  void release() { mutex_.unlock(); }
  [[noreturn]] static void panic_poisoned();

  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  // Written and read by the holder only.
  int unwinding_at_lock_ = 0;
  const KelmLockKind kind_;
};

}  // namespace kelm
