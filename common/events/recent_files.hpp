// The recent-files list as the web interface receives it (result of get_recent_file_paths and
// payload of "RecentFilesChange"): [{"path":"/shows/a.wfx","status":"exists"},…], in the order
// the application state keeps the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/json/codec_fwd.hpp"

namespace wrenfold {

// Decided each time the list is produced: whether the file system answers for the path.
enum class RecentFileStatus : std::uint8_t { exists, missing };

struct RecentFileEntry {
  std::string path;
  RecentFileStatus status = RecentFileStatus::exists;
  friend bool operator==(const RecentFileEntry&, const RecentFileEntry&) = default;
};

WF_JSON_DECLARE(RecentFileStatus)
WF_JSON_DECLARE(RecentFileEntry)

}  // namespace wrenfold
