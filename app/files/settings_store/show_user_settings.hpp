// The show's side of the per-user settings: a new show for the user of this installation, and
// moving the current user's window states between a show and its open document.
//
// The current user of a show is the entry named by `defaultUsername` when there is one;
// otherwise the first entry in name order (the only one, in the usual case); a show without
// users has none.
//
//   ShowFile show = username_or_default(host);              // "__default__" renamed to the user
//   auto states = load_document_user_settings(show);        // a copy; empty without a user
//   load_saving_user_settings(show, std::move(states));     // replaces the user's map
#pragma once

#include <map>

#include "app/files/settings_store/user_settings_keys.hpp"
#include "common/show/show_file.hpp"

namespace wrenfold {

using WindowStates = std::map<DocumentWindowType, DocumentWindowState>;

ShowFile username_or_default(SettingsHost& host);
WindowStates load_document_user_settings(const ShowFile& show);
void load_saving_user_settings(ShowFile& show, WindowStates window_states);

}  // namespace wrenfold
