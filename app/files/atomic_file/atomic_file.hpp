// Whole-file reads and replacing writes that never leave a half-written target.
//
// `replace_file_contents` writes a temporary file in the target's own folder, flushes it to
// disk and renames it over the target, so a failure at any point (no permission, disk full, a
// file-size limit) leaves the old file byte for byte as it was and removes the temporary file.
// Error texts are the operating system's, as "Permission denied (os error 13)".
//
// Where no new file can be made in the target's folder (a folder without write permission, one
// made immutable) while the target itself is writable, the contents are written over the file
// in place, as a plain save does, rather than refusing a save the user can make: produced whole
// first, the room for them reserved before the first byte is overwritten, so only a write
// failing after that leaves the file part-written. A new name in such a folder is refused.
//
// The temporary file is named ".NAME.PID.COUNTER.RANDOM.tmp". A save that is killed outright
// (SIGKILL, a crash) leaves it behind; the next save of the same file removes those whose
// process is gone. SIGTERM and SIGINT arriving during a save remove its temporary file before
// the signal takes its course (the handler that was there before runs, or the default action).
// A target that is a symbolic link is resolved: the file it points to is replaced and the link
// stays, as editors do.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace wrenfold {

// The platform's description of an errno value: "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

// Buffered writes into the temporary file of a save; the first failure is kept and later
// writes do nothing. Given no file (-1), it collects the whole contents for `take`.
class FileSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  void write(std::string_view bytes);
  bool flush();
  int error() const { return error_; }
  std::string take() { return std::move(buffer_); }

 private:
  int fd_;
  int error_ = 0;
  std::string buffer_;
};

// The refusal of a path that exists but is no regular file (a FIFO, a socket, a device).
inline constexpr std::string_view kNotARegularFile = "Not a regular file";

// Refused before anything is written: a folder ("Is a directory (os error 21)") and anything else
// that is not a regular file (kNotARegularFile); a new name is created.
base::Result<void, std::string> replace_file_contents(const std::string& path, std::string_view contents);
// The same, with the contents produced piece by piece into the sink (a large file is never
// held whole in memory).
base::Result<void, std::string> replace_file_with(const std::string& path, const std::function<void(FileSink&)>& produce);

inline constexpr std::size_t kNoReadLimit = std::numeric_limits<std::size_t>::max();

// Reads a whole regular file into one buffer sized from the file. Refused before reading:
// a folder ("Is a directory (os error 21)"), anything that is not a regular file (a FIFO is
// opened without waiting for a writer) and a file larger than `max_bytes` ("File too large
// (os error 27): 2147483648 bytes, at most 536870912 are read").
base::Result<std::string, std::string> read_file_contents(const std::string& path,
                                                          std::size_t max_bytes = kNoReadLimit);

}  // namespace wrenfold
