/*
 * Brings an installed menu bar in line with new inputs by walking a copy of the window's menu and
 * sending changes to the shell. Each entry point fetches that copy once and walks it recursively,
 * extending the index path by which the shell finds an item. The full walk refills the generated
 * submenus where they differ, while the light walk leaves the lists alone and adjusts items by
 * their parsed identifiers. A third walk refills the recent files of a global bar and gives up
 * when it meets an item of a document bar.
 */
#include "app/menus/menu_refresh.hpp"

#include <algorithm>

#include "app/menus/menu_item_id.hpp"
#include "app/menus/menu_item_table.hpp"

namespace wrenfold::menus {

namespace {

using shell::Menu;
using shell::MenuPath;
using shell::PlainItem;
using shell::ShellResult;
using shell::Submenu;

// Works on a copy, so the caller can go on using the parent path for the next sibling: {1} with
// index 9 gives {1, 9}.
MenuPath child(const MenuPath& path, std::size_t index) {
  MenuPath out = path;
  out.push_back(index);
  return out;
}

// Writes an enabled state or a text only when it differs from what the item reports.
struct Writer {
  // Both members are references, so a Writer must not outlive the shell and label it was made
  // from; the entry points make one for a single walk.
  shell::Shell& shell;
  const std::string& label;

  ShellResult<void> enabled(const MenuPath& path, bool current, bool wanted) const {
    if (current == wanted) return {};
    return shell.set_menu_item_enabled(label, path, wanted);
  }
  ShellResult<void> text(const MenuPath& path, const std::string& current, const std::string& wanted) const {
    if (current == wanted) return {};
    return shell.set_menu_item_text(label, path, wanted);
  }
  // Empties the submenu from the front, then appends the wanted items, unless they already match.
  ShellResult<void> regenerate(const MenuPath& path, const Submenu& submenu, const std::vector<MenuItemSpec>& specs) const {
    // Without this test an unchanged list would be taken down and put back on every refresh.
    if (submenu_items_match(submenu, specs)) return {};
    // The count comes from the copy, but the index is always 0: each removal moves the rest up by
    // one, so using i would skip every second item and then run past the end.
    for (std::size_t i = 0; i < submenu.items.size(); ++i) WF_TRY_VOID(shell.remove_menu_item(label, child(path, 0)));
    for (const auto& spec : specs) WF_TRY_VOID(shell.append_menu_item(label, path, menu_item_from_spec(spec)));
    return {};
  }
};

ShellResult<void> refresh_document_item(const Writer& write, const MenuPath& path, const PlainItem& plain,
                                        const DocumentItem& item, ShowViewMode mode) {
  const MenuItemEntry& entry = lookup_document_menu_item(item.item);
  WF_TRY_VOID(write.enabled(path, plain.enabled, entry.enabled_in.contains(mode)));
  return write.text(path, plain.text, entry.label);
}

// Category numbers start at 1, so 3 means index 2; 0 is treated like 1. A number past the end
// gives null, which callers must test. The pointer goes into inputs.categories and is valid only
// while that vector is unchanged.
const CueCategory* category_at(const DocumentMenuInputs& inputs, std::uint8_t number) {
  std::size_t position = number == 0 ? 0 : number - 1u;
  return position < inputs.categories.size() ? &inputs.categories[position] : nullptr;
}

// Paths are compared exactly and the first match decides. A path that is no longer in the list
// counts as disabled, like a missing file.
bool recent_file_enabled(const DocumentMenuInputs& inputs, const std::string& path) {
  auto entry = std::find_if(inputs.recent_files.begin(), inputs.recent_files.end(),
                            [&](const RecentFileEntry& e) { return e.path == path; });
  return entry != inputs.recent_files.end() && entry->status != RecentFileStatus::missing &&
         inputs.view_mode != ShowViewMode::performanceMode;
}

bool renumber_enabled(const DocumentMenuInputs& inputs) {
  return inputs.view_mode == ShowViewMode::editMode && !inputs.categories.empty();
}

ShellResult<void> full_walk(const Writer& write, const Menu& items, const MenuPath& at, const DocumentMenuInputs& inputs) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuPath path = child(at, i);
    if (const auto* plain = std::get_if<PlainItem>(&items[i].value)) {
      auto id = parse_menu_item_id(plain->id);
      // The identifier is tested before it is dereferenced. A plain item whose text doesn't parse,
      // or parses to another kind, keeps its state here.
      if (const auto* item = id ? std::get_if<DocumentItem>(&*id) : nullptr)
        WF_TRY_VOID(refresh_document_item(write, path, *plain, *item, inputs.view_mode));
      continue;
    }
    const auto* submenu = std::get_if<Submenu>(&items[i].value);
    // A separator is passed over but still counts in i, so the paths stay in step with the shell's
    // own indexes.
    if (!submenu) continue;
    // Generated submenus are known by their displayed text, so these constants must be the very
    // texts the bar was built with.
    if (submenu->text == kAddCueText) {
      WF_TRY_VOID(write.regenerate(path, *submenu, add_cue_menu_items(write.label, inputs)));
      // Depends on having categories and not on the view mode; the mode has no say in the state of
      // this submenu.
      WF_TRY_VOID(write.enabled(path, submenu->enabled, !inputs.categories.empty()));
    } else if (submenu->text == kOpenRecentText) {
      bool enabled = inputs.view_mode != ShowViewMode::performanceMode;
      WF_TRY_VOID(write.regenerate(path, *submenu, build_recent_file_items(write.label, inputs.recent_files, enabled)));
      WF_TRY_VOID(write.enabled(path, submenu->enabled, enabled));
    } else if (submenu->text == kRenumberInCategoryText) {
      WF_TRY_VOID(write.regenerate(path, *submenu, renumber_cues_in_category_menu_items(write.label, inputs)));
      WF_TRY_VOID(write.enabled(path, submenu->enabled, renumber_enabled(inputs)));
    } else {
      // Only other submenus are entered. The copy of a generated one may be out of date after the
      // refill above, so walking its items could address entries that are gone.
      WF_TRY_VOID(full_walk(write, submenu->items, path, inputs));
    }
  }
  return {};
}

// Adds and removes nothing, so each path worked out from the copy stays right for the whole walk.
ShellResult<void> light_walk(const Writer& write, const Menu& items, const MenuPath& at, const DocumentMenuInputs& inputs) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuPath path = child(at, i);
    if (const auto* plain = std::get_if<PlainItem>(&items[i].value)) {
      auto id = parse_menu_item_id(plain->id);
      if (!id) continue;
      if (const auto* item = std::get_if<DocumentItem>(&*id)) {
        WF_TRY_VOID(refresh_document_item(write, path, *plain, *item, inputs.view_mode));
      } else if (const auto* add = std::get_if<AddCueItem>(&*id)) {
        const CueCategory* category = category_at(inputs, add->category);
        // The pointer is tested first because the category may be gone: with one category left,
        // the item for number 3 gets null and is disabled.
        bool enabled = category && is_visible_category(inputs, category->id) &&
                       inputs.view_mode == ShowViewMode::editMode;
        WF_TRY_VOID(write.enabled(path, plain->enabled, enabled));
      } else if (const auto* renumber = std::get_if<RenumberCuesInCategoryItem>(&*id)) {
        const CueCategory* category = category_at(inputs, renumber->category);
        // The view mode is not tested for the single item; the enclosing submenu is disabled
        // outside edit mode by renumber_enabled.
        WF_TRY_VOID(write.enabled(path, plain->enabled, category && is_visible_category(inputs, category->id)));
        // An item whose category is gone keeps its last name and is only disabled.
        if (category) WF_TRY_VOID(write.text(path, plain->text, category->fullName));
      } else if (const auto* recent = std::get_if<RecentFileItem>(&*id)) {
        WF_TRY_VOID(write.enabled(path, plain->enabled, recent_file_enabled(inputs, recent->path)));
      }
      continue;
    }
    const auto* submenu = std::get_if<Submenu>(&items[i].value);
    if (!submenu) continue;
    if (submenu->text == kOpenRecentText) {
      WF_TRY_VOID(write.enabled(path, submenu->enabled, inputs.view_mode != ShowViewMode::performanceMode));
    } else if (submenu->text == kRenumberInCategoryText) {
      WF_TRY_VOID(write.enabled(path, submenu->enabled, renumber_enabled(inputs)));
    }
    // Unlike the full walk, this one also enters the generated submenus, since their items are
    // updated one by one above.
    WF_TRY_VOID(light_walk(write, submenu->items, path, inputs));
  }
  return {};
}

// Recent files and global items are left out, so they don't mark a bar as a document bar.
bool is_document_item(const MenuItemId& id) {
  return std::holds_alternative<DocumentItem>(id) || std::holds_alternative<AddCueItem>(id) ||
         std::holds_alternative<RenumberCuesInCategoryItem>(id) || std::holds_alternative<DocumentationItem>(id);
}

struct OpenRecentWalk {
  // Turns false at the first sign of a document bar. It starts true, so an empty bar is told apart
  // only by `found` staying false.
  bool completed = true;
  bool found = false;
};

ShellResult<void> open_recent_walk(shell::Shell& shell, const std::string& label, const Menu& items, const MenuPath& at,
                                   const std::vector<RecentFileEntry>& recent_files, OpenRecentWalk& walk) {
  // All levels of the recursion share `walk`, so one document item stops the outer loops too.
  // Document items that come before "Open Recent" therefore prevent any change to the bar.
  for (std::size_t i = 0; i < items.size() && walk.completed; ++i) {
    const MenuPath path = child(at, i);
    if (const auto* plain = std::get_if<PlainItem>(&items[i].value)) {
      auto id = parse_menu_item_id(plain->id);
      if (id && is_document_item(*id)) walk.completed = false;
      continue;
    }
    const auto* submenu = std::get_if<Submenu>(&items[i].value);
    if (!submenu) continue;
    if (submenu->text == kAddCueText) {
      walk.completed = false;
    } else if (submenu->text == kOpenRecentText) {
      walk.found = true;
      // The list is replaced without comparing it first, unlike in regenerate.
      for (std::size_t n = 0; n < submenu->items.size(); ++n) WF_TRY_VOID(shell.remove_menu_item(label, child(path, 0)));
      // No view mode is passed to this walk, so the flag is always true and the state of each file
      // decides.
      for (const auto& spec : build_recent_file_items(label, recent_files, true))
        WF_TRY_VOID(shell.append_menu_item(label, path, menu_item_from_spec(spec)));
      if (!submenu->enabled) WF_TRY_VOID(shell.set_menu_item_enabled(label, path, true));
    } else {
      WF_TRY_VOID(open_recent_walk(shell, label, submenu->items, path, recent_files, walk));
    }
  }
  return {};
}

}  // namespace

bool submenu_items_match(const Submenu& submenu, const std::vector<MenuItemSpec>& specs) {
  if (submenu.items.size() != specs.size()) return false;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    // A separator or nested submenu in this place counts as a mismatch, because the specs describe
    // plain items only.
    const auto* plain = std::get_if<PlainItem>(&submenu.items[i].value);
    if (!plain || plain->id != specs[i].id || plain->text != specs[i].label || plain->enabled != specs[i].enabled)
      return false;
  }
  return true;
}

ShellResult<void> refresh_script_window_menu(shell::Shell& shell, const std::string& label,
                                             const DocumentMenuInputs& inputs) {
  WF_TRY(Menu menu, shell.window_menu(label));
  return full_walk(Writer{shell, label}, menu, {}, inputs);
}

ShellResult<void> refresh_menu_enabled_state(shell::Shell& shell, const std::string& label,
                                             const DocumentMenuInputs& inputs) {
  WF_TRY(Menu menu, shell.window_menu(label));
  return light_walk(Writer{shell, label}, menu, {}, inputs);
}

ShellResult<bool> rebuild_open_recent_submenu(shell::Shell& shell, const std::string& label,
                                              const std::vector<RecentFileEntry>& recent_files) {
  WF_TRY(Menu menu, shell.window_menu(label));
  OpenRecentWalk walk;
  WF_TRY_VOID(open_recent_walk(shell, label, menu, {}, recent_files, walk));
  // A refusal is a successful result holding false, which keeps it apart from an error of the
  // shell.
  return walk.completed && walk.found;
}

}  // namespace wrenfold::menus
