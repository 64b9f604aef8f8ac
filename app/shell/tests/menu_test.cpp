/*
 * Checks the functions that find and change the items of a Menu value, and those that judge
 * accelerator texts. No shell or window takes part: the item tests each start from a fresh
 * sample_menu and name an item by a path of indexes, one for each level. Changes are made in
 * place, so later steps see the earlier ones.
 */
#include "app/shell/menu.hpp"

#include <gtest/gtest.h>

namespace wrenfold::shell {
namespace {

Menu sample_menu() {
  return {
      {Submenu{"", "File", true,
               {{PlainItem{"Document:New:Document:1-Pdf", "New", true, "CmdOrCtrl+N"}},
                {Separator{}},
                {Submenu{"", "Open Recent", false, {{PlainItem{"r1", "a.wfx", true, {}}}}}}}}},
      {Submenu{kWindowMenuId, "Window", true, {{Predefined{PredefinedItem::Maximize}}}}},
  };
}

TEST(Menu, PathsReachItemsInsideSubmenus) {
  Menu menu = sample_menu();
  auto recent = menu_item_at(menu, {0, 2, 0});
  ASSERT_TRUE(recent);
  EXPECT_EQ(std::get<PlainItem>((*recent)->value).text, "a.wfx");
  // File has the indexes 0 to 2, so 0.5 is past its end. 0.0 is a plain item, so nothing lies
  // below it either.
  EXPECT_EQ(menu_item_at(menu, {0, 5}).error(), "No menu item at 0.5");
  EXPECT_EQ(menu_item_at(menu, {0, 0, 1}).error(), "No menu item at 0.0.1");
  EXPECT_EQ(menu_items_at(menu, {0, 0}).error(), "Menu item 0.0 is not a submenu");
}

TEST(Menu, ItemsChangeInPlace) {
  Menu menu = sample_menu();
  ASSERT_TRUE(set_item_text(menu, {0, 2}, "Recent"));
  ASSERT_TRUE(set_item_enabled(menu, {0, 2}, true));
  ASSERT_TRUE(set_item_enabled(menu, {0, 0}, false));
  EXPECT_EQ(set_item_text(menu, {0, 1}, "x").error(), "Menu item 0.1 has no text of its own");
  EXPECT_FALSE(set_item_enabled(menu, {1, 0}, false)) << "predefined items keep their state";
  ASSERT_TRUE(remove_item(menu, {0, 2, 0}));
  ASSERT_TRUE(append_item(menu, {0, 2}, {PlainItem{"r2", "b.wfx", true, {}}}));
  // An empty path means the menu bar itself: appending there adds a third top-level menu, while
  // removing is refused because no item is named.
  ASSERT_TRUE(append_item(menu, {}, {Submenu{kHelpMenuId, "Help", true, {}}}));
  const auto& recent = std::get<Submenu>(std::get<Submenu>(menu[0].value).items[2].value);
  EXPECT_EQ(recent.text, "Recent");
  EXPECT_TRUE(recent.enabled);
  // r1 was removed before r2 was appended, so one item is left.
  ASSERT_EQ(recent.items.size(), 1u);
  EXPECT_EQ(std::get<PlainItem>(recent.items[0].value).id, "r2");
  EXPECT_FALSE(std::get<PlainItem>(std::get<Submenu>(menu[0].value).items[0].value).enabled);
  EXPECT_EQ(menu.size(), 3u);
  EXPECT_FALSE(remove_item(menu, {}));
}

TEST(Menu, AcceleratorsBecomeGtkAcceleratorTexts) {
  // Letters become lower case while F4 keeps its form. In "CmdOrCtrl++" the last plus is the key;
  // in "CmdOrCtrl+" the key is absent. An unknown modifier or key gives no accelerator at all.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"CmdOrCtrl+N", "<Control>n"},
      {"CmdOrCtrl+Shift+S", "<Control><Shift>s"},
      {"Ctrl+W", "<Control>w"},
      {"Alt+F4", "<Alt>F4"},
      {"CmdOrCtrl+=", "<Control>equal"},
      {"CmdOrCtrl+-", "<Control>minus"},
      {"CmdOrCtrl+,", "<Control>comma"},
      {"CmdOrCtrl+Enter", "<Control>Return"},
      {"CmdOrCtrl+5", "<Control>5"},
      {"CmdOrCtrl++", "<Control>plus"},
      {"", std::nullopt},
      {"Hyper+N", std::nullopt},
      {"CmdOrCtrl+", std::nullopt},
      {"CmdOrCtrl+NotAKey", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(gtk_accelerator(text), expected) << text;
}

// The keys a page handles itself stay with it: shown on the menu, not bound natively.
TEST(Menu, PageOwnedAcceleratorsAreTheEditingFindAndZoomKeys) {
  for (const char* owned : {"CmdOrCtrl+A", "CmdOrCtrl+Z", "CmdOrCtrl+Shift+Z", "CmdOrCtrl+F", "CmdOrCtrl+=",
                            "CmdOrCtrl+-", "Ctrl+C", "Ctrl+X", "Ctrl+V"})
    EXPECT_TRUE(is_page_owned_accelerator(owned)) << owned;
  for (const char* native : {"CmdOrCtrl+S", "CmdOrCtrl+Y", "Ctrl+W", "CmdOrCtrl+Enter", "CmdOrCtrl+1", "Alt+F4",
                             "CmdOrCtrl+Shift+S", ""})
    EXPECT_FALSE(is_page_owned_accelerator(native)) << native;
}

}  // namespace
}  // namespace wrenfold::shell
