/*
 * Runs the replacing writes and whole-file reads against a real folder under /tmp, so the expected
 * errors, permission bits and directory entries come from the operating system itself. The fixture
 * makes a new folder before each test and deletes it afterwards, which lets a test count entries
 * to prove that no temporary file stayed behind. Expected error texts are the Linux ones with
 * their errno numbers.
 */
#include "app/atomic_file/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using wrenfold::read_file_contents;
using wrenfold::replace_file_contents;

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/wf-atomic-XXXXXX";
    folder_ = ::mkdtemp(pattern);
  }
  void TearDown() override {
    // A test that stops at a failed assertion may leave the folder read-only; without the owner's
    // write bit its entries could not be deleted.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }
  std::string path(const char* name) const { return folder_ + "/" + name; }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }
  std::string folder_;
};

TEST_F(AtomicFile, ReplacesALongerFileExactly) {
  const auto target = path("show.wfx");
  ASSERT_TRUE(replace_file_contents(target, std::string(1000, 'x')).ok());
  ASSERT_TRUE(replace_file_contents(target, "short").ok());
  EXPECT_EQ(*read_file_contents(target), "short");
  EXPECT_EQ(entries(), 1u);  // no temporary file left behind
  ASSERT_TRUE(replace_file_contents(target, "").ok());
  EXPECT_EQ(*read_file_contents(target), "");
}

TEST_F(AtomicFile, FailuresLeaveTheOldFileUntouched) {
  const auto missing_folder = path("nowhere/show.wfx");
  auto result = replace_file_contents(missing_folder, "x");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(missing_folder));

  EXPECT_EQ(replace_file_contents(folder_, "x").error(), "Is a directory (os error 21)");

  if (::geteuid() != 0) {  // root writes regardless of permission bits
    const auto target = path("kept.wfx");
    ASSERT_TRUE(replace_file_contents(target, "old contents").ok());
    // Read and search rights stay, so the target can still be looked up; without write permission
    // no new file can be created beside it, which gives error 13.
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    result = replace_file_contents(target, "new contents");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Permission denied (os error 13)");
    fs::permissions(folder_, fs::perms::owner_all);
    EXPECT_EQ(*read_file_contents(target), "old contents");
  }
}

TEST_F(AtomicFile, SizeLimitHitMidWriteKeepsTheOldBytes) {
  const auto target = path("big.wfx");
  ASSERT_TRUE(replace_file_contents(target, "the old show").ok());
  // The size limit holds for a whole process, so it is set in a child and the test process keeps
  // its own.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The default action of SIGXFSZ ends the process; once it is ignored, the write past the limit
    // returns error 27 instead.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto written = replace_file_contents(target, std::string(100000, 'y'));
    // Leaves without running the fixture's teardown, which would delete the folder the parent
    // still checks; the verdict travels in the exit status.
    std::_Exit(!written.ok() && written.error() == "File too large (os error 27)" ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(*read_file_contents(target), "the old show");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFile, KeepsPermissionsAndReportsMissingFiles) {
  const auto target = path("mode.wfx");
  ASSERT_TRUE(replace_file_contents(target, "a").ok());
  ::chmod(target.c_str(), 0640);
  // The rename puts a new file in the target's place, so 0640 survives only if the write carries
  // the old mode over.
  ASSERT_TRUE(replace_file_contents(target, "b").ok());
  struct stat info {};
  ::stat(target.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(read_file_contents(path("absent")).error(), "No such file or directory (os error 2)");
}

}  // namespace
