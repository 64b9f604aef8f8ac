#include "app/files/show_lock/show_lock.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace wrenfold {
namespace {

namespace fs = std::filesystem;

class ShowLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/wf-lock-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    show_ = folder_ / "Hamlet.wfx";
    std::ofstream(show_) << "{}";
  }
  void TearDown() override { fs::remove_all(folder_); }
  void write_lock(const std::string& text) { std::ofstream(show_lock_path(show_)) << text; }
  fs::path folder_, show_;
};

TEST_F(ShowLockTest, HeldWhileOpenAndRemovedOnClose) {
  std::optional<LockHolder> other;
  {
    auto lock = ShowLock::acquire(show_, other);
    EXPECT_FALSE(other);
    EXPECT_EQ(lock->lock_path(), folder_ / ".Hamlet.wfx.lock");
    EXPECT_TRUE(fs::exists(lock->lock_path()));
    EXPECT_FALSE(live_lock_holder(show_)) << "this process's own lock is nobody else's";
  }
  EXPECT_FALSE(fs::exists(folder_ / ".Hamlet.wfx.lock"));
}

TEST_F(ShowLockTest, ALiveHolderIsNamedAStaleOneTakenOver) {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  // A process that runs (the parent of this test) and one that has ended.
  write_lock("{\"pid\":" + std::to_string(::getppid()) + ",\"host\":\"" + host + "\"}");
  std::optional<LockHolder> other;
  auto lock = ShowLock::acquire(show_, other);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->pid, ::getppid());
  EXPECT_EQ(other->host, host);
  lock.reset();

  pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string crashed = "{\"pid\":" + std::to_string(ended) + ",\"host\":\"" + host + "\"}";
  write_lock(crashed);
  EXPECT_FALSE(live_lock_holder(show_)) << "a crashed program locks nothing";
  lock = ShowLock::acquire(show_, other);
  EXPECT_FALSE(other);

  // Another host's lock cannot be checked: it is believed. A damaged lock file is none.
  write_lock("{\"pid\":1,\"host\":\"stage-left.example\"}");
  ASSERT_TRUE(live_lock_holder(show_));
  EXPECT_EQ(live_lock_holder(show_)->host, "stage-left.example");
  for (const char* damaged : {"", "{", "[]", "{\"pid\":\"x\",\"host\":\"h\"}"}) {
    write_lock(damaged);
    EXPECT_FALSE(live_lock_holder(show_)) << damaged;
  }
}

TEST_F(ShowLockTest, AStampChangesWithEveryWriteAndReplacement) {
  auto first = file_stamp(show_);
  ASSERT_TRUE(first);
  EXPECT_EQ(file_stamp(show_), first);
  std::ofstream(show_, std::ios::app) << " ";
  EXPECT_NE(file_stamp(show_), first);  // written in place: size and time
  auto second = file_stamp(show_);
  fs::path other = folder_ / "other.wfx";
  std::ofstream(other) << "{} ";
  fs::rename(other, show_);
  EXPECT_NE(file_stamp(show_), second);  // replaced: another file
  EXPECT_FALSE(file_stamp(folder_ / "absent.wfx"));
  EXPECT_FALSE(file_stamp(folder_));
}

}  // namespace
}  // namespace wrenfold
