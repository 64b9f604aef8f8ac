/*
 * Replaces a file by writing a complete temporary beside it and renaming that over the target, so
 * a reader opening the path gets the old contents or the new, never a mixture. The temporary sits
 * in the target's folder because `rename` cannot cross file systems. Data is synced before the
 * rename and the folder after it. Errors come back as text made from `errno`, which has to be read
 * before another call can change it.
 */
#include "app/atomic_file/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

namespace wrenfold {

namespace {

// "notes.txt" gives ".", "/notes.txt" gives "/" and "a/b.txt" gives "a".
std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A fresh name beside the target; O_EXCL refuses one that exists, so a clash just retries.
std::string temporary_name(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  // One generator per thread, since the engine has no locking of its own; the atomic counter tells
  // the threads' names apart.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const std::string folder = folder_of(path);
  return folder + (folder == "/" ? "" : "/") + "." + name_of(path) + "." + std::to_string(::getpid()) + "." +
         std::to_string(counter++) + "." + std::to_string(random() % 1000000) + ".tmp";
}

// `write` may take only part of the data: if 4 of 10 bytes go out, the loop continues with the
// remaining 6.
bool write_all(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

base::Result<void, std::string> replace_file_contents(const std::string& path, std::string_view contents) {
  // A folder at the path is refused up front, as opening it for writing would be.
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return base::Err(os_error_text(EISDIR));
  // Renaming needs write permission on the folder, not on the file, so without this check a
  // read-only file would be replaced.
  if (exists && ::access(path.c_str(), W_OK) != 0) return base::Err(os_error_text(errno));

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = temporary_name(path);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name clash is worth another attempt; any other error would meet the next name too.
    if (fd < 0 && errno != EEXIST) return base::Err(os_error_text(errno));
  }
  if (fd < 0) return base::Err(os_error_text(EEXIST));

  // Takes the error by value, so `close` and `unlink` cannot overwrite the code being reported.
  auto fail = [&](int error_number) -> base::Result<void, std::string> {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    return base::Err(os_error_text(error_number));
  };
  // The new file keeps the old one's permissions.
  if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) return fail(errno);
  if (!write_all(fd, contents)) return fail(errno);
  // Without this, a crash after the rename could leave the target's name on a file whose data
  // never reached the disk.
  if (::fsync(fd) != 0) return fail(errno);
  const int closing = ::close(fd);
  // Keeps `fail` from closing the descriptor twice; by then its number might belong to a file
  // opened by another thread.
  fd = -1;
  if (closing != 0) return fail(errno);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(errno);
  // Make the rename itself durable.
  const int folder = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failure from here on is not reported, as the new contents are already in place.
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return {};
}

base::Result<std::string, std::string> read_file_contents(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return base::Err(os_error_text(errno));
  struct stat info {};
  // Opening a folder read-only succeeds, so it has to be recognised here.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return base::Err(os_error_text(EISDIR));
  }
  std::string out;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Saved first, because `close` may change `errno`.
      const int error_number = errno;
      ::close(fd);
      return base::Err(os_error_text(error_number));
    }
    if (got == 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return out;
}

}  // namespace wrenfold
