#include "app/files/atomic_file/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <random>

namespace wrenfold {

namespace {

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

std::string temporary_prefix(const std::string& path) { return "." + name_of(path) + "."; }

// A fresh name beside the target; O_EXCL refuses one that exists, so a clash just retries.
std::string temporary_name(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const std::string folder = folder_of(path);
  return folder + (folder == "/" ? "" : "/") + temporary_prefix(path) + std::to_string(::getpid()) + "." +
         std::to_string(counter++) + "." + std::to_string(random() % 1000000) + ".tmp";
}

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

// The temporary files of the saves running now, for the signal handler. Fixed storage: the
// handler may only read memory that no one frees under it.
constexpr std::size_t kActiveSlots = 32;
enum SlotState : int { kFree = 0, kFilling = 1, kActive = 2 };
std::array<std::atomic<int>, kActiveSlots> active_state{};
char active_paths[kActiveSlots][PATH_MAX];
struct sigaction previous_term {}, previous_int {};

void remove_active_temporaries() {
  for (std::size_t i = 0; i < kActiveSlots; ++i) {
    if (active_state[i].load() == kActive) ::unlink(active_paths[i]);
  }
}

void on_termination_signal(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  remove_active_temporaries();
  const struct sigaction& previous = signal_number == SIGTERM ? previous_term : previous_int;
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal_number, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
    previous.sa_handler(signal_number);
  } else {
    // The default action: the signal is blocked while this runs, so it ends the process on return.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
  }
  errno = saved_errno;
}

void install_one(int signal_number, struct sigaction& previous) {
  struct sigaction current {};
  if (::sigaction(signal_number, nullptr, &current) != 0) return;
  // An ignored signal ends no save; ours is already there when the process forked after a save.
  if (current.sa_handler == SIG_IGN) return;
  if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == on_termination_signal) return;
  struct sigaction ours {};
  ours.sa_sigaction = on_termination_signal;
  ours.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&ours.sa_mask);
  if (::sigaction(signal_number, &ours, &previous) != 0) previous = current;
}

void install_signal_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    install_one(SIGTERM, previous_term);
    install_one(SIGINT, previous_int);
  });
}

// Registers a temporary file for the signal handler from just before it is created until the
// save is over (no free slot: not registered; the next save removes what is left).
class ActiveTemporary {
 public:
  ActiveTemporary() = default;
  void set(const std::string& path) {
    clear();
    if (path.size() >= PATH_MAX) return;
    for (std::size_t i = 0; i < kActiveSlots; ++i) {
      int expected = kFree;
      if (!active_state[i].compare_exchange_strong(expected, kFilling)) continue;
      std::memcpy(active_paths[i], path.c_str(), path.size() + 1);
      active_state[i].store(kActive);
      slot_ = static_cast<int>(i);
      return;
    }
  }
  void clear() {
    if (slot_ >= 0) active_state[static_cast<std::size_t>(slot_)].store(kFree);
    slot_ = -1;
  }
  ~ActiveTemporary() { clear(); }
  ActiveTemporary(const ActiveTemporary&) = delete;
  ActiveTemporary& operator=(const ActiveTemporary&) = delete;

 private:
  int slot_ = -1;
};

bool is_active_temporary(const std::string& path) {
  for (std::size_t i = 0; i < kActiveSlots; ++i) {
    if (active_state[i].load() == kActive && path == active_paths[i]) return true;
  }
  return false;
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// ".NAME.PID.COUNTER.RANDOM.tmp": the process id, when `entry` has that form for `prefix`.
std::optional<long> temporary_owner(std::string_view entry, std::string_view prefix) {
  constexpr std::string_view suffix = ".tmp";
  if (entry.size() <= prefix.size() + suffix.size() || entry.substr(0, prefix.size()) != prefix ||
      entry.substr(entry.size() - suffix.size()) != suffix)
    return std::nullopt;
  std::string_view middle = entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
  std::array<std::string_view, 3> parts;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = middle.find('.');
    if ((dot == std::string_view::npos) != (i == 2)) return std::nullopt;
    parts[i] = middle.substr(0, dot);
    if (!all_digits(parts[i]) || parts[i].size() > 9) return std::nullopt;
    middle = i == 2 ? std::string_view() : middle.substr(dot + 1);
  }
  long pid = 0;
  std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), pid);
  return pid;
}

// Removes the temporary files of earlier saves of `path` whose process is gone (or, for this
// process, whose save is over).
void remove_stale_temporaries(const std::string& path) {
  const std::string folder = folder_of(path);
  const std::string prefix = temporary_prefix(path);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const long self = static_cast<long>(::getpid());
  while (const dirent* entry = ::readdir(dir)) {
    const auto owner = temporary_owner(entry->d_name, prefix);
    if (!owner) continue;
    const std::string candidate = folder + (folder == "/" ? "" : "/") + entry->d_name;
    const bool stale = *owner == self ? !is_active_temporary(candidate)
                                      : ::kill(static_cast<pid_t>(*owner), 0) != 0 && errno == ESRCH;
    if (stale) ::unlink(candidate.c_str());
  }
  ::closedir(dir);
}

// The file a chain of symbolic links ends at (the path itself when it is none, or when the
// chain ends at a name that does not exist yet).
base::Result<std::string, std::string> resolve_links(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return base::Err(os_error_text(errno));
    target.resize(static_cast<std::size_t>(length));
    if (target.empty() || target.front() != '/') {
      const std::string folder = folder_of(path);
      target = folder + (folder == "/" ? "" : "/") + target;
    }
    path = std::move(target);
  }
  return base::Err(os_error_text(ELOOP));
}

}  // namespace

std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

void FileSink::write(std::string_view bytes) {
  constexpr std::size_t kBufferSize = std::size_t{1} << 20;
  if (error_ != 0) return;
  if (fd_ < 0) {  // collecting the whole contents
    buffer_.append(bytes);
    return;
  }
  if (buffer_.size() + bytes.size() <= kBufferSize) {
    if (buffer_.capacity() < kBufferSize) buffer_.reserve(kBufferSize);
    buffer_.append(bytes);
    return;
  }
  if (!flush()) return;
  if (bytes.size() >= kBufferSize) {
    if (!write_all(fd_, bytes)) error_ = errno;
    return;
  }
  buffer_.append(bytes);
}

bool FileSink::flush() {
  if (fd_ < 0) return true;
  if (error_ == 0 && !buffer_.empty() && !write_all(fd_, buffer_)) error_ = errno;
  buffer_.clear();
  return error_ == 0;
}

namespace {

// The contents written over the file itself, for a folder where no new file can be made. They are
// produced whole first and the room for them is taken before the first byte is overwritten, so
// that producing them, the disk and a file-size limit fail without touching the file; only a
// failing write after that leaves it part-written.
base::Result<void, std::string> write_in_place(const std::string& path, const std::function<void(FileSink&)>& produce) {
  FileSink collected(-1);
  try {
    produce(collected);
  } catch (const std::bad_alloc&) {
    return base::Err(os_error_text(ENOMEM));
  }
  const std::string contents = collected.take();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return base::Err(os_error_text(errno));
  auto fail = [fd](int error_number) -> base::Result<void, std::string> {
    ::close(fd);
    return base::Err(os_error_text(error_number));
  };
  if (!contents.empty()) {
    const int reserved = ::posix_fallocate(fd, 0, static_cast<off_t>(contents.size()));
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) return fail(reserved);
  }
  if (!write_all(fd, contents)) return fail(errno);
  if (::ftruncate(fd, static_cast<off_t>(contents.size())) != 0) return fail(errno);
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) return base::Err(os_error_text(errno));
  return {};
}

}  // namespace

base::Result<void, std::string> replace_file_contents(const std::string& path, std::string_view contents) {
  return replace_file_with(path, [contents](FileSink& sink) { sink.write(contents); });
}

base::Result<void, std::string> replace_file_with(const std::string& requested,
                                                  const std::function<void(FileSink&)>& produce) {
  WF_TRY(const std::string path, resolve_links(requested));
  // Only a regular file is ever replaced: a folder, a FIFO, a socket or a device at the path is
  // refused up front, so that the rename never swaps something else for a file and calls it saved.
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return base::Err(os_error_text(EISDIR));
  if (exists && !S_ISREG(existing.st_mode)) return base::Err(std::string(kNotARegularFile));
  if (exists && ::access(path.c_str(), W_OK) != 0) return base::Err(os_error_text(errno));

  install_signal_handlers();
  remove_stale_temporaries(path);
  std::string temporary;
  ActiveTemporary registered;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = temporary_name(path);
    // Registered first, so that a signal arriving just after the file appears still removes it.
    registered.set(temporary);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int error_number = errno;
      registered.clear();  // the name is someone else's, or nothing was made
      if (error_number == EEXIST) continue;
      // No new file can be made in the folder, but the file itself may be written.
      if (exists && error_number != ENOENT && error_number != ENOTDIR) return write_in_place(path, produce);
      return base::Err(os_error_text(error_number));
    }
  }
  if (fd < 0) return base::Err(os_error_text(EEXIST));

  auto fail = [&](int error_number) -> base::Result<void, std::string> {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    return base::Err(os_error_text(error_number));
  };
  // The new file keeps the old one's permissions.
  if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) return fail(errno);
  FileSink sink(fd);
  // Without the memory for the write buffer (or for what is written) the save fails like any
  // other, and leaves no temporary file behind.
  try {
    produce(sink);
  } catch (const std::bad_alloc&) {
    return fail(ENOMEM);
  }
  if (!sink.flush()) return fail(sink.error());
  if (::fsync(fd) != 0) return fail(errno);
  const int closing = ::close(fd);
  fd = -1;
  if (closing != 0) return fail(errno);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(errno);
  // Make the rename itself durable.
  const int folder = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return {};
}

base::Result<std::string, std::string> read_file_contents(const std::string& path, std::size_t max_bytes) {
  // Non-blocking, so that opening a FIFO does not wait for a writer; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return base::Err(os_error_text(errno));
  auto fail = [fd](std::string text) -> base::Result<std::string, std::string> {
    ::close(fd);
    return base::Err(std::move(text));
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(os_error_text(errno));
  if (S_ISDIR(info.st_mode)) return fail(os_error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return fail(std::string(kNotARegularFile));
  const auto size = static_cast<std::size_t>(info.st_size);
  const auto too_large = [max_bytes](std::size_t bytes) {
    return os_error_text(EFBIG) + ": " + std::to_string(bytes) + " bytes, at most " + std::to_string(max_bytes) +
           " are read";
  };
  if (size > max_bytes) return fail(too_large(size));
  std::string out(size, '\0');
  std::size_t filled = 0;
  char probe[65536];
  for (;;) {
    // Reads straight into the buffer; past the size fstat gave (a file growing while it is
    // read), through a small buffer and within the limit.
    const bool into_buffer = filled < out.size();
    const ssize_t got = into_buffer ? ::read(fd, out.data() + filled, out.size() - filled) : ::read(fd, probe, sizeof probe);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    if (got == 0) break;
    if (!into_buffer) {
      if (out.size() + static_cast<std::size_t>(got) > max_bytes) return fail(too_large(out.size() + static_cast<std::size_t>(got)));
      out.append(probe, static_cast<std::size_t>(got));
    }
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  out.resize(filled);
  return out;
}

}  // namespace wrenfold
