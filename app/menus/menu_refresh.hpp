// Keeping an installed menu bar current in place: every change goes through the shell, and only
// where the shell reports something else than what is wanted.
//
// The full refresh also regenerates the "Add Cue", "Open Recent" and "Renumber Cues in Category"
// item lists when they no longer match; the light refresh only changes enabled states and texts.
#pragma once

#include <string>
#include <vector>

#include "app/menus/menu_bars.hpp"
#include "app/shell/shell.hpp"

namespace wrenfold::menus {

// The bar of the window `label`, whose items carry `label` in their identifiers.
shell::ShellResult<void> refresh_script_window_menu(shell::Shell& shell, const std::string& label,
                                                    const DocumentMenuInputs& inputs);
shell::ShellResult<void> refresh_menu_enabled_state(shell::Shell& shell, const std::string& label,
                                                    const DocumentMenuInputs& inputs);

// The submenu holds exactly these plain items, in order, with equal identifiers, texts and
// enabled states.
bool submenu_items_match(const shell::Submenu& submenu, const std::vector<MenuItemSpec>& specs);

// Refills "Open Recent" of a global bar. False when the bar is a document bar or has no "Open
// Recent": the caller then replaces the bar.
shell::ShellResult<bool> rebuild_open_recent_submenu(shell::Shell& shell, const std::string& label,
                                                     const std::vector<RecentFileEntry>& recent_files);

}  // namespace wrenfold::menus
