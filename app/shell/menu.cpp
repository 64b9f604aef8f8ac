/*
 * Finds, edits, compares and serialises menus held as nested values, and translates accelerator
 * text for GTK. Each edit walks a path from the bar to a pointer into the caller's own Menu and
 * changes it in place; a path that leads nowhere yields an error text and leaves the menu
 * unchanged. Those pointers hold only until a list on the way grows or shrinks, so look them up
 * again after each append or removal.
 */
#include "app/shell/menu.hpp"

#include <algorithm>
#include <cctype>

namespace wrenfold::shell {

// Written out here, where MenuItem is complete: the header declares Submenu before the item type
// its list holds. Comparing the lists recurses into nested submenus. A new field must be added by
// hand.
bool Submenu::operator==(const Submenu& other) const {
  return id == other.id && text == other.text && enabled == other.enabled &&
         items == other.items;
}

namespace {

std::string describe(const MenuPath& path) {
  std::string out;
  // {0, 2} becomes "0.2"; the dot is left out while the text is still empty.
  for (auto index : path) out += (out.empty() ? "" : ".") + std::to_string(index);
  return out.empty() ? "(bar)" : out;
}

}  // namespace

base::Result<MenuItem*, std::string> menu_item_at(Menu& menu, const MenuPath& path) {
  // The bar is a list, not an item, so the empty path has nothing to point to.
  if (path.empty()) return base::Err(std::string("No menu item at (bar)"));
  Menu* level = &menu;
  MenuItem* item = nullptr;
  for (std::size_t depth = 0; depth < path.size(); ++depth) {
    // level is null once the walk has passed an item without a list. With a separator at index 1,
    // {1} succeeds but {1, 0} stops here.
    if (!level || path[depth] >= level->size())
      return base::Err("No menu item at " + describe(path));
    item = &(*level)[path[depth]];
    auto* submenu = std::get_if<Submenu>(&item->value);
    level = submenu ? &submenu->items : nullptr;
  }
  return item;
}

base::Result<Menu*, std::string> menu_items_at(Menu& menu, const MenuPath& path) {
  if (path.empty()) return &menu;
  WF_TRY(MenuItem * item, menu_item_at(menu, path));
  auto* submenu = std::get_if<Submenu>(&item->value);
  if (!submenu) return base::Err("Menu item " + describe(path) + " is not a submenu");
  return &submenu->items;
}

base::Result<void, std::string> set_item_text(Menu& menu, const MenuPath& path, std::string text) {
  WF_TRY(MenuItem * item, menu_item_at(menu, path));
  if (auto* plain = std::get_if<PlainItem>(&item->value)) {
    plain->text = std::move(text);
  } else if (auto* submenu = std::get_if<Submenu>(&item->value)) {
    submenu->text = std::move(text);
  } else {
    // Separators and predefined items end up here; the shell supplies the latter's texts.
    return base::Err("Menu item " + describe(path) + " has no text of its own");
  }
  return {};
}

base::Result<void, std::string> set_item_enabled(Menu& menu, const MenuPath& path, bool enabled) {
  WF_TRY(MenuItem * item, menu_item_at(menu, path));
  if (auto* plain = std::get_if<PlainItem>(&item->value)) {
    plain->enabled = enabled;
  } else if (auto* submenu = std::get_if<Submenu>(&item->value)) {
    submenu->enabled = enabled;
  } else {
    return base::Err("Menu item " + describe(path) + " cannot be enabled or disabled");
  }
  return {};
}

base::Result<void, std::string> remove_item(Menu& menu, const MenuPath& path) {
  // Looked up only for its checks: past this line the path is not empty and its last index is in
  // range, which both the end() - 1 and the erase below rely on.
  WF_TRY(MenuItem * item, menu_item_at(menu, path));
  (void)item;
  WF_TRY(Menu * parent, menu_items_at(menu, MenuPath(path.begin(), path.end() - 1)));
  // For {2, 1} this erases entry 1 of submenu 2. Later siblings move down one place, so paths to
  // them change.
  parent->erase(parent->begin() + std::ptrdiff_t(path.back()));
  return {};
}

base::Result<void, std::string> append_item(Menu& menu, const MenuPath& submenu, MenuItem item) {
  WF_TRY(Menu * items, menu_items_at(menu, submenu));
  items->push_back(std::move(item));
  return {};
}

const char* predefined_item_name(PredefinedItem kind) {
  switch (kind) {
    case PredefinedItem::Cut: return "Cut";
    case PredefinedItem::Copy: return "Copy";
    case PredefinedItem::Paste: return "Paste";
    case PredefinedItem::SelectAll: return "Select All";
    case PredefinedItem::Maximize: return "Maximize";
    case PredefinedItem::About: return "About";
  }
  return "";
}

// Recurses through menu_to_json for submenus. An empty submenu id and a missing accelerator are
// both written as null.
boost::json::value menu_item_to_json(const MenuItem& item) {
  namespace json = boost::json;
  if (const auto* plain = std::get_if<PlainItem>(&item.value))
    return json::object{{"id", plain->id},
                        {"text", plain->text},
                        {"enabled", plain->enabled},
                        {"accelerator", plain->accelerator ? json::value(*plain->accelerator) : json::value(nullptr)}};
  if (const auto* submenu = std::get_if<Submenu>(&item.value))
    return json::object{{"submenu", submenu->text},
                        {"id", submenu->id.empty() ? json::value(nullptr) : json::value(submenu->id)},
                        {"enabled", submenu->enabled},
                        {"items", menu_to_json(submenu->items)}};
  if (std::holds_alternative<Separator>(item.value)) return "separator";
  return json::object{{"predefined", predefined_item_name(std::get<Predefined>(item.value).kind)}};
}

boost::json::value menu_to_json(const Menu& menu) {
  boost::json::array items;
  for (const auto& item : menu) items.push_back(menu_item_to_json(item));
  return items;
}

bool is_page_owned_accelerator(std::string_view accelerator) {
  static const char* const kPageKeys[] = {"<Control>a", "<Control>z", "<Control><Shift>z",
                                          "<Control>c", "<Control>x", "<Control>v", "<Control>f",
                                          "<Control>equal", "<Control>minus", "<Control>plus"};
  // Compared after translation, so "Cmd+C" and "ctrl+c" both match as "<Control>c". Text that
  // cannot be translated counts as not page-owned.
  auto gtk = gtk_accelerator(accelerator);
  if (!gtk) return false;
  for (const char* key : kPageKeys)
    if (*gtk == key) return true;
  return false;
}

// Splits at "+": each part before the last must be a modifier, and the last is the key.
// "CmdOrCtrl+Shift+S" collects "<Control>", then "<Shift>", then the key "s". Modifiers keep the
// order they were written in, and case is ignored.
std::optional<std::string> gtk_accelerator(std::string_view accelerator) {
  std::string modifiers, key;
  std::size_t start = 0;
  // The bound includes size() so that "Ctrl+" gets one more round with an empty part and is
  // refused below; otherwise it would come out as "<Control>" with no key.
  while (start <= accelerator.size()) {
    std::size_t plus = accelerator.find('+', start);
    // A trailing "+" after a separator is the plus key itself ("Ctrl++").
    if (plus == start && plus + 1 == accelerator.size()) plus = std::string_view::npos;
    std::string part(accelerator.substr(start, plus == std::string_view::npos ? plus : plus - start));
    std::string lower = part;
    // The unsigned char parameter matters: std::tolower is undefined for negative char values.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    bool last = plus == std::string_view::npos;
    if (!last) {
      if (lower == "cmdorctrl" || lower == "commandorcontrol" || lower == "ctrl" ||
          lower == "control" || lower == "cmd" || lower == "command") {
        modifiers += "<Control>";
      } else if (lower == "shift") {
        modifiers += "<Shift>";
      } else if (lower == "alt" || lower == "option") {
        modifiers += "<Alt>";
      } else if (lower == "super" || lower == "meta") {
        modifiers += "<Super>";
      } else {
        return std::nullopt;
      }
      start = plus + 1;
      continue;
    }
    if (part.empty()) return std::nullopt;
    // Matched against the lowered part, so names on the left must be lower case.
    static const std::pair<const char*, const char*> kNamed[] = {
        {"=", "equal"},      {"-", "minus"},       {",", "comma"},     {".", "period"},
        {"+", "plus"},       {"enter", "Return"},  {"return", "Return"}, {"esc", "Escape"},
        {"escape", "Escape"}, {"space", "space"},  {"tab", "Tab"},     {"backspace", "BackSpace"},
        {"delete", "Delete"}, {"up", "Up"},        {"down", "Down"},   {"left", "Left"},
        {"right", "Right"},  {"/", "slash"}};
    key.clear();
    for (const auto& [name, gtk] : kNamed)
      if (lower == name) key = gtk;
    if (key.empty()) {
      if (part.size() == 1 && std::isalnum(static_cast<unsigned char>(part[0]))) {
        // Lower case even for "S"; Shift counts only when written as a modifier.
        key = lower;
      } else if (lower.size() >= 2 && lower[0] == 'f' &&
                 std::all_of(lower.begin() + 1, lower.end(),
                             [](unsigned char c) { return std::isdigit(c); })) {
        // "f12" becomes "F12". A lone "f" was already taken as a letter above.
        key = "F" + lower.substr(1);
      } else {
        return std::nullopt;
      }
    }
    break;
  }
  return modifiers + key;
}

}  // namespace wrenfold::shell
