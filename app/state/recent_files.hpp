// The recent-files list changes only through these pure reducers: each returns the new list
// (oldest first, newest last) and the effects to run, in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wrenfold::app {

enum class GlobalStateEffect : std::uint8_t { RefreshWindowMenus = 0, PersistRecentFiles = 1, BroadcastRecentFiles = 2 };

struct RecentFilesUpdate {
  std::vector<std::string> recent_files;
  std::vector<GlobalStateEffect> effects;
};

inline constexpr std::size_t kRecentFilesLimit = 5;

// Moves `path` to the newest end; drops the single oldest entry when the list would pass five.
RecentFilesUpdate add_recent_file(std::vector<std::string> list, const std::string& path);
RecentFilesUpdate remove_recent_file(std::vector<std::string> list, const std::string& path);
// A loaded list is taken as it is (any length, duplicates kept) and not written back.
RecentFilesUpdate load_recent_files(std::vector<std::string> loaded);

}  // namespace wrenfold::app
