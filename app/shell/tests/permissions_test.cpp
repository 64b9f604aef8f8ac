/*
 * Checks which commands a page may call and the fixed record a shell is started from. The first
 * tests ask PermissionAuthority directly, comparing its whole table with a list kept here; the
 * next ones go through a HeadlessShell, so a refusal is seen as the error a page gets. The
 * remaining tests look at the shell context, the version it shares with the web interface, and the
 * parsing of version numbers.
 */
#include "app/shell/permissions.hpp"

#include <chrono>
#include <fstream>
#include <future>
#include <set>
#include <string>

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "app/shell/headless_shell.hpp"
#include "app/shell/shell_context.hpp"

// The context test compares the address of this table, so the function has to return the same
// object at each call.
const wrenfold::shell::AssetTable& shell_test_assets();

namespace wrenfold::shell::permissions_test {
namespace {

using namespace std::chrono_literals;

// Runs the loop on this thread until the answer is there, since the loop is what answers the call.
// It has no time limit, so the call must be one that gets an answer.
CommandResult settle(HeadlessShell& shell, std::future<CommandResult> answer) {
  while (answer.wait_for(0ms) != std::future_status::ready) shell.run_until_idle();
  return answer.get();
}

// Compared as a whole with the authority's keys, so a grant that is added or dropped fails the
// test until this list and the count of 38 follow.
const std::set<std::string> kGranted = {
    "plugin:dialog|message", "plugin:dialog|save", "plugin:event|listen", "plugin:event|unlisten",
    "plugin:event|emit", "plugin:event|emit_to",
    "plugin:window|activity_name", "plugin:window|available_monitors", "plugin:window|close",
    "plugin:window|current_monitor", "plugin:window|cursor_position",
    "plugin:window|get_all_windows", "plugin:window|inner_position", "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize", "plugin:window|is_always_on_top",
    "plugin:window|is_closable", "plugin:window|is_decorated", "plugin:window|is_enabled",
    "plugin:window|is_focused", "plugin:window|is_fullscreen", "plugin:window|is_maximizable",
    "plugin:window|is_maximized", "plugin:window|is_minimizable", "plugin:window|is_minimized",
    "plugin:window|is_resizable", "plugin:window|is_visible", "plugin:window|minimize",
    "plugin:window|monitor_from_point", "plugin:window|outer_position",
    "plugin:window|outer_size", "plugin:window|primary_monitor", "plugin:window|scale_factor",
    "plugin:window|scene_identifier", "plugin:window|start_dragging", "plugin:window|theme",
    "plugin:window|title", "plugin:window|toggle_maximize"};

// Some of these stand next to granted commands, such as set_title beside title, and some belong to
// plugins with no grant. The bare prefixes at the end make sure that part of a granted key is not
// enough; they still count as plugin commands, while "plugin" without the colon is tested below as
// one of the program's own.
const char* const kRefused[] = {
    "plugin:dialog|open", "plugin:window|set_title", "plugin:window|set_size",
    "plugin:window|set_position", "plugin:window|show", "plugin:window|hide",
    "plugin:window|create", "plugin:store|get", "plugin:store|set", "plugin:log|log",
    "plugin:opener|open_url", "plugin:os|platform", "plugin:updater|check",
    "plugin:http|fetch", "plugin:window|", "plugin:"};

const char* const kWindows[] = {"Welcome", "Document:1-Pdf", "Document:27-Widgets", "Update",
                                "Acknowledgements", "Documentation", "Document:2-OutgoingOscLog"};

TEST(Permissions, TheGrantedKeysAndNothingElseInEveryWindow) {
  const auto& authority = PermissionAuthority::desktop();
  EXPECT_EQ(authority.grants().size(), 38u);
  std::set<std::string> keys;
  for (const auto& [key, grants] : authority.grants()) {
    keys.insert(key);
    // The pattern "*" fits any label, so the answers below must not depend on the window.
    for (const auto& grant : grants) EXPECT_EQ(grant.window_pattern, "*") << key;
  }
  EXPECT_EQ(keys, kGranted);
  // A key can hold several grants, so 38 counts keys and not grants.
  EXPECT_EQ(authority.grants().at("plugin:dialog|message").size(), 3u);
  for (const char* twice : {"plugin:window|internal_toggle_maximize", "plugin:window|is_maximized",
                            "plugin:window|title"})
    EXPECT_EQ(authority.grants().at(twice).size(), 2u) << twice;
  for (const char* window : kWindows) {
    for (const auto& key : kGranted) EXPECT_TRUE(authority.allows(key, window)) << key << " " << window;
    for (const char* key : kRefused) EXPECT_FALSE(authority.allows(key, window)) << key << " " << window;
    // The program's own commands need no grant.
    for (const char* own : {"get_recent_file_paths", "log_frontend", "restart_app", "plugin"})
      EXPECT_TRUE(authority.allows(own, window)) << own;
  }
}

// A pattern has to cover the whole text. In "D?c*Pdf", ? takes the "o" and * takes "ument:1-";
// "D?x*" fails on the third letter, and * also fits an empty text.
TEST(Permissions, GlobsMatchLikeTheShells) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"*", "", true},          {"*", "Document:1-Pdf", true}, {"Document:*", "Document:1-Pdf", true},
      {"Document:*", "Welcome", false}, {"D?c*Pdf", "Document:1-Pdf", true}, {"D?x*", "Document:1-Pdf", false},
      {"Do?ument:*-Pdf", "Document:12-Pdf", true}, {"*-Pdf", "Document:1-Widgets", false},
  };
  for (const auto& [pattern, text, matches] : cases)
    EXPECT_EQ(glob_matches(pattern, text), matches) << pattern << " " << text;
}

// A failed ASSERT in a helper returns from the helper only, so the calling test goes on without
// the window.
void open_window(HeadlessShell& shell, const char* label, const char* page) {
  WindowOptions options;
  options.label = label;
  options.page = page;
  ASSERT_TRUE(shell.create_window(options));
}

TEST(Permissions, AWindowOpenedLaterIsRefusedWhatIsNotGranted) {
  HeadlessShell shell;
  open_window(shell, "Document:2-Widgets", "widgets.html");
  for (const char* key : {"plugin:window|set_size", "plugin:dialog|open", "plugin:store|get"}) {
    auto refused = settle(shell, shell.page_invoke("Document:2-Widgets", key, {}));
    ASSERT_FALSE(refused) << key;
    EXPECT_EQ(refused.error(), std::string("Command ") + key + " not allowed");
  }
  EXPECT_TRUE(settle(shell, shell.page_invoke("Document:2-Widgets", "plugin:window|is_maximized", {})));
}

// The shell asks the record it was given, not a table of its own.
TEST(Permissions, TheShellFollowsTheRecordItIsGiven) {
  HeadlessShell shell;
  open_window(shell, "Welcome", "welcome.html");
  EXPECT_TRUE(settle(shell, shell.page_invoke("Welcome", "plugin:window|is_maximized", {})));
  // With an empty table even is_maximized is refused, though the same window was allowed it a
  // moment ago. The new record therefore holds for windows already open.
  const PermissionAuthority nothing_granted({});
  shell.set_permissions(nothing_granted);
  auto refused = settle(shell, shell.page_invoke("Welcome", "plugin:window|is_maximized", {}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Command plugin:window|is_maximized not allowed");
}

TEST(ShellContext, TheFixedRecord) {
  auto context = create_shell_context(shell_test_assets());
  ASSERT_TRUE(context) << context.error();
  const auto& config = context->configuration;
  EXPECT_EQ(config.product_name, "Wrenfold");
  EXPECT_EQ(config.version, "0.13.3");
  // The parsed version has to agree with the text above; both change together at a new release.
  EXPECT_EQ(context->package.version, (SemanticVersion{0, 13, 3}));
  EXPECT_EQ(context->package.package_name, "wrenfold");
  EXPECT_EQ(context->package.description, "Wrenfold");
  EXPECT_FALSE(config.development_server_address) << "release builds load pages only from the table";
  EXPECT_FALSE(config.content_security_policy);
  EXPECT_EQ(config.capabilities,
            (std::vector<std::string>{"desktop-capability", "mobile-capability", "ios-share-capability"}));
  ASSERT_EQ(config.updater.endpoints.size(), 1u);
  // Only the scheme and the file name are pinned, so the host may change without touching this
  // test.
  EXPECT_TRUE(config.updater.endpoints[0].starts_with("https://"));
  EXPECT_TRUE(config.updater.endpoints[0].ends_with("/updater.json"));
  EXPECT_EQ(config.updater.pubkey.size(), 152u);
  // These compare pointers: the context refers to the given table and to the shared desktop
  // authority, not to copies.
  EXPECT_EQ(context->assets, &shell_test_assets());
  EXPECT_EQ(context->permissions, &PermissionAuthority::desktop());
}

// The web interface's package carries the same version as the program.
TEST(ShellContext, TheInterfacePackageHasTheApplicationsVersion) {
  std::ifstream file(std::string(WF_SOURCE_DIR) + "/ui/package.json");
  ASSERT_TRUE(file);
  // The extra parentheses around the first iterator are needed; without them the line would
  // declare a function.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(boost::json::parse(text).at("version"), boost::json::value(application_version()));
}

TEST(ShellContext, SemanticVersions) {
  EXPECT_EQ(parse_semantic_version("0.13.3"), (SemanticVersion{0, 13, 3}));
  EXPECT_EQ(parse_semantic_version("10.0.12"), (SemanticVersion{10, 0, 12}));
  // Exactly three plain numbers are accepted. "01.2.3" fails for its leading zero, while a lone 0
  // as in 10.0.12 is fine, and a suffix such as -beta is refused.
  for (const char* bad : {"", "0.13", "0.13.3.1", "01.2.3", "1..3", "a.b.c", "1.2.-3", "1.2.3-beta"})
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
}

}  // namespace
}  // namespace wrenfold::shell::permissions_test
