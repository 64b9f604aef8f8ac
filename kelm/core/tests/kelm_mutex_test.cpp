// The lock of a document's shared structures: an exception that leaves a holder poisons it.
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <thread>

#include "kelm/core/kelm_mutex.hpp"

namespace kelm {
namespace kelm_mutex_test {

void throw_while_holding(KelmMutex& lock) {
  try {
    std::lock_guard guard(lock);
    throw std::runtime_error("half-changed");
  } catch (const std::runtime_error&) {
  }
}

// Released while an earlier exception unwinds: that unwinding is not the holder's doing.
struct LocksWhileUnwinding {
  KelmMutex& lock;
  ~LocksWhileUnwinding() { std::lock_guard guard(lock); }
};

TEST(KelmMutex, AnExceptionLeavingTheHolderPoisonsItForEveryLaterHolder) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the WebAssembly build compiles without exception catching";
#endif
  KelmMutex lock(KelmLockKind::State);
  { std::lock_guard guard(lock); }
  EXPECT_FALSE(lock.poisoned());
  try {
    LocksWhileUnwinding during{lock};
    throw std::runtime_error("elsewhere");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(lock.poisoned());
  ASSERT_TRUE(lock.try_lock());
  lock.unlock();

  throw_while_holding(lock);
  EXPECT_TRUE(lock.poisoned());
  // Without waiting: unavailable, and the lock is free for the next attempt.
  EXPECT_FALSE(lock.try_lock());
  EXPECT_FALSE(lock.try_lock());
#if GTEST_HAS_DEATH_TEST
  EXPECT_DEATH(lock.lock(), "poisoned KelmMutex");
  EXPECT_DEATH(std::thread([&] { std::lock_guard guard(lock); }).join(), "poisoned KelmMutex");
#endif
}

}  // namespace kelm_mutex_test
}  // namespace kelm
