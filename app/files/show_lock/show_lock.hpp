// Two guards against two programs saving over each other's show.
//
// `FileStamp`: what a show file was when this program last read or wrote it (device, inode,
// size, modification time). A save compares it with the file as it is now and refuses to replace
// a file that another program changed meanwhile.
//
// `ShowLock`: an advisory lock file beside the show (".NAME.lock", holding the process id and the
// host name), written when a show opens and removed when it closes. It never keeps a show from
// opening: a second program finds the holder and says so. A lock whose process is gone (a crash)
// is stale and simply taken over; one from another host is believed, since its process cannot be
// checked from here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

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
  // Writes this process's lock beside `show`. `other`: the live holder found there before, if any
  // (another process; this one's own lock counts as none). A lock that cannot be written (a
  // read-only folder) leaves the show unlocked and the result without a file to remove.
  static std::shared_ptr<ShowLock> acquire(const std::filesystem::path& show, std::optional<LockHolder>& other);
  // Removes the lock file while it is still this process's.
  ~ShowLock();
  ShowLock(const ShowLock&) = delete;
  ShowLock& operator=(const ShowLock&) = delete;

  const std::filesystem::path& lock_path() const { return lock_path_; }

 private:
  explicit ShowLock(std::filesystem::path lock_path, bool written) : lock_path_(std::move(lock_path)), written_(written) {}
  std::filesystem::path lock_path_;
  bool written_;
};

// The lock file's path for a show: ".NAME.lock" in the show's folder.
std::filesystem::path show_lock_path(const std::filesystem::path& show);
// The holder recorded in the lock file of `show`, when it names a process other than this one
// that still runs (or runs on another host).
std::optional<LockHolder> live_lock_holder(const std::filesystem::path& show);

}  // namespace wrenfold
