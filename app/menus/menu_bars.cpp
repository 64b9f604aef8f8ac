// The menu bars: the script window's, the generic one of a document's other windows, the global
// one of the welcome window. A choice of ours: the script window's File menu also holds "Connect
// to Collaboration Server" (before Close). The item table has it, but no bar did, and the
// collaboration window it opens is the program's only way to host a show or to join a session
// from an open show.
#include "app/menus/menu_bars.hpp"

#include <algorithm>

#include "app/menus/menu_item_id.hpp"
#include "app/menus/menu_item_table.hpp"
#include "common/unicode/utf8.hpp"

namespace wrenfold::menus {

namespace {

using shell::MenuItem;
using shell::PlainItem;
using shell::Predefined;
using shell::PredefinedItem;
using shell::Separator;
using shell::Submenu;
using D = DocumentMenuItemId;

// Items are numbered from 1, so nine keeps the number, and the accelerator made from it, to one
// digit. A show with 12 categories gets items for its first nine; the other three have none in
// either submenu.
constexpr std::size_t kMaxCategoryItems = 9;

MenuItem separator() { return {Separator{}}; }
MenuItem predefined(PredefinedItem kind) { return {Predefined{kind}}; }
// Only Window and Help are given an identifier; the other submenus pass an empty one and are told
// apart by text or position.
MenuItem submenu(std::string id, std::string text, bool enabled, std::vector<MenuItem> items) {
  return {Submenu{std::move(id), std::move(text), enabled, std::move(items)}};
}

// One item for each spec, in the same order. The lists are made as specs first because those can
// be compared with ==.
std::vector<MenuItem> items_from_specs(const std::vector<MenuItemSpec>& specs) {
  std::vector<MenuItem> items;
  items.reserve(specs.size());
  for (const auto& spec : specs) items.push_back(menu_item_from_spec(spec));
  return items;
}

// Appends the document items of `ids` made for `label` in `mode`.
struct DocumentItems {
  // A reference, not a copy: an instance may not outlive the label it was made with. The bar
  // builders keep theirs as a local, within the life of their parameter.
  const std::string& label;
  ShowViewMode mode;
  MenuItem operator()(D item) const { return build_document_menu_item(label, item, mode); }
};

}  // namespace

// A category missing from the list counts as not visible, so an empty list, as for a show without
// users, hides them all.
bool is_visible_category(const DocumentMenuInputs& inputs, const Uuid& id) {
  return std::find(inputs.visible_category_ids.begin(), inputs.visible_category_ids.end(), id) !=
         inputs.visible_category_ids.end();
}

MenuItem menu_item_from_spec(const MenuItemSpec& spec) {
  std::optional<std::string> accelerator;
  // The spec has no accelerator field, so the key is worked out from the identifier: an AddCueItem
  // with category 3 gives "CmdOrCtrl+3". A text that does not parse, or parses to another kind,
  // gets none, which is why the renumber items with the same numbers do not claim the same keys. A
  // disabled item still shows its key.
  if (auto id = parse_menu_item_id(spec.id))
    if (const auto* add = std::get_if<AddCueItem>(&*id)) accelerator = "CmdOrCtrl+" + std::to_string(add->category);
  return {PlainItem{spec.id, spec.label, spec.enabled, std::move(accelerator)}};
}

// Select All is left out because the bars differ there: the script window adds the document's own
// item, the other two bars the predefined one.
std::vector<MenuItem> build_clipboard_items() {
  return {predefined(PredefinedItem::Cut), predefined(PredefinedItem::Copy), predefined(PredefinedItem::Paste)};
}

std::string recent_file_item_label(const std::string& path) {
  // The last component, as a path library reads it: trailing "/" and "." components do not count;
  // a path ending in a root or ".." names no file.
  std::string_view rest = path, name;
  // Takes components off the end until one counts. "/shows/a.wfx/./" first gives an empty
  // component, then ".", then "a.wfx", which is the name. "/" gives one empty component and leaves
  // nothing, so the name stays empty and the whole path is returned. Each pass shortens `rest`, so
  // the loop ends.
  while (!rest.empty()) {
    auto slash = rest.rfind('/');
    std::string_view last = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(0, slash);
    if (last.empty() || last == ".") continue;
    name = last;
    break;
  }
  if (name.empty() || name == ".." || !unicode::is_valid_utf8(name)) return path;
  // `name` is a view into the caller's path, so it is copied on return.
  return std::string(name);
}

std::vector<MenuItemSpec> build_recent_file_items(const std::string& window_label,
                                                  const std::vector<RecentFileEntry>& recent_files, bool enabled) {
  // The placeholder is disabled whatever `enabled` says, so the submenu is never without an item.
  if (recent_files.empty()) return {{kEmptyRecentFilesId, "No Recent Files", false}};
  std::vector<MenuItemSpec> specs;
  // The identifier holds the whole path, so two files of the same name in different folders share
  // a label but remain separate items. Only the status `missing` disables an entry while the list
  // is enabled; with `enabled` false they are all disabled.
  for (const auto& entry : recent_files)
    specs.push_back({format_menu_item_id(RecentFileItem{window_label, entry.path}), recent_file_item_label(entry.path),
                     enabled && entry.status != RecentFileStatus::missing});
  return specs;
}

MenuItem build_open_recent_submenu(const std::string& window_label, const std::vector<RecentFileEntry>& recent_files,
                                   bool enabled) {
  // The flag goes to the submenu and to its items alike. An empty list does not disable the
  // submenu, which then opens on the placeholder.
  return submenu("", kOpenRecentText, enabled, items_from_specs(build_recent_file_items(window_label, recent_files, enabled)));
}

// Takes no window label, as its items are predefined or global ones; the three bars therefore
// share it unchanged.
MenuItem build_help_menu() {
  using G = GlobalMenuItemId;
  return submenu(shell::kHelpMenuId, "Help", true,
                 {predefined(PredefinedItem::About), build_global_menu_item(G::Documentation),
                  build_global_menu_item(G::Website), build_global_menu_item(G::Acknowledgements),
                  build_global_menu_item(G::Update)});
}

std::vector<MenuItemSpec> add_cue_menu_items(const std::string& window_label, const DocumentMenuInputs& inputs) {
  std::vector<MenuItemSpec> specs;
  // The number is the place in the show, hidden categories included, so it does not shift when one
  // is hidden. If the second category is "Lights" and hidden, its item is number 2, reads "2:
  // Lights (not visible)" and is disabled. Outside edit mode a visible category keeps its plain
  // label but is disabled as well.
  for (std::size_t i = 0; i < inputs.categories.size() && i < kMaxCategoryItems; ++i) {
    const CueCategory& category = inputs.categories[i];
    // The bound of nine keeps i + 1 well within a uint8_t.
    auto n = static_cast<std::uint8_t>(i + 1);
    bool visible = is_visible_category(inputs, category.id);
    specs.push_back({format_menu_item_id(AddCueItem{n, window_label}),
                     std::to_string(n) + ": " + category.fullName + (visible ? "" : " (not visible)"),
                     visible && inputs.view_mode == ShowViewMode::editMode});
  }
  return specs;
}

std::vector<MenuItemSpec> renumber_cues_in_category_menu_items(const std::string& window_label,
                                                               const DocumentMenuInputs& inputs) {
  std::vector<MenuItemSpec> specs;
  for (std::size_t i = 0; i < inputs.categories.size() && i < kMaxCategoryItems; ++i) {
    const CueCategory& category = inputs.categories[i];
    // Enabled by visibility alone: the view mode is judged once, on the submenu that holds these
    // items. The number goes into the identifier but not into the label.
    specs.push_back({format_menu_item_id(RenumberCuesInCategoryItem{static_cast<std::uint8_t>(i + 1), window_label}),
                     category.fullName, is_visible_category(inputs, category.id)});
  }
  return specs;
}

MenuItem build_add_cue_submenu(const std::string& window_label, const DocumentMenuInputs& inputs) {
  // Enabled as soon as there is a category, whatever the mode and visibility; those disable the
  // single items, so the submenu can still be opened to see them.
  return submenu("", kAddCueText, !inputs.categories.empty(), items_from_specs(add_cue_menu_items(window_label, inputs)));
}

MenuItem build_renumber_cues_in_category_submenu(const std::string& window_label, const DocumentMenuInputs& inputs) {
  // Borrows the modes from the table's entry for Renumber Cues, so the submenu and that item, its
  // neighbour in the Edit menu, follow one rule. A show without categories disables the submenu in
  // every mode.
  bool enabled = lookup_document_menu_item(D::RenumberCues).enabled_in.contains(inputs.view_mode) &&
                 !inputs.categories.empty();
  return submenu("", kRenumberInCategoryText, enabled,
                 items_from_specs(renumber_cues_in_category_menu_items(window_label, inputs)));
}

shell::Menu build_document_menu_bar(const std::string& window_label, const DocumentMenuInputs& inputs) {
  DocumentItems item{window_label, inputs.view_mode};
  // Only performance mode turns Open Recent off; it stays on in edit mode and in the customize
  // view.
  bool recent_enabled = inputs.view_mode != ShowViewMode::performanceMode;
  std::vector<MenuItem> file{item(D::New),      item(D::Open),
                             build_open_recent_submenu(window_label, inputs.recent_files, recent_enabled),
                             item(D::Save),     item(D::SaveAs),      separator(),
                             item(D::Import),   item(D::Merge),       separator(),
                             item(D::ExportPDF), item(D::ExportTable), separator(),
                             item(D::Settings), item(D::AboutShowFile), separator(),
                             item(D::ConnectColab), separator(),
                             item(D::Close)};
  std::vector<MenuItem> edit{item(D::Undo), item(D::Redo), separator()};
  for (auto& clip : build_clipboard_items()) edit.push_back(std::move(clip));
  // The pieces go through a vector so that std::move can take them out: the elements of a bare
  // braced list are const, and moving from those would copy whole submenus.
  for (auto& rest : std::vector<MenuItem>{item(D::SelectAll), item(D::ClearCueSelection), separator(),
                                          build_add_cue_submenu(window_label, inputs), separator(),
                                          item(D::RenumberCues),
                                          build_renumber_cues_in_category_submenu(window_label, inputs),
                                          item(D::EditPerformanceLayout)})
    edit.push_back(std::move(rest));
  std::vector<MenuItem> view{item(D::GoToCue), item(D::Find), item(D::ZoomIn), item(D::ZoomOut), separator(),
                             item(D::ToggleEditPerformanceMode)};
  std::vector<MenuItem> window{predefined(PredefinedItem::Maximize), item(D::OpenWidgetsWindow), separator(),
                               item(D::Close)};
  return {submenu("", "File", true, std::move(file)), submenu("", "Edit", true, std::move(edit)),
          submenu("", "View", true, std::move(view)), submenu(shell::kWindowMenuId, "Window", true, std::move(window)),
          build_help_menu()};
}

// Takes no categories, because it has neither category submenu; the view mode is still needed for
// the document items and for Open Recent. The File menu keeps Open Recent third, as in the script
// window's bar.
shell::Menu build_generic_menu_bar(const std::string& window_label, const std::vector<RecentFileEntry>& recent_files,
                                   ShowViewMode view_mode) {
  DocumentItems item{window_label, view_mode};
  std::vector<MenuItem> file{item(D::New), item(D::Open),
                             build_open_recent_submenu(window_label, recent_files,
                                                       view_mode != ShowViewMode::performanceMode),
                             item(D::Save), item(D::SaveAs), separator(), item(D::Close)};
  std::vector<MenuItem> edit = build_clipboard_items();
  edit.push_back(predefined(PredefinedItem::SelectAll));
  std::vector<MenuItem> window{item(D::OpenWidgetsWindow), separator(), item(D::Close)};
  return {submenu("", "File", true, std::move(file)), submenu("", "Edit", true, std::move(edit)),
          submenu(shell::kWindowMenuId, "Window", true, std::move(window)), build_help_menu()};
}

shell::Menu build_global_menu_bar(const std::string& window_label, const std::vector<RecentFileEntry>& recent_files) {
  using G = GlobalMenuItemId;
  // There is no document here and so no view mode: Open Recent is passed `true`, and only a
  // missing file or an empty list leaves a disabled entry in it.
  std::vector<MenuItem> file{build_global_menu_item(G::New), build_global_menu_item(G::Open),
                             build_open_recent_submenu(window_label, recent_files, true), separator(),
                             build_global_menu_item(G::Close)};
  std::vector<MenuItem> edit = build_clipboard_items();
  edit.push_back(predefined(PredefinedItem::SelectAll));
  return {submenu("", "File", true, std::move(file)), submenu("", "Edit", true, std::move(edit)),
          submenu(shell::kWindowMenuId, "Window", true, {build_global_menu_item(G::Close)}), build_help_menu()};
}

}  // namespace wrenfold::menus
