// The menu bars as values the shell installs: the script window's bar, the generic bar of a
// document's other windows, the global bar of the welcome window, and the pieces they share
// (Help, Open Recent, the two category submenus).
#pragma once

#include <string>
#include <vector>

#include "app/shell/menu.hpp"
#include "common/cues/cue_category.hpp"
#include "common/events/recent_files.hpp"
#include "common/uuid/uuid.hpp"
#include "common/views/view_settings.hpp"

namespace wrenfold::menus {

// One generated item: identifier text, label, enabled. Made into a plain item without an
// accelerator, except an "AddCue" item, which gets "CmdOrCtrl+" and its number.
struct MenuItemSpec {
  std::string id;
  std::string label;
  bool enabled = true;
  bool operator==(const MenuItemSpec&) const = default;
};

// What a document's bars are built from. Categories in show order; `visible_category_ids` are
// the ones the current user's visibility map lists as not hidden (app::category_visible_to).
struct DocumentMenuInputs {
  std::vector<RecentFileEntry> recent_files;  // newest first
  ShowViewMode view_mode = ShowViewMode::editMode;
  std::vector<CueCategory> categories;
  std::vector<Uuid> visible_category_ids;
};

inline constexpr const char* kOpenRecentText = "Open Recent";
inline constexpr const char* kAddCueText = "Add Cue";
inline constexpr const char* kRenumberInCategoryText = "Renumber Cues in Category";
inline constexpr const char* kEmptyRecentFilesId = "RecentFile:Empty";

shell::Menu build_document_menu_bar(const std::string& window_label, const DocumentMenuInputs& inputs);
shell::Menu build_generic_menu_bar(const std::string& window_label, const std::vector<RecentFileEntry>& recent_files,
                                   ShowViewMode view_mode);
shell::Menu build_global_menu_bar(const std::string& window_label, const std::vector<RecentFileEntry>& recent_files);

shell::MenuItem build_help_menu();
shell::MenuItem build_open_recent_submenu(const std::string& window_label,
                                          const std::vector<RecentFileEntry>& recent_files, bool enabled);
shell::MenuItem build_add_cue_submenu(const std::string& window_label, const DocumentMenuInputs& inputs);
shell::MenuItem build_renumber_cues_in_category_submenu(const std::string& window_label,
                                                        const DocumentMenuInputs& inputs);
std::vector<shell::MenuItem> build_clipboard_items();

std::vector<MenuItemSpec> add_cue_menu_items(const std::string& window_label, const DocumentMenuInputs& inputs);
std::vector<MenuItemSpec> renumber_cues_in_category_menu_items(const std::string& window_label,
                                                               const DocumentMenuInputs& inputs);
// One disabled "No Recent Files" placeholder for an empty list.
std::vector<MenuItemSpec> build_recent_file_items(const std::string& window_label,
                                                  const std::vector<RecentFileEntry>& recent_files, bool enabled);
// The file name, or the whole path when it has none (a root, "..", a name that is not UTF-8).
std::string recent_file_item_label(const std::string& path);

shell::MenuItem menu_item_from_spec(const MenuItemSpec& spec);
bool is_visible_category(const DocumentMenuInputs& inputs, const Uuid& id);

}  // namespace wrenfold::menus
