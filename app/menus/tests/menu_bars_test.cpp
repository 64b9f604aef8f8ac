/*
 * Checks built menu bars against stored JSON, and refreshed menu bars against freshly built ones.
 * The inputs come mostly from one helper that hides the second category, so that enabled and
 * disabled items occur side by side. The refresh tests install a bar in a headless shell, change
 * the inputs, run a refresh and then look at two things: the menu that results and the recorded
 * changes that led to it. The second part matters because a refresh that rewrote everything would
 * still end with the right menu.
 */
#include <fstream>
#include <sstream>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "app/menus/menu_bars.hpp"
#include "app/menus/menu_refresh.hpp"
#include "app/shell/headless_shell.hpp"

namespace wrenfold::menus {
namespace {

namespace json = boost::json;
using shell::HeadlessShell;

// The label holds a colon itself, so the identifiers in these bars also exercise labels that
// contain the separator.
const std::string kLabel = "Document:1-Pdf";

Uuid category_id(int n) {
  char text[40];
  // Padding to twelve digits keeps the text at 36 characters for two-digit numbers too: 12 ends in
  // "000000000012". With the closing null it takes 37 of the 40 bytes.
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
  return Uuid::from_literal(text);
}

// `count` categories "Category n"; the second one is hidden.
DocumentMenuInputs inputs_with(int count, ShowViewMode mode, bool two_recent_files) {
  DocumentMenuInputs inputs;
  inputs.view_mode = mode;
  for (int n = 1; n <= count; ++n) {
    CueCategory category;
    category.id = category_id(n);
    category.fullName = "Category " + std::to_string(n);
    inputs.categories.push_back(category);
    if (n != 2) inputs.visible_category_ids.push_back(category.id);
  }
  // One file exists and one is missing, so a single list covers both the enabled and the disabled
  // state.
  if (two_recent_files)
    inputs.recent_files = {{"/shows/Hamlet.wfx", RecentFileStatus::exists},
                           {"/shows/Old/Macbeth.wfx", RecentFileStatus::missing}};
  return inputs;
}

json::value read_golden(const std::string& name) {
  std::ifstream in(std::string(WF_TEST_DATA_DIR) + "/" + name);
  std::stringstream text;
  // A file that can't be opened leaves the text empty; json::parse then throws, so a missing
  // golden file fails the test instead of passing unnoticed.
  text << in.rdbuf();
  return json::parse(text.str());
}

TEST(DocumentMenuBar, MatchesTheGoldenBarsForCategoriesModesAndRecentFiles) {
  const std::pair<ShowViewMode, const char*> modes[] = {{ShowViewMode::editMode, "editMode"},
                                                        {ShowViewMode::performanceMode, "performanceMode"},
                                                        {ShowViewMode::customizeViewMode, "customizeViewMode"}};
  // Three counts, three modes and two recent-file lists make 18 golden files, with names such as
  // "document_bar_12_editMode_two.json". The count of 12 brings in category numbers with two
  // digits.
  for (int count : {0, 3, 12})
    for (const auto& [mode, mode_name] : modes)
      for (bool recent : {false, true}) {
        const std::string name = "document_bar_" + std::to_string(count) + "_" + mode_name + "_" +
                                 (recent ? "two" : "none") + ".json";
        // Values are compared, not text: the order of keys in an object doesn't matter, but the
        // order of menu items in an array does.
        json::value built = shell::menu_to_json(build_document_menu_bar(kLabel, inputs_with(count, mode, recent)));
        EXPECT_EQ(built, read_golden(name)) << name << "\n" << json::serialize(built);
      }
}

// Searches the top level only and returns a reference into `menu`, so the caller must keep the
// menu in a variable. The exception lets a test assert that a submenu is absent.
const shell::Submenu& top(const shell::Menu& menu, const std::string& text) {
  for (const auto& item : menu)
    if (const auto* sub = std::get_if<shell::Submenu>(&item.value); sub && sub->text == text) return *sub;
  throw std::runtime_error("no submenu " + text);
}

TEST(GenericAndGlobalMenuBars, HoldTheirItemsOnly) {
  auto generic = build_generic_menu_bar("Document:1-Widgets", {}, ShowViewMode::editMode);
  ASSERT_EQ(generic.size(), 4u);
  EXPECT_THROW(top(generic, "View"), std::runtime_error);
  // SaveAs is the only item enabled in edit mode alone.
  auto perf = build_generic_menu_bar("Document:1-Widgets", {}, ShowViewMode::performanceMode);
  std::vector<std::string> disabled;
  for (const auto& item : top(perf, "File").items)
    if (const auto* plain = std::get_if<shell::PlainItem>(&item.value); plain && !plain->enabled)
      disabled.push_back(plain->text);
  // "Open" is enabled in edit and customize mode and "Save As" in edit mode alone, so both are off
  // in performance mode, while New, Save and Close stay on.
  EXPECT_EQ(disabled, (std::vector<std::string>{"Open", "Save As"}));

  auto global = build_global_menu_bar("Welcome", {});
  json::value file = shell::menu_item_to_json({top(global, "File")});
  // The empty list of recent files still gives an enabled submenu with one item, the disabled
  // placeholder. Its identifier doesn't parse, so it can't be taken for a real file.
  EXPECT_EQ(file, json::parse(R"({"submenu":"File","id":null,"enabled":true,"items":[
    {"id":"Global:New","text":"New","enabled":true,"accelerator":"CmdOrCtrl+N"},
    {"id":"Global:Open","text":"Open","enabled":true,"accelerator":"CmdOrCtrl+O"},
    {"submenu":"Open Recent","id":null,"enabled":true,"items":[
      {"id":"RecentFile:Empty","text":"No Recent Files","enabled":false,"accelerator":null}]},
    "separator",
    {"id":"Global:Close","text":"Close Window","enabled":true,"accelerator":"CmdOrCtrl+W"}]})"));
  EXPECT_EQ(shell::menu_item_to_json({top(global, "Window")}),
            json::parse(R"({"submenu":"Window","id":"__wrenfold:window-menu__","enabled":true,"items":[
              {"id":"Global:Close","text":"Close Window","enabled":true,"accelerator":"CmdOrCtrl+W"}]})"));
  // Searching the serialized bar covers every depth at once. Both identifiers have entries in the
  // global item table, but the bar must not place them.
  std::string all = json::serialize(shell::menu_to_json(global));
  EXPECT_EQ(all.find("Global:Quit"), std::string::npos);
  EXPECT_EQ(all.find("Global:CloseWindows"), std::string::npos);
}

TEST(RecentFileItems, LabelsAndEnabledStates) {
  // The label is the last part of the path, with a trailing slash ignored. The whole path is shown
  // where that part is of no use: for the root, for "..", and for a name that isn't UTF-8, as the
  // byte 0xFF never is.
  const std::pair<const char*, const char*> labels[] = {
      {"/shows/Hamlet.wfx", "Hamlet.wfx"}, {"/shows/Old/Macbeth.wfx", "Macbeth.wfx"}, {"/", "/"},
      {"/shows/..", "/shows/.."},           {"/shows/Act 1/", "Act 1"},               {"/shows/\xff.wfx", "/shows/\xff.wfx"},
      {"relative.wfx", "relative.wfx"},     {"", ""}};
  for (const auto& [path, label] : labels) EXPECT_EQ(recent_file_item_label(path), label) << path;

  std::vector<RecentFileEntry> entries{{"/a.wfx", RecentFileStatus::exists}, {"/b.wfx", RecentFileStatus::missing}};
  auto on = build_recent_file_items("Welcome", entries, true);
  ASSERT_EQ(on.size(), 2u);
  EXPECT_TRUE(on[0].enabled);
  EXPECT_FALSE(on[1].enabled);
  // The flag passed in wins over the state of the file: even the existing one is disabled.
  for (const auto& spec : build_recent_file_items("Welcome", entries, false)) EXPECT_FALSE(spec.enabled);
  auto off = std::get<shell::Submenu>(build_open_recent_submenu("Welcome", {}, false).value);
  EXPECT_FALSE(off.enabled);
  // The single item is the placeholder, so a disabled submenu isn't left empty either.
  EXPECT_EQ(off.items.size(), 1u);
}

// A headless window whose menu changes are counted and recorded.
struct MenuWindow {
  HeadlessShell shell;
  std::vector<json::object> changes;
  // The label of the window must be the one its items were built with; tests of the global bar
  // therefore pass "Welcome" instead of the default.
  explicit MenuWindow(const shell::Menu& menu, const std::string& label = kLabel) {
    shell::WindowOptions options;
    options.label = label;
    options.menu = menu;
    EXPECT_TRUE(shell.create_window(options));
    // Set after the window is created, so that `changes` starts with the first refresh. The
    // observer keeps `this`, so the object has to stay where it was built.
    shell.set_observer([this](const json::value& record) {
      if (record.as_object().at("kind") == "menu") changes.push_back(record.as_object());
    });
  }
  // Returns a copy for the window kLabel, so a menu taken before a later refresh keeps its old
  // content.
  shell::Menu menu() { return *shell.window_menu(kLabel); }
  // The set of change kinds and the top two path steps each change touched.
  std::set<std::string> touched() const {
    std::set<std::string> out;
    for (const auto& change : changes) {
      const auto& path = change.at("path").as_array();
      out.insert(std::string(change.at("change").as_string()) + "@" + std::to_string(path.at(0).as_uint64()) + "." +
                 (path.size() > 1 ? std::to_string(path.at(1).as_uint64()) : "-"));
    }
    return out;
  }
};

TEST(MenuRefresh, EqualInputsMakeNoChangeAtAll) {
  auto inputs = inputs_with(3, ShowViewMode::editMode, true);
  MenuWindow window(build_document_menu_bar(kLabel, inputs));
  // Both refreshes run on the same untouched bar, so neither may find a difference in the other's
  // field of work.
  ASSERT_TRUE(refresh_script_window_menu(window.shell, kLabel, inputs));
  ASSERT_TRUE(refresh_menu_enabled_state(window.shell, kLabel, inputs));
  EXPECT_TRUE(window.changes.empty());
  // The shell's own counter confirms the result without relying on the observer.
  EXPECT_EQ(window.shell.window(kLabel)->menu_mutations, 0);
}

TEST(MenuRefresh, RenamingACategoryRefillsOnlyTheTwoCategorySubmenus) {
  auto inputs = inputs_with(3, ShowViewMode::editMode, true);
  MenuWindow window(build_document_menu_bar(kLabel, inputs));
  inputs.categories[0].fullName = "Lights";
  ASSERT_TRUE(refresh_script_window_menu(window.shell, kLabel, inputs));
  // Edit is bar item 1; "Add Cue" sits at 9 and "Renumber Cues in Category" at 12 in it.
  EXPECT_EQ(window.touched(), (std::set<std::string>{"remove@1.9", "append@1.9", "remove@1.12", "append@1.12"}));
  // The set above can't show how often each change happened, so the total is checked as well: 2
  // submenus with 3 removals and 3 additions each.
  EXPECT_EQ(window.changes.size(), 12u) << "three items out and three in, twice";
  EXPECT_EQ(window.menu(), build_document_menu_bar(kLabel, inputs));
}

TEST(MenuRefresh, HidingACategoryAndRemovingAllRegenerate) {
  auto inputs = inputs_with(3, ShowViewMode::editMode, false);
  MenuWindow window(build_document_menu_bar(kLabel, inputs));
  inputs.visible_category_ids.erase(inputs.visible_category_ids.begin());  // hides category 1
  ASSERT_TRUE(refresh_script_window_menu(window.shell, kLabel, inputs));
  EXPECT_EQ(window.menu(), build_document_menu_bar(kLabel, inputs));
  // Kept in a variable because the references below point into it. std::get throws if an item is
  // of another kind, so a shifted position shows up as a failure.
  const shell::Menu menu = window.menu();
  const auto& add_cue = std::get<shell::Submenu>(std::get<shell::Submenu>(menu[1].value).items[9].value);
  const auto& first = std::get<shell::PlainItem>(add_cue.items[0].value);
  EXPECT_EQ(first.text, "1: Category 1 (not visible)");
  EXPECT_FALSE(first.enabled);
  // The visible list still holds the id of category 3, so this also covers visible ids whose
  // category no longer exists.
  inputs.categories.clear();
  ASSERT_TRUE(refresh_script_window_menu(window.shell, kLabel, inputs));
  EXPECT_EQ(window.menu(), build_document_menu_bar(kLabel, inputs));
}

TEST(MenuRefresh, AViewModeSwitchOnlyChangesEnabledStates) {
  auto inputs = inputs_with(3, ShowViewMode::editMode, true);
  MenuWindow window(build_document_menu_bar(kLabel, inputs));
  inputs.view_mode = ShowViewMode::performanceMode;
  ASSERT_TRUE(refresh_menu_enabled_state(window.shell, kLabel, inputs));
  // Without this check the loop below would pass on an empty list and prove nothing.
  ASSERT_FALSE(window.changes.empty());
  for (const auto& change : window.changes) EXPECT_EQ(change.at("change"), "enabled") << json::serialize(change);
  // The light walk gives what a fresh build gives, except the disabled recent file that the
  // rebuild would show as missing either way, and "Add Cue", whose own state it leaves alone.
  EXPECT_EQ(window.menu(), build_document_menu_bar(kLabel, inputs));
  // Going back must restore the first state exactly, including the items that were disabled in
  // edit mode from the start.
  inputs.view_mode = ShowViewMode::editMode;
  window.changes.clear();
  ASSERT_TRUE(refresh_menu_enabled_state(window.shell, kLabel, inputs));
  for (const auto& change : window.changes) EXPECT_EQ(change.at("change"), "enabled");
  EXPECT_EQ(window.menu(), build_document_menu_bar(kLabel, inputs));
}

TEST(MenuRefresh, TheLightWalkNeverAddsItemsAndDisablesGoneCategories) {
  auto inputs = inputs_with(3, ShowViewMode::editMode, true);
  MenuWindow window(build_document_menu_bar(kLabel, inputs));
  // Drops categories 2 and 3, while their items stay in the installed bar because the light
  // refresh doesn't touch the lists.
  inputs.categories.resize(1);
  inputs.recent_files[0].status = RecentFileStatus::missing;
  ASSERT_TRUE(refresh_menu_enabled_state(window.shell, kLabel, inputs));
  const shell::Menu menu = window.menu();
  const auto& edit = std::get<shell::Submenu>(menu[1].value);
  const auto& add_cue = std::get<shell::Submenu>(edit.items[9].value);
  ASSERT_EQ(add_cue.items.size(), 3u);
  EXPECT_TRUE(std::get<shell::PlainItem>(add_cue.items[0].value).enabled);
  // The item of category 3 is the telling one, as it was enabled before. Category 2 was hidden
  // from the start, so its item would be disabled either way.
  EXPECT_FALSE(std::get<shell::PlainItem>(add_cue.items[2].value).enabled);
  // "Open Recent" is entry 2 of the first bar menu.
  const auto& recent = std::get<shell::Submenu>(std::get<shell::Submenu>(menu[0].value).items[2].value);
  EXPECT_FALSE(std::get<shell::PlainItem>(recent.items[0].value).enabled) << "its file went missing";
}

TEST(OpenRecentRebuild, RefillsGlobalBarsAndRefusesDocumentBars) {
  MenuWindow welcome(build_global_menu_bar("Welcome", {}), "Welcome");
  std::vector<RecentFileEntry> two{{"/a.wfx", RecentFileStatus::exists}, {"/b.wfx", RecentFileStatus::missing}};
  auto rebuilt = rebuild_open_recent_submenu(welcome.shell, "Welcome", two);
  // The result has two levels: this line says the shell reported no error, the next that the
  // submenu was refilled.
  ASSERT_TRUE(rebuilt);
  EXPECT_TRUE(*rebuilt);
  EXPECT_EQ(*welcome.shell.window_menu("Welcome"), build_global_menu_bar("Welcome", two));
  // One removal and two additions. There is no fourth change, since the submenu was already
  // enabled.
  EXPECT_EQ(welcome.changes.size(), 3u) << "the placeholder out, two items in";

  MenuWindow document(build_document_menu_bar(kLabel, inputs_with(1, ShowViewMode::editMode, false)));
  auto refused = rebuild_open_recent_submenu(document.shell, kLabel, two);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(*refused);
  // The items ahead of "Open Recent" stop the walk in time, so a refused bar is left exactly as it
  // was.
  EXPECT_TRUE(document.changes.empty());
  // An empty bar has nothing that marks it as a document bar, but the walk finds no "Open Recent"
  // either, and that alone must give false.
  MenuWindow bare(shell::Menu{}, "Welcome");
  EXPECT_FALSE(*rebuild_open_recent_submenu(bare.shell, "Welcome", two));
}

}  // namespace
}  // namespace wrenfold::menus
