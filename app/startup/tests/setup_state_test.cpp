#include <atomic>
#include <chrono>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "app/shell/headless_shell.hpp"
#include "app/startup/shared_state.hpp"
#include "app/startup/startup.hpp"

namespace wrenfold::app {
namespace {

// The set-up registers its shared state and the reload guard, and marks itself complete once
// the first window is open; every page made afterwards carries the guard.
TEST(Setup, SharedStateAndTheReloadGuardOnEveryPage) {
  boost::asio::io_context io;
  shell::HeadlessShell shell;
  AppConfig config;
  config.settings_file = testing::TempDir() + "wf-setup-state-settings.json";
  auto app = std::make_shared<App>(shell, io.get_executor(), config);
  install_shell_handlers(app);
  auto urls = shell.state().state<OpenedUrls>();
  auto complete = shell.state().state<SetupCompleteState>();
  ASSERT_TRUE(urls && complete);
  EXPECT_TRUE(urls->take_copy().empty());
  EXPECT_FALSE(complete->complete());

  std::atomic<bool> done{false};
  bool ok = false;
  start_setup(app, {}, [&](bool opened) {
    ok = opened;
    done = true;
  });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < give_up) {
    io.run_for(std::chrono::milliseconds(20));
    shell.run_until_idle();
  }
  ASSERT_TRUE(done);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(complete->complete());
  auto welcome = shell.window("Welcome");
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->initialization_scripts, std::vector<std::string>{kDisableReloadScript});
}

}  // namespace
}  // namespace wrenfold::app
