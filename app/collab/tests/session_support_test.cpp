#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "app/collab/session_support.hpp"
#include "app/collab/ws_peer.hpp"
#include "app/shell/headless_shell.hpp"
#include "app/state/app_handle.hpp"
#include "app/state/global_state_actor.hpp"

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

// The version-vector task of a session ends with its document, not when the application state is
// too busy for a moment to find the document: the session would go unrepaired from then on.
TEST(CollabSessionSupport, VersionVectorTaskOutlivesABusyMailbox) {
  shell::HeadlessShell shell;
  asio::io_context io;
  auto work = asio::make_work_guard(io);
  AppConfig config;
  config.settings_file = testing::TempDir() + "/wf_vv_task_settings.json";
  auto app = std::make_shared<App>(shell, io.get_executor(), config);
  GlobalRef global = actor::spawn<GlobalStateActor>(app->executor, app);
  app->set_global(global);
  std::vector<std::thread> runtime;
  for (int i = 0; i < 2; ++i) runtime.emplace_back([&io] { io.run(); });

  auto run_task = [&](CancelToken token) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    asio::co_spawn(io, vv_sync_task(app, 7, [](PeerMessage) { return true; }, token), [ended](std::exception_ptr) {
      *ended = true;
    });
    return ended;
  };
  // The application state holds no document 7: the task ends at once.
  auto gone = run_task(CancelToken{});
  for (int i = 0; i < 200 && !*gone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(*gone);

  // Its mailbox full while the actor is held: the task waits for its next round instead.
  std::promise<void> release, holding;
  asio::post(global.strand(), [&] {
    holding.set_value();
    release.get_future().wait();
  });
  holding.get_future().wait();
  while (global.tell(GetAllDocumentInstanceIds{})) {
  }
  CancelToken token;
  auto busy = run_task(token);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(*busy) << "a busy mailbox ended the task";
  release.set_value();
  token.cancel();
  for (int i = 0; i < 200 && !*busy; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(*busy);
  global.stop();
  work.reset();
  io.stop();
  for (auto& thread : runtime) thread.join();
}

}  // namespace
}  // namespace wrenfold::app::collab
