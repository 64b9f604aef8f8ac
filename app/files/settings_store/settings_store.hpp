// SettingsStore: a named key-value store of JSON values persisted as one JSON object in a file.
//
// Stores live in the per-user configuration folder: $XDG_CONFIG_HOME (or ~/.config when it is
// unset or empty), then the application identifier, then the store's file name. Opening a
// name gives the same store object for the whole process once it has loaded; a file that is
// missing is an empty store, a file that is not a JSON object fails the open (and the next
// open tries again). `save` replaces the file atomically and always writes valid JSON text:
// invalid UTF-8 in a value or key is written as U+FFFD, so a store never makes its own file
// unreadable. The store serialises its own reads and writes.
//
//   auto store = SettingsStore::open("wrenfold-settings.json");
//   if (store) { (*store)->set("auto_update", true); (*store)->save(); }
#pragma once

#include <boost/json/value.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace wrenfold {

inline constexpr std::string_view kApplicationIdentifier = "org.wrenfold.desktop";

// The folder that holds this application's stores.
std::string settings_folder();

class SettingsStore {
 public:
  static base::Result<std::shared_ptr<SettingsStore>, std::string> open(const std::string& file_name);
  // Opens a store at an explicit path (tests, tools); same one-object-per-path rule.
  static base::Result<std::shared_ptr<SettingsStore>, std::string> open_path(const std::string& path);

  bool has(std::string_view key) const;
  std::optional<boost::json::value> get(std::string_view key) const;
  void set(std::string_view key, boost::json::value value);
  bool remove(std::string_view key);
  base::Result<void, std::string> save() const;

  const std::string& path() const { return path_; }

  explicit SettingsStore(std::string path, boost::json::object values)
      : path_(std::move(path)), values_(std::move(values)) {}

 private:
  std::string path_;
  mutable std::mutex mutex_;
  boost::json::object values_;
};

}  // namespace wrenfold
