/*
 * Checks the lock file and the file stamp on a real show file in a temporary folder. Other holders
 * are played by the test's parent process, by a child that has ended, by hand-written lock texts,
 * and by OtherCopy, a forked child that takes a lock and keeps it until told to close. Pipes set
 * the order between test and child, so no check depends on timing.
 */
#include "app/files/show_lock/show_lock.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace wrenfold {
namespace {

namespace fs = std::filesystem;

class ShowLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this text, so it must be a writable array.
    char pattern[] = "/tmp/wf-lock-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    show_ = folder_ / "Hamlet.wfx";
    std::ofstream(show_) << "{}";
  }
  void TearDown() override { fs::remove_all(folder_); }
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next call reads it.
  void write_lock(const std::string& text) { std::ofstream(show_lock_path(show_)) << text; }
  fs::path folder_, show_;
};

TEST_F(ShowLockTest, HeldWhileOpenAndRemovedOnClose) {
  std::vector<LockHolder> others;
  {
    auto lock = ShowLock::acquire(show_, others);
    EXPECT_TRUE(others.empty());
    EXPECT_EQ(lock->lock_path(), folder_ / ".Hamlet.wfx.lock");
    EXPECT_TRUE(fs::exists(lock->lock_path()));
    EXPECT_TRUE(live_lock_holders(show_).empty()) << "this process's own lock is nobody else's";
    // A second entry of the same process with a number of its own; resetting it must take out that
    // entry alone.
    auto again = ShowLock::acquire(show_, others);
    EXPECT_TRUE(others.empty());
    again.reset();
    EXPECT_TRUE(fs::exists(lock->lock_path())) << "its other lock of the show still holds";
  }
  EXPECT_FALSE(fs::exists(folder_ / ".Hamlet.wfx.lock"));
}

TEST_F(ShowLockTest, ALiveHolderIsNamedAStaleOneTakenOver) {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  // A process that runs (the parent of this test) and one that has ended.
  write_lock("{\"pid\":" + std::to_string(::getppid()) + ",\"host\":\"" + host + "\"}");
  std::vector<LockHolder> others;
  auto lock = ShowLock::acquire(show_, others);
  ASSERT_EQ(others.size(), 1u) << "a lock of a copy that predates the list of holders";
  EXPECT_EQ(others[0].pid, ::getppid());
  EXPECT_EQ(others[0].host, host);
  lock.reset();
  // The parent's entry had no number and was read as 0, so removing this process's entry does not
  // touch it.
  ASSERT_EQ(live_lock_holders(show_).size(), 1u) << "closing here leaves the other copy's hold";

  // The child must also be waited for: an ended child that nobody has reaped still answers kill
  // with signal 0 and would count as running.
  pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string crashed = "{\"pid\":" + std::to_string(ended) + ",\"host\":\"" + host + "\"}";
  write_lock(crashed);
  EXPECT_TRUE(live_lock_holders(show_).empty()) << "a crashed program locks nothing";
  lock = ShowLock::acquire(show_, others);
  EXPECT_TRUE(others.empty());

  // Another host's lock cannot be checked: it is believed. A damaged lock file is none.
  write_lock("{\"pid\":1,\"host\":\"stage-left.example\"}");
  ASSERT_EQ(live_lock_holders(show_).size(), 1u);
  EXPECT_EQ(live_lock_holders(show_)[0].host, "stage-left.example");
  // In turn: no text, text cut short, no object, a pid that is not a number, and a list that is
  // not an array. The last has a readable pid and host at the top, which are not used once
  // "holders" is present.
  for (const char* damaged : {"", "{", "[]", "{\"pid\":\"x\",\"host\":\"h\"}", "{\"pid\":1,\"host\":\"h\",\"holders\":5}"}) {
    write_lock(damaged);
    EXPECT_TRUE(live_lock_holders(show_).empty()) << damaged;
  }
}

// A copy of the program in a process of its own: it opens the show, and closes it when told.
class OtherCopy {
 public:
  // Returns only after the child has reported over the pipe that its acquire is done, so the lock
  // file already names it.
  explicit OtherCopy(const fs::path& show) {
    int to_child[2], from_child[2];
    EXPECT_EQ(::pipe(to_child), 0);
    EXPECT_EQ(::pipe(from_child), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<LockHolder> others;
      auto lock = ShowLock::acquire(show, others);
      char c = 'o';
      // The read blocks until close_show sends its byte, and the lock is held all that time.
      if (::write(from_child[1], &c, 1) != 1 || ::read(to_child[0], &c, 1) != 1) ::_exit(1);
      // _exit runs no destructors, so the lock has to be given up by hand first.
      lock.reset();
      ::_exit(0);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    to_child_ = to_child[1];
    char c = 0;
    EXPECT_EQ(::read(from_child[0], &c, 1), 1) << "the other copy opened the show";
    ::close(from_child[0]);
  }
  // Waits for the child to end, so its entry is out of the list when this returns.
  void close_show() {
    char c = 'c';
    EXPECT_EQ(::write(to_child_, &c, 1), 1);
    ::close(to_child_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
};

// Copy A opens the show, copy B opens and closes it, copy C opens it: C is told of A, and the
// lock stays until the last copy has closed.
TEST_F(ShowLockTest, HeldWhileAnyCopyHasTheShowOpen) {
  OtherCopy a(show_);
  std::vector<LockHolder> others;
  // The fork copied the lock counter, so A and B hold the same number in the list. Only the
  // process id keeps B's close from removing A's entry.
  auto b = ShowLock::acquire(show_, others);
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(others[0].pid, a.pid());
  b.reset();
  ASSERT_TRUE(fs::exists(show_lock_path(show_))) << "B's close leaves A's hold";
  OtherCopy c(show_);
  const auto holders = live_lock_holders(show_);
  ASSERT_EQ(holders.size(), 2u);
  EXPECT_EQ(holders[0].pid, a.pid());
  EXPECT_EQ(holders[1].pid, c.pid());
  auto d = ShowLock::acquire(show_, others);
  EXPECT_EQ(others.size(), 2u);
  a.close_show();
  c.close_show();
  // The entry of `d` is still listed, but a process's own locks are left out here.
  EXPECT_TRUE(live_lock_holders(show_).empty());
  EXPECT_TRUE(fs::exists(show_lock_path(show_))) << "this process still has it open";
  d.reset();
  EXPECT_FALSE(fs::exists(show_lock_path(show_))) << "the last one to close removes the lock";
}

TEST_F(ShowLockTest, AStampChangesWithEveryWriteAndReplacement) {
  auto first = file_stamp(show_);
  ASSERT_TRUE(first);
  EXPECT_EQ(file_stamp(show_), first);
  std::ofstream(show_, std::ios::app) << " ";
  EXPECT_NE(file_stamp(show_), first);  // written in place: size and time
  auto second = file_stamp(show_);
  fs::path other = folder_ / "other.wfx";
  // Three bytes, the same size as the show after the append, so the size cannot tell them apart.
  // Both files exist at once, so their inodes differ.
  std::ofstream(other) << "{} ";
  fs::rename(other, show_);
  EXPECT_NE(file_stamp(show_), second);  // replaced: another file
  EXPECT_FALSE(file_stamp(folder_ / "absent.wfx"));
  // A folder exists but is not a regular file, so it has no stamp.
  EXPECT_FALSE(file_stamp(folder_));
}

}  // namespace
}  // namespace wrenfold
