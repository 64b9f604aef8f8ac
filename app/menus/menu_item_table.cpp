/*
 * Holds the label, accelerator and enabled modes of the fixed menu items and makes shell menu
 * items from them. There is one table for each of the two enums, built on first use and indexed by
 * enum value. The lookups return references into these tables, and the builders add the identifier
 * text by which a later menu event is recognised.
 */
#include "app/menus/menu_item_table.hpp"

#include <array>

namespace wrenfold::menus {

ViewModeSet ViewModeSet::of(std::initializer_list<ShowViewMode> modes) {
  ViewModeSet set;
  // The bit number is the numeric value of the mode, the same shift that contains() undoes. A
  // repeated mode changes nothing, and an empty list gives a set that contains no mode.
  for (ShowViewMode mode : modes) set.bits |= 1u << unsigned(mode);
  return set;
}

namespace {

using enum ShowViewMode;

// Built once; function-local statics are initialised under the language's one-time guard.
const std::array<MenuItemEntry, kDocumentMenuItemCount>& document_table() {
  static const auto table = [] {
    const ViewModeSet all = ViewModeSet::of({editMode, performanceMode, customizeViewMode});
    const ViewModeSet edit = ViewModeSet::of({editMode});
    auto accel = [](const char* a) { return std::optional<std::string>(a); };
    const std::optional<std::string> none;
    // The entries follow the order of DocumentMenuItemId, as the lookup goes by position. Swapping
    // two still compiles but gives each item the other's label, accelerator and modes; a missing
    // last entry would become an empty label that is enabled in no mode.
    return std::array<MenuItemEntry, kDocumentMenuItemCount>{{
        {"New", accel("CmdOrCtrl+N"), all},
        {"Open", accel("CmdOrCtrl+O"), ViewModeSet::of({editMode, customizeViewMode})},
        {"Connect to Collaboration Server", none, edit},
        {"Close", accel("Ctrl+W"), all},
        {"Import PDF", accel("CmdOrCtrl+I"), edit},
        {"Show File Settings", accel("CmdOrCtrl+,"), edit},
        {"Save", accel("CmdOrCtrl+S"), all},
        {"Save As", accel("CmdOrCtrl+Shift+S"), edit},
        {"Export Table of Cues (CSV)...", none, edit},
        {"Export PDF...", accel("CmdOrCtrl+E"), edit},
        {"Open Widgets Window", none, all},
        {"Go to Cue", accel("CmdOrCtrl+G"), all},
        {"Find", accel("CmdOrCtrl+F"), all},
        {"Zoom In", accel("CmdOrCtrl+="), all},
        {"Zoom Out", accel("CmdOrCtrl+-"), all},
        {"Select All", accel("CmdOrCtrl+A"), edit},
        {"Clear Cue Selection", none, edit},
        {"Undo", accel("CmdOrCtrl+Z"), edit},
        {"Redo", accel("CmdOrCtrl+Shift+Z"), edit},
        {"Renumber Cues", none, edit},
        {"Edit Performance Mode Layout", none, edit},
        {"Toggle Edit/Performance Mode", accel("CmdOrCtrl+Enter"), ViewModeSet::of({editMode, performanceMode})},
        {"Show File Summary", accel("CmdOrCtrl+Y"), all},
        {"Merge Show Files", none, edit},
    }};
  }();
  return table;
}

const std::array<MenuItemEntry, kGlobalMenuItemCount>& global_table() {
  // In the order of GlobalMenuItemId. The two "Close Window" entries belong to Close and
  // CloseWindows and differ in their accelerators. The empty mode sets are not read when a global
  // item is built.
  static const std::array<MenuItemEntry, kGlobalMenuItemCount> table{{
      {"Acknowledgements and Legal", std::nullopt, {}},
      {"Check for Updates...", std::nullopt, {}},
      {"Open Website", std::nullopt, {}},
      {"Quit", "CmdOrCtrl+Q", {}},
      {"Open Documentation", std::nullopt, {}},
      {"Close Window", "CmdOrCtrl+W", {}},
      {"Close Window", "Alt+F4", {}},
      {"New", "CmdOrCtrl+N", {}},
      {"Open", "CmdOrCtrl+O", {}},
  }};
  return table;
}

}  // namespace

// at() throws std::out_of_range for a value outside the enum. The reference stays valid until the
// program ends, since the table is static.
const MenuItemEntry& lookup_document_menu_item(DocumentMenuItemId item) { return document_table().at(std::size_t(item)); }
const MenuItemEntry& lookup_global_menu_item(GlobalMenuItemId item) { return global_table().at(std::size_t(item)); }

shell::MenuItem build_document_menu_item(const std::string& window_label, DocumentMenuItemId item, ShowViewMode mode) {
  const MenuItemEntry& entry = lookup_document_menu_item(item);
  // For Save in window "Document:1-Pdf" the identifier is "Document:Save:Document:1-Pdf", so the
  // event tells which window it is meant for.
  return {shell::PlainItem{format_menu_item_id(DocumentItem{item, window_label}), entry.label,
                           entry.enabled_in.contains(mode), entry.accelerator}};
}

shell::MenuItem build_global_menu_item(GlobalMenuItemId item) {
  const MenuItemEntry& entry = lookup_global_menu_item(item);
  return {shell::PlainItem{format_menu_item_id(GlobalItem{item}), entry.label, true, entry.accelerator}};
}

}  // namespace wrenfold::menus
