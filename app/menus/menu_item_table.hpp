// The fixed menu items: label, accelerator and (document items) the view modes they are enabled
// in; and the plain menu items made from them.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

#include "app/menus/menu_item_id.hpp"
#include "app/shell/menu.hpp"
#include "common/views/view_settings.hpp"

namespace wrenfold::menus {

struct ViewModeSet {
  unsigned bits = 0;
  static ViewModeSet of(std::initializer_list<ShowViewMode> modes);
  bool contains(ShowViewMode mode) const { return (bits >> unsigned(mode)) & 1u; }
};

struct MenuItemEntry {
  std::string label;
  std::optional<std::string> accelerator;  // the shell's syntax, "CmdOrCtrl+N"
  ViewModeSet enabled_in;                  // document items only; global items are always enabled
};

const MenuItemEntry& lookup_document_menu_item(DocumentMenuItemId item);
const MenuItemEntry& lookup_global_menu_item(GlobalMenuItemId item);

// Enabled exactly when `mode` is in the item's set.
shell::MenuItem build_document_menu_item(const std::string& window_label, DocumentMenuItemId item, ShowViewMode mode);
shell::MenuItem build_global_menu_item(GlobalMenuItemId item);

}  // namespace wrenfold::menus
