/*
 * Renames the default user's entry in a new show to the stored username, and copies window states
 * out of and into the show's current user. Loading and saving both pick that user through
 * `current_user`, so they agree on the entry.
 */
#include "app/files/settings_store/show_user_settings.hpp"

namespace wrenfold {

namespace {

// A template so that a const show gives a pointer to const settings and a mutable show gives a
// writable one.
template <class Show>
auto* current_user(Show& show) {
  auto& users = show.userSettingsByUsername;
  if (show.defaultUsername) {
    if (const auto found = users.find(*show.defaultUsername); found != users.end()) return &found->second;
  }
  return users.empty() ? nullptr : &users.begin()->second;
}

}  // namespace

ShowFile username_or_default(SettingsHost& host) {
  ShowFile show = default_show_file();
  const auto username = load_username_setting(host);
  if (!username) return show;
  auto& users = show.userSettingsByUsername;
  UserSettings settings = default_user_settings();
  if (const auto found = users.find(std::string(kDefaultUsername)); found != users.end()) {
    // Moved out before the erase, which destroys the old entry.
    settings = std::move(found->second);
    users.erase(found);
  }
  show.defaultUsername = *username;
  users.insert_or_assign(*username, std::move(settings));
  return show;
}

WindowStates load_document_user_settings(const ShowFile& show) {
  const UserSettings* user = current_user(show);
  return user != nullptr ? user->viewSettings.documentWindowStates : WindowStates{};
}

void load_saving_user_settings(ShowFile& show, WindowStates window_states) {
  if (UserSettings* user = current_user(show)) user->viewSettings.documentWindowStates = std::move(window_states);
}

}  // namespace wrenfold
