/*
 * Keeps the list of a show's holders as JSON in a lock file beside the show, and takes the stamp
 * of a show file from stat(2). Acquiring and giving up a lock take the same path: LockedFile opens
 * and flocks the file, its text is parsed, entries of ended processes are dropped, one entry is
 * added or removed, and the whole list is written back before the descriptor closes. That flock
 * must span both the read and the write, or two programs could each write a list that lacks the
 * other. live_lock_holders only looks, without LockedFile.
 */
#include "app/files/show_lock/show_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <csignal>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "app/files/atomic_file/atomic_file.hpp"

namespace wrenfold {

namespace json = boost::json;

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
  return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                   static_cast<std::uint64_t>(info.st_size),
                   static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

namespace {

std::string host_name() {
  char name[256] = {};
  // gethostname need not end a name that it cuts short, so the last byte is kept back and stays
  // zero.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

struct Entry {
  LockHolder holder;
  std::int64_t lock = 0;
};

// A process id means something on its own host only, so both must match.
bool is_this_process(const LockHolder& holder) {
  return holder.pid == static_cast<std::int64_t>(::getpid()) && holder.host == host_name();
}

bool still_runs(const LockHolder& holder) {
  if (holder.host != host_name()) return true;  // cannot be checked from here
  // kill takes 0 and negative numbers for process groups, which would answer for some other
  // process.
  if (holder.pid <= 0) return false;
  // Signal 0 delivers nothing and only tests for the process. EPERM means that it exists but
  // belongs to another user.
  return ::kill(static_cast<pid_t>(holder.pid), 0) == 0 || errno == EPERM;
}

std::optional<LockHolder> read_holder(const json::object& fields) {
  const json::value* pid = fields.if_contains("pid");
  const json::value* host = fields.if_contains("host");
  if (!pid || !pid->is_int64() || !host || !host->is_string()) return std::nullopt;
  return LockHolder{pid->get_int64(), std::string(host->get_string())};
}

// The entries of a lock file's text; a damaged file holds none. A file without a list (written
// by a copy that predates it) holds its one holder.
std::vector<Entry> parse_entries(std::string_view text) {
  boost::system::error_code ec;
  json::value value = json::parse(text, ec);
  if (ec || !value.is_object()) return {};
  const json::object& fields = value.get_object();
  std::vector<Entry> entries;
  const json::value* list = fields.if_contains("holders");
  if (!list) {
    // The number 0 stands for none recorded. Numbers given here start at 1, so the destructor
    // never takes such an entry for its own.
    if (auto holder = read_holder(fields)) entries.push_back({*holder, 0});
    return entries;
  }
  if (!list->is_array()) return {};
  for (const json::value& item : list->get_array()) {
    if (!item.is_object()) continue;
    auto holder = read_holder(item.get_object());
    // One unreadable item is skipped and the rest of the list still counts.
    if (!holder) continue;
    const json::value* lock = item.get_object().if_contains("lock");
    entries.push_back({*holder, lock && lock->is_int64() ? lock->get_int64() : 0});
  }
  return entries;
}

// `entries` must not be empty, since back() supplies the top-level holder. acquire has just added
// one, and the destructor unlinks the file instead of writing an empty list.
std::string entries_text(const std::vector<Entry>& entries) {
  json::array holders;
  for (const auto& e : entries)
    holders.push_back(json::object{{"pid", e.holder.pid}, {"host", e.holder.host}, {"lock", e.lock}});
  json::object record{{"pid", entries.back().holder.pid}, {"host", entries.back().holder.host}, {"holders", holders}};
  return json::serialize(record);
}

// The lock file, open and flock'ed, the very file now at its path (one that the last holder
// removed, or that a crash left replaced, while this process waited for it is let go).
class LockedFile {
 public:
  LockedFile(const std::filesystem::path& path, bool create) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
      if (fd_ < 0) return;
      struct stat open_file {}, at_path {};
      // A flock belongs to the open file, not to its name. An entry written to a file already
      // unlinked would be seen by nobody, so another device or inode at the path means opening
      // again.
      if (::flock(fd_, LOCK_EX) == 0 && ::fstat(fd_, &open_file) == 0 && ::stat(path.c_str(), &at_path) == 0 &&
          open_file.st_dev == at_path.st_dev && open_file.st_ino == at_path.st_ino)
        return;
      ::close(fd_);
      // Keeps the destructor from closing twice, and makes ok() false if this was the last
      // attempt.
      fd_ = -1;
    }
  }
  ~LockedFile() {
    if (fd_ >= 0) ::close(fd_);  // also ends the flock
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  std::string read() const {
    std::string text;
    char buffer[4096];
    for (off_t at = 0; text.size() < 65536;) {
      const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
    return text;
  }
  bool write(const std::string& text) const {
    // Without this a shorter list would leave the tail of the longer one behind it, and the text
    // would no longer parse.
    if (::ftruncate(fd_, 0) != 0) return false;
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::pwrite(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd_) == 0;
  }

 private:
  int fd_ = -1;
};

// Who else holds the lock, and the entries worth keeping: stale ones dropped.
std::vector<Entry> live_entries(std::vector<Entry> entries) {
  std::erase_if(entries, [](const Entry& e) { return !still_runs(e.holder); });
  return entries;
}

std::vector<LockHolder> others_in(const std::vector<Entry>& entries) {
  std::vector<LockHolder> others;
  for (const auto& e : entries)
    if (!is_this_process(e.holder) && still_runs(e.holder)) others.push_back(e.holder);
  return others;
}

// Shared by all locks of the process; atomic, so two threads cannot draw the same number.
std::atomic<std::int64_t> next_lock_number{1};

}  // namespace

std::filesystem::path show_lock_path(const std::filesystem::path& show) {
  return show.parent_path() / ("." + show.filename().string() + ".lock");
}

std::vector<LockHolder> live_lock_holders(const std::filesystem::path& show) {
  auto text = read_file_contents(show_lock_path(show).string(), 65536);
  return text ? others_in(parse_entries(*text)) : std::vector<LockHolder>{};
}

std::shared_ptr<ShowLock> ShowLock::acquire(const std::filesystem::path& show, std::vector<LockHolder>& others) {
  const std::filesystem::path lock = show_lock_path(show);
  LockedFile file(lock, true);
  if (!file.ok()) {
    others = live_lock_holders(show);  // read-only: still told who has it open
    return std::shared_ptr<ShowLock>(new ShowLock(lock, std::nullopt));
  }
  std::vector<Entry> entries = live_entries(parse_entries(file.read()));
  // Taken before this lock's own entry goes in, and set on both paths, so the caller's earlier
  // contents never remain.
  others = others_in(entries);
  const Entry mine{{static_cast<std::int64_t>(::getpid()), host_name()}, next_lock_number++};
  entries.push_back(mine);
  const bool written = file.write(entries_text(entries));
  // With no number stored the destructor returns at once and leaves the file alone.
  return std::shared_ptr<ShowLock>(new ShowLock(lock, written ? std::optional(mine.lock) : std::nullopt));
}

ShowLock::~ShowLock() {
  if (!entry_) return;
  // Does not create: a lock file that is already gone needs no entry removed.
  LockedFile file(lock_path_, false);
  if (!file.ok()) return;
  std::vector<Entry> entries = live_entries(parse_entries(file.read()));
  // The number alone is not enough, as every process counts from 1.
  std::erase_if(entries, [&](const Entry& e) { return is_this_process(e.holder) && e.lock == *entry_; });
  if (entries.empty()) {
    ::unlink(lock_path_.c_str());  // under the flock: a program waiting for it looks again
    return;
  }
  (void)file.write(entries_text(entries));
}

}  // namespace wrenfold
