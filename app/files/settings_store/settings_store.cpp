/*
 * Loads a JSON settings file into a shared in-memory object and writes it back on request. `open`
 * adds the file name to `settings_folder` and passes the path to `open_path`, which keeps loaded
 * stores in a registry with its own lock. Reads and changes then touch memory only, under the
 * store's mutex; nothing reaches the disk until `save` turns the values into text and replaces the
 * file.
 */
#include "app/files/settings_store/settings_store.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/files/atomic_file/atomic_file.hpp"
#include "common/unicode/utf8.hpp"

namespace wrenfold {

std::string settings_folder() {
  std::string base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && *config != '\0') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr ? home : "") + "/.config";
  }
  return base + "/" + std::string(kApplicationIdentifier);
}

base::Result<std::shared_ptr<SettingsStore>, std::string> SettingsStore::open(const std::string& file_name) {
  return open_path(settings_folder() + "/" + file_name);
}

base::Result<std::shared_ptr<SettingsStore>, std::string> SettingsStore::open_path(const std::string& path) {
  static std::mutex registry_mutex;
  static std::map<std::string, std::shared_ptr<SettingsStore>> registry;
  // Held during loading too, so two threads that open the same path at once cannot end up with two
  // stores. Paths are compared as text, so two spellings of one file count as two stores.
  std::lock_guard<std::mutex> lock(registry_mutex);
  if (auto found = registry.find(path); found != registry.end()) return found->second;

  boost::json::object values;
  std::error_code exists_error;
  if (std::filesystem::exists(path, exists_error)) {
    auto text = read_file_contents(path);
    if (!text) return base::Err(std::move(text).error());
    boost::system::error_code ec;
    boost::json::value parsed = boost::json::parse(*text, ec);
    if (ec) return base::Err(path + ": " + ec.message());
    if (!parsed.is_object()) return base::Err(path + ": the settings file does not hold a JSON object");
    values = std::move(parsed.get_object());
  }
  auto store = std::make_shared<SettingsStore>(path, std::move(values));
  // Failed loads have returned before this point and leave no entry. The registry's pointer keeps
  // the store alive after its callers let go, and later changes to the file on disk are not read.
  registry.emplace(path, store);
  return store;
}

bool SettingsStore::has(std::string_view key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.contains(key);
}

// Hands out a copy, since a reference into `values_` could be changed by another thread once the
// lock is released.
std::optional<boost::json::value> SettingsStore::get(std::string_view key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (const auto* found = values_.if_contains(key)) return *found;
  return std::nullopt;
}

void SettingsStore::set(std::string_view key, boost::json::value value) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_[key] = std::move(value);
}

bool SettingsStore::remove(std::string_view key) {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.erase(key) > 0;
}

namespace {

// The value with every text (keys too) valid UTF-8, invalid sequences as U+FFFD: the writer
// copies a string's bytes as they are, and one stray byte would make the whole file unreadable.
boost::json::value valid_text(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::string: {
      const auto& s = value.get_string();
      return boost::json::string(unicode::to_valid_utf8(std::string_view(s.data(), s.size())));
    }
    case boost::json::kind::array: {
      boost::json::array out;
      for (const auto& item : value.get_array()) out.push_back(valid_text(item));
      return out;
    }
    case boost::json::kind::object: {
      boost::json::object out;
      // Keys that differ only in their invalid bytes become one key here, and the later value
      // wins.
      for (const auto& [key, item] : value.get_object())
        out[unicode::to_valid_utf8(std::string_view(key.data(), key.size()))] = valid_text(item);
      return out;
    }
    default:
      return value;
  }
}

}  // namespace

base::Result<void, std::string> SettingsStore::save() const {
  std::string text;
  {
    // The lock covers just the making of the text, so `get` and `set` need not wait for the disk.
    std::lock_guard<std::mutex> lock(mutex_);
    text = boost::json::serialize(valid_text(values_));
  }
  std::error_code ec;
  // An existing folder is no error here; on a first save the folder may still be missing.
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  if (ec) return base::Err(os_error_text(ec.value()));
  return replace_file_contents(path_, text);
}

}  // namespace wrenfold
