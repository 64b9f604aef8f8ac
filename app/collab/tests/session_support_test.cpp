#include <unistd.h>

#include <filesystem>

#include <boost/asio/io_context.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "app/collab/session_support.hpp"
#include "app/collab/ws_peer.hpp"
#include "app/shell/headless_shell.hpp"
#include "app/state/app_handle.hpp"

namespace wrenfold::app::collab {
namespace {

TEST(CollabSessionSupport, SuggestsTheFirstFreeNumberedName) {
  struct Case {
    std::set<std::string> taken;
    std::string suggestion;
  };
  const Case cases[] = {
      {{"Mina"}, "Mina 2"},
      {{"Mina", "Mina 2", "Mina 3"}, "Mina 4"},
      {{"Mina", "Mina 5"}, "Mina 2"},
      {{"Mina", "mina 2"}, "Mina 2"},  // names compare as exact bytes
  };
  for (const auto& c : cases) EXPECT_EQ(suggest_collaborator_username("Mina", c.taken), c.suggestion);
}

// The stored name loses Unicode white space at both ends (the user may have pasted it from a
// document); nothing left, or no text, asks for a name.
TEST(CollabSessionSupport, CollaborationUsernameIsTrimmedOfUnicodeWhiteSpace) {
  const auto folder = std::filesystem::temp_directory_path() / ("wf-collab-username-" + std::to_string(::getpid()));
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  shell::HeadlessShell shell;
  asio::io_context io;
  AppConfig config;
  config.settings_file = "collab-username.json";
  App app(shell, io.get_executor(), config);
  const std::string ask = "Enter a username before using collaboration.";
  struct Case {
    boost::json::value stored;
    std::string result;
  };
  const Case cases[] = {
      {"\u3000Mina\u00a0", "Mina"},
      {"\u2003 Stage  Manager\t\u2029", "Stage  Manager"},
      {"\u2003\u205f", ask},
      {5, ask},
  };
  for (const auto& c : cases) {
    auto store = app.open_store();
    ASSERT_TRUE(store);
    (*store)->set("username", c.stored);
    ASSERT_TRUE((*store)->save());
    auto name = get_collaboration_username(app);
    EXPECT_EQ(name ? *name : name.error(), c.result) << boost::json::serialize(c.stored);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace wrenfold::app::collab
