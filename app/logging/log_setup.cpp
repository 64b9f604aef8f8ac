/*
 * Sends the application's log lines to one size-limited file and keeps the folder around it from
 * growing without bound. start_logging opens the file sink, publishes it as the shared sink and
 * makes the default logger; target then hands out named loggers that write to that same sink.
 * Messages from the frontend are cut, escaped to a single line and logged through such a target.
 * Trimming the folder is a separate pass by age and total size, which leaves the current file
 * alone.
 */
#include "app/logging/log_setup.hpp"

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <spdlog/details/file_helper.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace wrenfold::logging {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kApplicationFolder = "org.wrenfold.desktop";
constexpr std::string_view kProductPrefix = "wrenfold";
constexpr std::size_t kFrontendLimit = 8192;
// 1209600 seconds are 14 days, and the 52428800 bytes below are 50 MiB.
constexpr auto kTrimAge = std::chrono::seconds(1209600);
constexpr std::uintmax_t kTrimTotal = 52428800;

// Level names as the log shows them.
class LevelFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    // The order follows spdlog's level numbers, so index 5, critical, also shows as ERROR. The
    // clamp to 6 keeps a larger value inside the array.
    static constexpr std::string_view names[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "ERROR", "OFF"};
    auto name = names[std::min<std::size_t>(static_cast<std::size_t>(msg.level), 6)];
    dest.append(name.data(), name.data() + name.size());
  }
  // spdlog copies a formatter by cloning its flags, so a custom flag has to provide this.
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelFlag>(); }
};

std::tm local_time(std::time_t t) {
  std::tm out{};
  // Fills the caller's own struct, where localtime would return a static one that other threads
  // can overwrite.
  localtime_r(&t, &out);
  return out;
}

// A free name for the file being rotated away now.
fs::path rotated_name(const fs::path& folder, const fs::path& file) {
  std::tm now = local_time(std::time(nullptr));
  std::string stem = file.stem().string() +
                     fmt::format("_{:04}-{:02}-{:02}_{:02}-{:02}-{:02}", now.tm_year + 1900, now.tm_mon + 1,
                                 now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  fs::path candidate = folder / (stem + ".log");
  // The time stamp only resolves seconds, so a second rotation within the same second gets the
  // suffix _1, the next _2. Without this the rename would replace the earlier file.
  for (int counter = 1; fs::exists(candidate); ++counter) candidate = folder / fmt::format("{}_{}.log", stem, counter);
  return candidate;
}

// The entries of `folder` (none when it cannot be read). Not std::filesystem's directory
// iterator: it builds each entry's path inside a noexcept function, so a start-up that runs out
// of memory there aborts instead of ending with the shortage's message.
std::vector<fs::path> folder_entries(const fs::path& folder) {
  std::vector<fs::path> entries;
  // Closes the directory on every way out, also when adding an entry throws; the deleter is not
  // run for a null handle.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return entries;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") entries.push_back(folder / name);
  }
  return entries;
}

bool is_rotated_file(const fs::path& file, const fs::path& current) {
  std::string name = file.filename().string();
  std::string stem = current.stem().string() + "_";
  return name != current.filename().string() && name.starts_with(stem) && name.ends_with(".log");
}

// Keeps the newest `keep` rotated files (by change time).
void drop_old_rotations(const fs::path& folder, const fs::path& current, std::size_t keep) {
  std::error_code ec;
  std::vector<std::pair<fs::file_time_type, fs::path>> rotated;
  for (const fs::path& entry : folder_entries(folder)) {
    if (!fs::is_regular_file(entry, ec) || !is_rotated_file(entry, current)) continue;
    rotated.emplace_back(fs::last_write_time(entry, ec), entry);
  }
  std::sort(rotated.begin(), rotated.end());
  // With 5 files and keep 3 this removes indexes 0 and 1, the oldest. Adding keep to i, rather
  // than subtracting it from the size, avoids an unsigned wrap when there are fewer files than
  // keep.
  for (std::size_t i = 0; i + keep < rotated.size(); ++i) fs::remove(rotated[i].second, ec);
}

// The file sink: size-limited, rotated at start and when full, to dated names.
class RotatingDatedSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  RotatingDatedSink(fs::path folder, std::uintmax_t max_bytes)
      : folder_(std::move(folder)), file_(folder_ / kLogFileName), max_bytes_(max_bytes) {
    std::error_code ec;
    drop_old_rotations(folder_, file_, kKeptRotatedFiles);
    // A non-empty file left by an earlier run is moved aside, while an empty one is simply used
    // again.
    if (fs::exists(file_, ec) && fs::file_size(file_, ec) > 0) rotate();
    // Opened for appending, so if the rename did not work the old lines stay, and size_ starts
    // from their length. A failure to open throws spdlog_ex, which start_logging turns into false.
    helper_.open(file_.string(), false);
    size_ = helper_.size();
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    // With a limit of 100 and 80 bytes written, a line of 30 would make 110, so it starts a new
    // file. A line longer than the limit still goes into an empty file, since rotating again would
    // not help.
    if (size_ > 0 && size_ + line.size() > max_bytes_) {
      helper_.close();
      rotate();
      // Opened with truncation, so the count of 0 below matches the file.
      helper_.open(file_.string(), true);
      size_ = 0;
    }
    helper_.write(line);
    size_ += line.size();
  }
  void flush_() override { helper_.flush(); }

 private:
  void rotate() {
    // Leaves one place free for the file renamed next, so that the total comes to
    // kKeptRotatedFiles.
    drop_old_rotations(folder_, file_, kKeptRotatedFiles - 1);
    std::error_code ec;
    fs::rename(file_, rotated_name(folder_, file_), ec);
  }

  // Must stay declared before file_, whose initializer reads it.
  fs::path folder_;
  fs::path file_;
  std::uintmax_t max_bytes_;
  std::uintmax_t size_ = 0;
  spdlog::details::file_helper helper_;
};

std::mutex& sink_mutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<spdlog::sinks::sink>& shared_sink() {
  static std::shared_ptr<spdlog::sinks::sink> sink;
  return sink;
}

std::unique_ptr<spdlog::formatter> line_formatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>();
  formatter->add_flag<LevelFlag>('*').set_pattern("[%Y-%m-%d][%H:%M:%S][%*][%n] %v");
  return formatter;
}

// Cuts at the last UTF-8 character boundary at or below `limit` bytes.
std::string_view cut_at_boundary(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // Steps back while the first byte to be dropped is a continuation byte. For the bytes 61 C3 A9
  // and a limit of 2, A9 is one, so the cut moves to 1 and the split character goes entirely.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Keeps a message on one line by writing control characters and Unicode line separators as visible
// escapes; other bytes pass through unchanged.
void append_escaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7F) out += fmt::format("\\x{:02x}", c);
    else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
             static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned char>(text[++i]));  // C1 controls
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      // For E2 80 A8 this is 0x2000 + 0xA8 - 0x80 = 0x2028.
      out += fmt::format("\\u{:04x}", 0x2000 + static_cast<unsigned char>(text[i + 2]) - 0x80);  // U+2028/9
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
}

}  // namespace

fs::path log_folder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A variable that is set but empty counts as unset, here and for HOME.
  if (state && *state) return fs::path(state) / kApplicationFolder;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".local" / "state" / kApplicationFolder;
}

bool start_logging(const LogOptions& options) {
  std::error_code ec;
  // An error here is not examined: if the folder is unusable, opening the file in it fails below.
  // That happens before any logger is replaced, so a false return leaves earlier logging as it
  // was.
  fs::create_directories(options.folder, ec);
  std::shared_ptr<spdlog::sinks::sink> sink;
  try {
    sink = std::make_shared<RotatingDatedSink>(options.folder, options.max_file_bytes);
  } catch (const spdlog::spdlog_ex&) {
    return false;
  }
  sink->set_formatter(line_formatter());
  {
    std::lock_guard lock(sink_mutex());
    // Published before the old loggers are dropped, so a target asked for after the drop is built
    // on the new sink.
    shared_sink() = sink;
  }
  spdlog::drop_all();  // targets of an earlier start wrote to the old file
  auto main = std::make_shared<spdlog::logger>("app_lib", sink);
  main->set_level(spdlog::level::info);
  main->flush_on(spdlog::level::info);
  spdlog::set_default_logger(main);
  spdlog::set_level(spdlog::level::info);
  return true;
}

std::shared_ptr<spdlog::logger> target(std::string_view name) {
  std::string key(name);
  if (auto existing = spdlog::get(key)) return existing;
  std::shared_ptr<spdlog::sinks::sink> sink;
  {
    std::lock_guard lock(sink_mutex());
    sink = shared_sink();
  }
  // Before start_logging there is no file sink, so the caller gets an unregistered clone of the
  // default logger, and a later call can still create the real target.
  if (!sink) return spdlog::default_logger()->clone(key);
  auto logger = std::make_shared<spdlog::logger>(key, sink);
  logger->set_level(spdlog::level::info);
  logger->flush_on(spdlog::level::info);
  try {
    spdlog::register_logger(logger);
  } catch (const spdlog::spdlog_ex&) {
    return spdlog::get(key);  // registered by another thread meanwhile
  }
  return logger;
}

void trim_log_directory(const fs::path& folder) {
  std::error_code ec;
  struct Old {
    fs::file_time_type changed;
    std::uintmax_t size;
    fs::path path;
  };
  std::vector<Old> files;
  std::uintmax_t total = 0;
  for (const fs::path& entry : folder_entries(folder)) {
    std::string name = entry.filename().string();
    // Matches ".log" anywhere in the name, so a name with something after it, such as
    // wrenfold.log.1, is included too.
    if (name == kLogFileName || !name.starts_with(kProductPrefix) || name.find(".log") == std::string::npos) continue;
    std::error_code entry_ec;
    if (!fs::is_regular_file(entry, entry_ec)) continue;
    Old file{fs::last_write_time(entry, entry_ec), fs::file_size(entry, entry_ec), entry};
    if (entry_ec) continue;
    files.push_back(file);
    total += file.size;
  }
  const auto cutoff = fs::file_time_type::clock::now() - kTrimAge;
  std::vector<Old> kept;
  for (const auto& file : files) {
    if (file.changed < cutoff) {
      fs::remove(file.path, ec);
      total -= file.size;
    } else {
      kept.push_back(file);
    }
  }
  std::sort(kept.begin(), kept.end(), [](const Old& a, const Old& b) { return a.changed < b.changed; });
  // Goes from oldest to newest: with 30, 20 and 10 MiB the total of 60 is over the limit, and
  // removing the first is enough. A file that cannot be removed keeps its size in the total, so
  // the loop goes on to the next.
  for (const auto& file : kept) {
    if (total <= kTrimTotal) break;
    if (fs::remove(file.path, ec)) total -= file.size;
  }
}

std::string frontend_line(std::string_view message) {
  // The limit applies before escaping, so the finished line can be longer than it.
  std::string_view kept = cut_at_boundary(message, kFrontendLimit);
  std::string out = "frontend: ";
  append_escaped(out, kept);
  if (kept.size() < message.size()) out += "\u2026 [truncated]";
  return out;
}

void log_frontend(std::string_view level, std::string_view message) {
  // An unknown level name is logged as info.
  auto lvl = level == "error" ? spdlog::level::err
             : level == "warn" ? spdlog::level::warn
             : level == "debug" ? spdlog::level::debug
                                : spdlog::level::info;
  auto logger = target("app_lib::logging");
  // Returns before the text is cut and escaped, so filtered levels cost little.
  if (!logger->should_log(lvl)) return;
  // The message is passed as an argument, not as the format string, so braces in it are not
  // interpreted.
  logger->log(lvl, "\n{}", frontend_line(message));
}

}  // namespace wrenfold::logging
