/*
 * Saves and reads files in a new folder under /tmp and checks the contents, the error texts and
 * what stays in the folder, since a save must either take full effect or leave the old bytes. The
 * fixture makes the folder before each test and deletes it after, and `entries` and `temporaries`
 * count what a save left there. Cases that change the user, the file-size limit or a signal's
 * effect, or that end in a kill, run in a forked child, so the test process keeps its own state
 * and judges the outcome by the child's wait status and the files on disk.
 */
#include "app/files/atomic_file/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

namespace {

namespace fs = std::filesystem;
using wrenfold::read_file_contents;
using wrenfold::replace_file_contents;

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp writes the chosen name over the six X's.
    char pattern[] = "/tmp/wf-atomic-XXXXXX";
    folder_ = ::mkdtemp(pattern);
  }
  void TearDown() override {
    // A test may have taken away write permission on the folder, and without it the entries inside
    // could not be deleted.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }
  std::string path(const char* name) const { return folder_ + "/" + name; }
  // Counts direct entries, names with a leading dot included, so a forgotten temporary file raises
  // the number. What lies in subfolders is not counted.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }
  std::string folder_;
};

TEST_F(AtomicFile, ReplacesALongerFileExactly) {
  const auto target = path("show.wfx");
  // 1000 bytes, then 5: writing over the old file without cutting it would leave 995 x's behind
  // "short".
  ASSERT_TRUE(replace_file_contents(target, std::string(1000, 'x')).ok());
  ASSERT_TRUE(replace_file_contents(target, "short").ok());
  EXPECT_EQ(*read_file_contents(target), "short");
  EXPECT_EQ(entries(), 1u);  // no temporary file left behind
  // Empty contents are a valid save and give an empty file.
  ASSERT_TRUE(replace_file_contents(target, "").ok());
  EXPECT_EQ(*read_file_contents(target), "");
}

TEST_F(AtomicFile, FailuresLeaveTheOldFileUntouched) {
  // The parent folder `nowhere` does not exist; a save reports that and does not create it.
  const auto missing_folder = path("nowhere/show.wfx");
  auto result = replace_file_contents(missing_folder, "x");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(missing_folder));

  EXPECT_EQ(replace_file_contents(folder_, "x").error(), "Is a directory (os error 21)");
}

// In a child that cannot write the folder (as an unprivileged user when the tests run as root):
// a writable show is saved in place, and a new name, a read-only show, or contents that do not
// fit under the file-size limit fail and leave the old file as it was. 0 when all held.
int save_in_locked_folder(const std::string& folder) {
  const std::string show = folder + "/show.wfx", locked = folder + "/locked.wfx";
  // The old text is longer than "new", so the later save in place must also shorten the file.
  if (!replace_file_contents(show, "the old show, longer than the new").ok()) return 1;
  if (!replace_file_contents(locked, "locked").ok() || ::chmod(locked.c_str(), 0444) != 0) return 2;
  // Root passes permission checks whatever the mode bits say, so the refusals below could not
  // occur. Ownership is handed over first, while the process still may, and the new user needs it
  // for the chmod of the folder.
  if (::geteuid() == 0) {
    for (const auto& p : {folder, show, locked})
      if (::chown(p.c_str(), 65534, 65534) != 0) return 3;
    // The group goes first: once the user id is dropped, the process may no longer change its
    // group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 4;
  }
  // Without write permission on the folder no entry can be added or renamed, which rules out a
  // temporary file. Existing files still open for writing according to their own mode.
  if (::chmod(folder.c_str(), 0555) != 0) return 5;
  if (!replace_file_contents(show, "new").ok() || *read_file_contents(show) != "new") return 6;
  if (replace_file_contents(folder + "/new.wfx", "x").error() != "Permission denied (os error 13)") return 7;
  if (replace_file_contents(locked, "x").error() != "Permission denied (os error 13)" ||
      *read_file_contents(locked) != "locked")
    return 8;
  // By default this signal ends the process at the limit; ignored, the write fails with errno 27
  // instead.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit{4096, 4096};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  // 100000 bytes cannot fit under 4096. With no temporary file to fall back on, "new" must still
  // be there after the failure.
  if (replace_file_contents(show, std::string(100000, 'y')).error() != "File too large (os error 27)" ||
      *read_file_contents(show) != "new")
    return 9;
  return 0;
}

TEST_F(AtomicFile, AFolderWithoutRoomForANewFileIsSavedInPlace) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _Exit skips exit handlers and destructors, so the child does not run the test framework's
  // shutdown a second time.
  if (child == 0) std::_Exit(save_in_locked_folder(folder_));
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // A mismatch prints the number returned by the step that failed.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The two are show.wfx and locked.wfx.
  EXPECT_EQ(entries(), 2u);  // no temporary file, no new file
}

// Running out of memory while the new contents are produced is a failed save like any other.
TEST_F(AtomicFile, AMemoryShortageMidWriteFailsAndKeepsTheOldFile) {
  const auto target = path("show.wfx");
  ASSERT_TRUE(replace_file_contents(target, "the old show").ok());
  // The sink has already taken some bytes when the exception comes, so the half-written contents
  // must be dropped. The exception must come back as an error result with the text of errno 12.
  auto result = wrenfold::replace_file_with(target, [](wrenfold::FileSink& sink) {
    sink.write("half of the new");
    throw std::bad_alloc();
  });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Cannot allocate memory (os error 12)");
  EXPECT_EQ(*read_file_contents(target), "the old show");
  EXPECT_EQ(entries(), 1u);  // no temporary file left behind
}

// The folder is writable here, unlike in `save_in_locked_folder`, so a temporary file can be made
// and must be gone after the failure.
TEST_F(AtomicFile, SizeLimitHitMidWriteKeepsTheOldBytes) {
  const auto target = path("big.wfx");
  ASSERT_TRUE(replace_file_contents(target, "the old show").ok());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto written = replace_file_contents(target, std::string(100000, 'y'));
    // The child reports only 0 or 1; the parent, which has no such limit, checks the files
    // afterwards.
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
  ASSERT_TRUE(replace_file_contents(target, "b").ok());
  struct stat info {};
  ::stat(target.c_str(), &info);
  // The mask drops the file type bits, leaving the permissions set between the two saves.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(read_file_contents(path("absent")).error(), "No such file or directory (os error 2)");
}

// For "show.wfx", the entry ".show.wfx.12.0.7.tmp" matches and "show.wfx" itself does not. rfind
// with position 0 tests just the start of the entry, and the size check keeps `size() - 4` from
// wrapping below zero.
bool is_temporary_of(const std::string& entry, const std::string& name) {
  return entry.rfind("." + name + ".", 0) == 0 && entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".tmp") == 0;
}

std::size_t temporaries(const std::string& folder, const std::string& name) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) count += is_temporary_of(entry.path().filename(), name);
  return count;
}

// A child that saves `target` over and over; the signal lands once a temporary file exists.
int signal_mid_save(const std::string& folder, const std::string& target, int signal_number) {
  const pid_t child = ::fork();
  if (child == 0) {
    // 8 << 20 is 8388608 bytes, large enough that a save takes a while and the parent can catch it
    // at work.
    const std::string contents(8 << 20, 'n');
    for (;;) (void)replace_file_contents(target, contents);
  }
  // Looks every 100 microseconds, up to 20000 times, so about two seconds of sleep at the least.
  // After that the signal is sent even if no temporary file was seen.
  for (int waited = 0; waited < 20000 && temporaries(folder, "show.wfx") == 0; ++waited) ::usleep(100);
  ::kill(child, signal_number);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Gives the signal that ended the child, or -1 if it exited by itself.
  return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

TEST_F(AtomicFile, TerminationSignalsEndASaveWithoutLeavingItsTemporaryFile) {
  const auto target = path("show.wfx");
  ASSERT_TRUE(replace_file_contents(target, "the old show").ok());
  for (int signal_number : {SIGTERM, SIGINT}) {
    // The child must still die of the signal itself; cleaning up and then exiting normally would
    // give -1.
    EXPECT_EQ(signal_mid_save(folder_, target, signal_number), signal_number);
    EXPECT_EQ(temporaries(folder_, "show.wfx"), 0u) << signal_number;
    const auto contents = read_file_contents(target);
    ASSERT_TRUE(contents.ok());
    // The signal may land before or after the new file takes its place, so either text is right,
    // but never a mix or a part. The second round may start from the first round's new contents.
    EXPECT_TRUE(*contents == "the old show" || *contents == std::string(8 << 20, 'n'));
  }
}

TEST_F(AtomicFile, TheNextSaveRemovesWhatAKilledSaveLeft) {
  const auto target = path("show.wfx");
  ASSERT_TRUE(replace_file_contents(target, "the old show").ok());
  // A kill between two saves leaves nothing; try until one lands inside a save.
  bool left_behind = false;
  // SIGKILL cannot be caught, so the child has no chance to clean up.
  for (int attempt = 0; attempt < 20 && !left_behind; ++attempt) {
    ASSERT_EQ(signal_mid_save(folder_, target, SIGKILL), SIGKILL);
    left_behind = temporaries(folder_, "show.wfx") > 0;
  }
  ASSERT_TRUE(left_behind);
  // Another file's temporary files and one of a running process stay.
  const auto other = path(".other.wfx.1.0.5.tmp");
  std::ofstream(other) << "x";
  // The parent of the test process is still running, so its process id in the name marks a save
  // that may be in progress.
  const auto live = folder_ + "/.show.wfx." + std::to_string(::getppid()) + ".0.7.tmp";
  std::ofstream(live) << "x";
  ASSERT_TRUE(replace_file_contents(target, "the new show").ok());
  // The one left is `live`; the killed child's file is gone.
  EXPECT_EQ(temporaries(folder_, "show.wfx"), 1u);
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_EQ(*read_file_contents(target), "the new show");
}

TEST_F(AtomicFile, SavingThroughASymbolicLinkWritesItsTargetAndKeepsTheLink) {
  fs::create_directory(path("real"));
  const auto real = path("real/show.wfx");
  ASSERT_TRUE(replace_file_contents(real, "old").ok());
  fs::create_symlink("real/show.wfx", path("link.wfx"));  // relative to the link's folder
  // chain.wfx leads to link.wfx, which leads to real/show.wfx, so the save has to follow more than
  // one step. Renaming a new file over either link would turn it into a regular file.
  fs::create_symlink(path("link.wfx"), path("chain.wfx"));
  ASSERT_TRUE(replace_file_contents(path("chain.wfx"), "new").ok());
  EXPECT_TRUE(fs::is_symlink(path("chain.wfx")));
  EXPECT_TRUE(fs::is_symlink(path("link.wfx")));
  EXPECT_EQ(*read_file_contents(real), "new");
  // Looks both beside the real file and beside the link, the two places where a temporary file
  // could have been made.
  EXPECT_EQ(temporaries(path("real"), "show.wfx") + temporaries(folder_, "link.wfx"), 0u);

  fs::create_symlink("not-yet.wfx", path("dangling.wfx"));  // a link to a file to be made
  ASSERT_TRUE(replace_file_contents(path("dangling.wfx"), "made").ok());
  EXPECT_TRUE(fs::is_symlink(path("dangling.wfx")));
  EXPECT_EQ(*read_file_contents(path("not-yet.wfx")), "made");

  fs::create_symlink("loop-b", path("loop-a"));
  fs::create_symlink("loop-a", path("loop-b"));
  EXPECT_EQ(replace_file_contents(path("loop-a"), "x").error(), "Too many levels of symbolic links (os error 40)");
}

TEST_F(AtomicFile, ReadsRefuseWhatIsNoRegularFileOrTooLarge) {
  const auto fifo = path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until someone opens it for writing.
  EXPECT_EQ(read_file_contents(fifo).error(), "Not a regular file");  // and does not wait for a writer
  EXPECT_EQ(read_file_contents("/dev/zero").error(), "Not a regular file");
  EXPECT_EQ(read_file_contents(folder_).error(), "Is a directory (os error 21)");
  const auto sparse = path("sparse");
  std::ofstream(sparse).close();
  // Sets the length to 2147483648 bytes without writing any data. The wide type is needed because
  // 2 << 30 does not fit in a 32-bit int.
  fs::resize_file(sparse, std::uintmax_t{2} << 30);
  EXPECT_EQ(read_file_contents(sparse, 1 << 20).error(),
            "File too large (os error 27): 2147483648 bytes, at most 1048576 are read");
  ASSERT_TRUE(replace_file_contents(sparse, "12345").ok());
  // The limit is inclusive: 5 bytes pass a limit of 5 and fail a limit of 4.
  EXPECT_EQ(*read_file_contents(sparse, 5), "12345");
  EXPECT_FALSE(read_file_contents(sparse, 4).ok());
}

TEST_F(AtomicFile, SavesReplaceOnlyRegularFiles) {
  const auto fifo = path("pipe.wfx");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto link = path("link.wfx");
  fs::create_symlink(fifo, link);
  // The second round reaches the same FIFO through a link, so the type that counts is that of the
  // link's target.
  for (const auto& target : {fifo, link}) {
    auto result = replace_file_contents(target, "show");
    ASSERT_FALSE(result.ok()) << target;
    EXPECT_EQ(result.error(), "Not a regular file");
  }
  EXPECT_TRUE(fs::is_fifo(fifo));  // still the FIFO, not a file in its place
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(entries(), 2u);        // and no temporary file left
}

}  // namespace
