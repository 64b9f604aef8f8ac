// The engine's locks. None is reentrant, and all follow one poison rule: a holder that leaves by
// an exception may have left what the lock guards half-changed, so the lock is then poisoned for
// good. Every later lock() stops the process with "poisoned " and the lock's kind name; try_lock()
// answers false without stopping. A guard taken while an earlier exception unwinds is released by
// that same unwinding without poisoning.
//
//   kelm::KelmMutex lock(kelm::KelmLockKind::State);   // a document's op log and state, its slot
//   { std::lock_guard guard(lock); ... }               // lock(), try_lock(), unlock() as any mutex
//   kelm::PoisonMutex strings;                          // inner structures: "mutex"
//   kelm::PoisonRwLock table;                           // "rwlock": std::shared_lock for reading
//
// KelmMutex of kind Transaction (a document's transaction slot) also keeps the token of the
// thread that holds it: try_lock() from that thread answers false at once, and
// held_by_this_thread() lets a caller refuse instead of waiting on itself.
//
// A reader of a PoisonRwLock that leaves by an exception does not poison it: a reader changes
// nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <shared_mutex>
#include <string_view>

namespace kelm {

enum class KelmLockKind : std::uint8_t { Transaction = 1, OpLog = 2, State = 3, DiffCalculator = 4 };

// Distinct for every live thread, never 0.
std::uintptr_t current_thread_token();

// The poison flag and the unwinding count of the one exclusive holder.
class PoisonFlag {
 public:
  bool poisoned() const { return poisoned_.load(); }
  // Just after the lock was taken exclusively.
  void acquired() { unwinding_at_lock_ = std::uncaught_exceptions(); }
  // Just before the exclusive holder releases it.
  void releasing() {
    if (std::uncaught_exceptions() > unwinding_at_lock_) poisoned_.store(true);
  }

 private:
  std::atomic<bool> poisoned_{false};
  // Written and read by the exclusive holder only.
  int unwinding_at_lock_ = 0;
};

[[noreturn]] void panic_poisoned_lock(std::string_view kind);

// An exclusive lock with the poison rule, naming kind in its fatal message.
template <class Mutex>
class PoisonLockBase {
 public:
  PoisonLockBase() = default;
  PoisonLockBase(const PoisonLockBase&) = delete;
  PoisonLockBase& operator=(const PoisonLockBase&) = delete;
  bool poisoned() const { return flag_.poisoned(); }

 protected:
  void lock_checked(std::string_view kind) {
    mutex_.lock();
    flag_.acquired();
    if (flag_.poisoned()) {
      mutex_.unlock();
      panic_poisoned_lock(kind);
    }
  }
  bool try_lock_checked() {
    if (!mutex_.try_lock()) return false;
    flag_.acquired();
    if (flag_.poisoned()) {
      mutex_.unlock();
      return false;
    }
    return true;
  }
  void unlock_checked() {
    flag_.releasing();
    mutex_.unlock();
  }

  Mutex mutex_;
  PoisonFlag flag_;
};

class KelmMutex : public PoisonLockBase<std::mutex> {
 public:
  explicit KelmMutex(KelmLockKind kind) : kind_(kind) {}

  void lock() {
    lock_checked("KelmMutex");
    if (kind_ == KelmLockKind::Transaction) owner_.store(current_thread_token());
  }
  bool try_lock() {
    if (kind_ == KelmLockKind::Transaction && held_by_this_thread()) return false;
    if (!try_lock_checked()) return false;
    if (kind_ == KelmLockKind::Transaction) owner_.store(current_thread_token());
    return true;
  }
  void unlock() {
    unlock_checked();
    // A token another thread wrote since (it took the lock meanwhile) stays.
    std::uintptr_t mine = current_thread_token();
    if (kind_ == KelmLockKind::Transaction) owner_.compare_exchange_strong(mine, 0);
  }
  KelmLockKind kind() const { return kind_; }
  // Transaction kind only (false for the others): the calling thread holds the lock. Read
  // without the lock; a stale token only ever names another thread.
  bool held_by_this_thread() const { return owner_.load() == current_thread_token(); }
  // 0 when no thread holds a Transaction-kind lock.
  std::uintptr_t owner_token() const { return owner_.load(); }

 private:
  const KelmLockKind kind_;
  std::atomic<std::uintptr_t> owner_{0};
};

// The plain mutex of the engine's inner structures (kind name "mutex").
class PoisonMutex : public PoisonLockBase<std::mutex> {
 public:
  void lock() { lock_checked("mutex"); }
  bool try_lock() { return try_lock_checked(); }
  void unlock() { unlock_checked(); }
};

// The readers-writer lock of the engine's inner tables (kind name "rwlock").
class PoisonRwLock : public PoisonLockBase<std::shared_mutex> {
 public:
  void lock() { lock_checked("rwlock"); }
  bool try_lock() { return try_lock_checked(); }
  void unlock() { unlock_checked(); }
  void lock_shared() {
    mutex_.lock_shared();
    if (flag_.poisoned()) {
      mutex_.unlock_shared();
      panic_poisoned_lock("rwlock");
    }
  }
  bool try_lock_shared() {
    if (!mutex_.try_lock_shared()) return false;
    if (flag_.poisoned()) {
      mutex_.unlock_shared();
      return false;
    }
    return true;
  }
  void unlock_shared() { mutex_.unlock_shared(); }
};

}  // namespace kelm
