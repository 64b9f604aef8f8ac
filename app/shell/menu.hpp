// Native menus as plain values: a bar is a list of items; a submenu holds its own list.
// The shell builds native menus from these and reports its current menus in the same form.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <boost/json/value.hpp>

#include "base/result.hpp"

namespace wrenfold::shell {

// Items the shell provides itself, with its own texts.
enum class PredefinedItem { Cut, Copy, Paste, SelectAll, Maximize, About };

// Reserved submenu identifiers that the shell treats as the Window and Help menus.
inline constexpr const char* kWindowMenuId = "__wrenfold:window-menu__";
inline constexpr const char* kHelpMenuId = "__wrenfold:help-menu__";

struct MenuItem;

struct PlainItem {
  std::string id;  // handed back in menu events
  std::string text;
  bool enabled = true;
  // In the shell's syntax, such as "CmdOrCtrl+N" or "Alt+F4"; an accelerator the shell cannot
  // read leaves the item without one.
  std::optional<std::string> accelerator;
  bool operator==(const PlainItem&) const = default;
};

struct Submenu {
  std::string id;  // empty, or kWindowMenuId / kHelpMenuId
  std::string text;
  bool enabled = true;
  std::vector<MenuItem> items;
  bool operator==(const Submenu&) const;
};

struct Separator {
  bool operator==(const Separator&) const = default;
};

struct Predefined {
  PredefinedItem kind;
  bool operator==(const Predefined&) const = default;
};

struct MenuItem {
  std::variant<PlainItem, Submenu, Separator, Predefined> value;
  bool operator==(const MenuItem&) const = default;
};

using Menu = std::vector<MenuItem>;

// An item's place: the index in the bar, then the index inside each submenu on the way.
using MenuPath = std::vector<std::size_t>;

// The item at `path`, or an error naming the path.
base::Result<MenuItem*, std::string> menu_item_at(Menu& menu, const MenuPath& path);
// The item list of the submenu at `path` (the bar itself for an empty path).
base::Result<Menu*, std::string> menu_items_at(Menu& menu, const MenuPath& path);

// Changes shared by both shells, applied to the model.
base::Result<void, std::string> set_item_text(Menu& menu, const MenuPath& path, std::string text);
base::Result<void, std::string> set_item_enabled(Menu& menu, const MenuPath& path, bool enabled);

base::Result<void, std::string> remove_item(Menu& menu, const MenuPath& path);
// Appends to the submenu at `submenu` (the bar for an empty path).
base::Result<void, std::string> append_item(Menu& menu, const MenuPath& submenu, MenuItem item);

// A menu as JSON, for the headless shell's records and for tests: a plain item
// {"id","text","enabled","accelerator"}, a submenu {"submenu": text, "id", "enabled", "items"},
// "separator", and {"predefined": "Cut"}.
boost::json::value menu_to_json(const Menu& menu);
boost::json::value menu_item_to_json(const MenuItem& item);
const char* predefined_item_name(PredefinedItem kind);

// Keys a page handles itself in its text fields and views (select all, undo, redo, the clipboard,
// find, zoom): a native binding would take them from the page, so they are shown on the menu only.
bool is_page_owned_accelerator(std::string_view accelerator);

// Turns "CmdOrCtrl+Shift+S" into GTK's accelerator text "<Control><Shift>s"; nothing when the
// text names no key.
std::optional<std::string> gtk_accelerator(std::string_view accelerator);

}  // namespace wrenfold::shell
