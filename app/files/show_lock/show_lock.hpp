// Two guards against two programs saving over each other's show.
//
// `FileStamp`: what a show file was when this program last read or wrote it (device, inode,
// size, modification time). A save compares it with the file as it is now and refuses to replace
// a file that another program changed meanwhile.
//
// `ShowLock`: an advisory lock file beside the show (".NAME.lock"), written when a show opens and
// given up when it closes. It lists every program that has the show open, so that it stays as
// long as any of them does: the file is removed only by the last one to close. It never keeps a
// show from opening: a later program finds the holders and says so. A holder whose process is
// gone (a crash) is stale and dropped; one from another host is believed, since its process
// cannot be checked from here. Programs change the list one at a time, under flock(2) on the file.
//
// The file is one JSON object: "pid" and "host" of the latest opener (all a copy that predates
// the list reads), and "holders", every program's {"pid", "host", "lock"}, where "lock" tells
// apart two locks of one program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wrenfold {

struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the regular file at `path` (symbolic links followed); none when there is none.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// The program that holds a show's lock.
struct LockHolder {
  std::int64_t pid = 0;
  std::string host;
};

class ShowLock {
 public:
  // Adds this process to the holders of the lock beside `show`. `others`: the live holders found
  // there before (other processes; this one's own locks count as none), in the order they came.
  // A lock that cannot be written (a read-only folder) leaves the show unlocked and the result
  // without an entry to give up.
  static std::shared_ptr<ShowLock> acquire(const std::filesystem::path& show, std::vector<LockHolder>& others);
  // Takes this lock's entry out of the list, and removes the file when no holder is left.
  ~ShowLock();
  ShowLock(const ShowLock&) = delete;
  ShowLock& operator=(const ShowLock&) = delete;

  const std::filesystem::path& lock_path() const { return lock_path_; }

 private:
  ShowLock(std::filesystem::path lock_path, std::optional<std::int64_t> entry)
      : lock_path_(std::move(lock_path)), entry_(entry) {}
  std::filesystem::path lock_path_;
  std::optional<std::int64_t> entry_;  // this lock's "lock" number in the list, once written
};

// The lock file's path for a show: ".NAME.lock" in the show's folder.
std::filesystem::path show_lock_path(const std::filesystem::path& show);
// The holders recorded in the lock file of `show` that are processes other than this one and
// still run (or run on another host), oldest first.
std::vector<LockHolder> live_lock_holders(const std::filesystem::path& show);

}  // namespace wrenfold
