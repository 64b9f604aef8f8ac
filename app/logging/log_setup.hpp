// The application log: one file in the per-user state folder ($XDG_STATE_HOME, else
// ~/.local/state, then the application identifier), lines of the form
//
//   [2026-12-15][17:56:24][INFO][app_lib] Opening File file:///shows/a.wfx
//
// at level Info and above. The file is rotated when a write would take a non-empty file past
// 10 MiB and when the log starts (so every run begins a fresh file); a rotated file is named
// wrenfold_2026-12-15_17-56-24.log (with _1, _2... when taken) and only the newest five are kept.
// Each target (the module that logs) is a logger of its own name on the one shared sink.
//
// A repair of ours: a line from the web interface is written with its control characters (C0,
// DEL, C1) and the line and paragraph separators escaped, not as given: the page's text is
// outside input, and a line break in it would let a page forge log lines of any target and
// level that a reader of the log could not tell from the program's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <spdlog/logger.h>

namespace wrenfold::logging {

inline constexpr std::string_view kLogFileName = "wrenfold.log";
inline constexpr std::uintmax_t kMaxLogFileBytes = 10485760;
inline constexpr std::size_t kKeptRotatedFiles = 5;

// $XDG_STATE_HOME/org.wrenfold.desktop, or ~/.local/state/org.wrenfold.desktop.
std::filesystem::path log_folder();

struct LogOptions {
  std::filesystem::path folder = log_folder();
  std::uintmax_t max_file_bytes = kMaxLogFileBytes;
};

// Starts the file log and makes it spdlog's default; false (and logging nowhere) when the
// folder cannot be made. Call once, before any other thread logs.
bool start_logging(const LogOptions& options = {});

// The logger of one target ("app_lib", "app_lib::logging"), sharing the file.
std::shared_ptr<spdlog::logger> target(std::string_view name);

// Deletes old log files of this application: those not changed for 14 days, then the oldest
// until the rest are at most 50 MiB together. The current file is never touched.
void trim_log_directory(const std::filesystem::path& folder);

// A line from the web interface: "error", "warn", "debug" pick their level, anything else is
// Info; longer than 8192 bytes it is cut at a character boundary and "… [truncated]" appended;
// control characters are escaped, so a page cannot forge log lines.
void log_frontend(std::string_view level, std::string_view message);

// The message part of a frontend line as it is written (without the leading line break).
std::string frontend_line(std::string_view message);

}  // namespace wrenfold::logging
