#include "app/files/show_lock/show_lock.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "app/files/atomic_file/atomic_file.hpp"

namespace wrenfold {

namespace json = boost::json;

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                   static_cast<std::uint64_t>(info.st_size),
                   static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

namespace {

std::string host_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

bool is_this_process(const LockHolder& holder) {
  return holder.pid == static_cast<std::int64_t>(::getpid()) && holder.host == host_name();
}

std::optional<LockHolder> read_holder(const std::filesystem::path& lock) {
  auto text = read_file_contents(lock.string(), 4096);
  if (!text) return std::nullopt;
  boost::system::error_code ec;
  json::value value = json::parse(*text, ec);
  if (ec || !value.is_object()) return std::nullopt;
  const json::object& fields = value.get_object();
  const json::value* pid = fields.if_contains("pid");
  const json::value* host = fields.if_contains("host");
  if (!pid || !pid->is_int64() || !host || !host->is_string()) return std::nullopt;
  return LockHolder{pid->get_int64(), std::string(host->get_string())};
}

bool still_runs(const LockHolder& holder) {
  if (holder.host != host_name()) return true;  // cannot be checked from here
  if (holder.pid <= 0) return false;
  return ::kill(static_cast<pid_t>(holder.pid), 0) == 0 || errno == EPERM;
}

}  // namespace

std::filesystem::path show_lock_path(const std::filesystem::path& show) {
  return show.parent_path() / ("." + show.filename().string() + ".lock");
}

std::optional<LockHolder> live_lock_holder(const std::filesystem::path& show) {
  auto holder = read_holder(show_lock_path(show));
  if (!holder || is_this_process(*holder) || !still_runs(*holder)) return std::nullopt;
  return holder;
}

std::shared_ptr<ShowLock> ShowLock::acquire(const std::filesystem::path& show, std::optional<LockHolder>& other) {
  other = live_lock_holder(show);
  const std::filesystem::path lock = show_lock_path(show);
  // The latest opener holds the lock, so that it still says so after the first one closes.
  json::object record{{"pid", static_cast<std::int64_t>(::getpid())}, {"host", host_name()}};
  const bool written = replace_file_contents(lock.string(), json::serialize(record)).ok();
  return std::shared_ptr<ShowLock>(new ShowLock(lock, written));
}

ShowLock::~ShowLock() {
  if (!written_) return;
  auto holder = read_holder(lock_path_);
  if (holder && is_this_process(*holder)) ::unlink(lock_path_.c_str());
}

}  // namespace wrenfold
