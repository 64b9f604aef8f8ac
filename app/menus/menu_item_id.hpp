// Menu item identifiers: every native menu item carries the text form of one `MenuItemId`, and
// every menu event and forwarded shortcut arrives as such a text.
//
//   format_menu_item_id(DocumentItem{DocumentMenuItemId::Save, "Document:1-Pdf"})
//       == "Document:Save:Document:1-Pdf"
//   parse_menu_item_id("AddCue:007:Document:2-Pdf")   // AddCueItem{7, "Document:2-Pdf"}
//   parse_menu_item_id("RecentFile:Empty")            // nothing: the placeholder item
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace wrenfold::menus {

enum class GlobalMenuItemId : std::uint8_t {
  Acknowledgements, Update, Website, Quit, Documentation, Close, CloseWindows, New, Open
};
inline constexpr std::size_t kGlobalMenuItemCount = 9;

enum class DocumentMenuItemId : std::uint8_t {
  New, Open, ConnectColab, Close, Import, Settings, Save, SaveAs, ExportTable, ExportPDF,
  OpenWidgetsWindow, GoToCue, Find, ZoomIn, ZoomOut, SelectAll, ClearCueSelection, Undo, Redo,
  RenumberCues, EditPerformanceLayout, ToggleEditPerformanceMode, AboutShowFile, Merge
};
inline constexpr std::size_t kDocumentMenuItemCount = 24;

enum class DocumentationMenuItemId : std::uint8_t { Find };

struct GlobalItem {
  GlobalMenuItemId item;
  bool operator==(const GlobalItem&) const = default;
};
struct DocumentItem {
  DocumentMenuItemId item;
  std::string window_label;
  bool operator==(const DocumentItem&) const = default;
};
struct AddCueItem {
  std::uint8_t category;  // 1-based position in the show's category list
  std::string window_label;
  bool operator==(const AddCueItem&) const = default;
};
struct RenumberCuesInCategoryItem {
  std::uint8_t category;
  std::string window_label;
  bool operator==(const RenumberCuesInCategoryItem&) const = default;
};
struct DocumentationItem {
  DocumentationMenuItemId item;
  std::string window_label;
  bool operator==(const DocumentationItem&) const = default;
};
struct RecentFileItem {
  std::string window_label;
  std::string path;  // as the recent-files list holds it
  bool operator==(const RecentFileItem&) const = default;
};

using MenuItemId = std::variant<GlobalItem, DocumentItem, AddCueItem, RenumberCuesInCategoryItem,
                                DocumentationItem, RecentFileItem>;

std::string_view global_menu_item_name(GlobalMenuItemId item);
std::string_view document_menu_item_name(DocumentMenuItemId item);

std::string format_menu_item_id(const MenuItemId& id);
// Nothing for any text that is not a written identifier; the caller decides what that means.
std::optional<MenuItemId> parse_menu_item_id(std::string_view text);

// Base64 with the URL-safe alphabet ("-", "_"), without padding.
std::string base64url_encode(std::string_view bytes);
// Nothing for a character outside the alphabet ("=" included) or a dangling sixth bit group.
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace wrenfold::menus
