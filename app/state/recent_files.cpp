/*
 * Edits a list taken by value and hands it back with the effects its caller must run; nothing is
 * stored or written here.
 */
#include "app/state/recent_files.hpp"

#include <algorithm>

namespace wrenfold::app {

namespace {

constexpr std::initializer_list<GlobalStateEffect> kChangedEffects = {
    GlobalStateEffect::PersistRecentFiles, GlobalStateEffect::BroadcastRecentFiles,
    GlobalStateEffect::RefreshWindowMenus};

}  // namespace

RecentFilesUpdate add_recent_file(std::vector<std::string> list, const std::string& path) {
  // Removes every copy of the path, so re-adding "a" to a, b, a gives b, a.
  std::erase(list, path);
  list.push_back(path);
  if (list.size() > kRecentFilesLimit) list.erase(list.begin());
  return {std::move(list), kChangedEffects};
}

RecentFilesUpdate remove_recent_file(std::vector<std::string> list, const std::string& path) {
  // A path not in the list changes nothing, yet the effects are still returned.
  std::erase(list, path);
  return {std::move(list), kChangedEffects};
}

RecentFilesUpdate load_recent_files(std::vector<std::string> loaded) {
  return {std::move(loaded), {GlobalStateEffect::BroadcastRecentFiles, GlobalStateEffect::RefreshWindowMenus}};
}

}  // namespace wrenfold::app
