// The lock of a document's shared structures: an exception that leaves a holder poisons it.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <shared_mutex>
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

// Whether another thread takes the lock without waiting (releasing it again at once); none in
// the WebAssembly build, which has no threads.
std::optional<bool> taken_by_another_thread(KelmMutex& lock) {
#ifdef __EMSCRIPTEN__
  (void)lock;
  return std::nullopt;
#else
  bool taken = false;
  std::thread([&] {
    taken = lock.try_lock();
    if (taken) lock.unlock();
  }).join();
  return taken;
#endif
}

// The transaction slot's lock knows its holder: the holder's own attempt without waiting is
// refused at once, another thread's is refused while it is held and succeeds once it is free,
// and a release by the holder leaves no owner behind.
TEST(KelmMutex, TheTransactionLockKnowsItsHolder) {
  KelmMutex slot(KelmLockKind::Transaction);
  EXPECT_EQ(slot.owner_token(), 0u);
  EXPECT_FALSE(slot.held_by_this_thread());
  {
    std::lock_guard guard(slot);
    EXPECT_TRUE(slot.held_by_this_thread());
    EXPECT_EQ(slot.owner_token(), current_thread_token());
    EXPECT_FALSE(slot.try_lock());
    EXPECT_NE(taken_by_another_thread(slot), std::optional<bool>(true));
  }
  EXPECT_EQ(slot.owner_token(), 0u);
  EXPECT_NE(taken_by_another_thread(slot), std::optional<bool>(false));
  EXPECT_EQ(slot.owner_token(), 0u);
  // The other kinds keep no owner.
  KelmMutex state(KelmLockKind::State);
  std::lock_guard guard(state);
  EXPECT_FALSE(state.held_by_this_thread());
}

template <class Lock>
void throw_while_holding_exclusively(Lock& lock) {
  try {
    std::lock_guard guard(lock);
    throw std::runtime_error("half-changed");
  } catch (const std::runtime_error&) {
  }
}

// The inner locks follow the same rule and name their own kinds; a reader that leaves by an
// exception changed nothing and does not poison the readers-writer lock.
TEST(KelmMutex, TheInnerLocksArePoisonedTheSameWay) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the WebAssembly build compiles without exception catching";
#endif
  PoisonRwLock table;
  try {
    std::shared_lock reading(table);
    throw std::runtime_error("while reading");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(table.poisoned());
  throw_while_holding_exclusively(table);
  EXPECT_TRUE(table.poisoned());
  EXPECT_FALSE(table.try_lock());
  EXPECT_FALSE(table.try_lock_shared());
  PoisonMutex strings;
  throw_while_holding_exclusively(strings);
  EXPECT_TRUE(strings.poisoned());
  EXPECT_FALSE(strings.try_lock());
  KelmMutex slot(KelmLockKind::Transaction);
  throw_while_holding_exclusively(slot);
  EXPECT_EQ(slot.owner_token(), 0u);
#if GTEST_HAS_DEATH_TEST
  EXPECT_DEATH(table.lock(), "poisoned rwlock");
  EXPECT_DEATH(table.lock_shared(), "poisoned rwlock");
  EXPECT_DEATH(strings.lock(), "poisoned mutex");
  EXPECT_DEATH(slot.lock(), "poisoned KelmMutex");
#endif
}

}  // namespace kelm_mutex_test
}  // namespace kelm
