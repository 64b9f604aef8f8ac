/*
 * These tests send menu identifiers and page shortcuts through the router and check what a
 * headless shell recorded: dialogs, emitted events and open windows. Routed work partly runs on
 * the runtime thread of the Router fixture, so a test sends its events, calls settle, and then
 * looks at the results. The shortcut tests also check the returned flag, which tells whether the
 * identifier was accepted for the calling window.
 */
#include <chrono>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "app/menu_events/menu_router.hpp"
#include "app/shell/headless_shell.hpp"

namespace wrenfold::menus {
namespace {

using namespace std::chrono_literals;

// The router on a headless shell and a runtime, without documents.
struct Router {
  // Declared before app, which is built on it, and therefore destroyed after it.
  shell::HeadlessShell shell;
  boost::asio::io_context io;
  // Keeps io.run() from returning while no task is queued.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
  std::thread runtime;
  std::shared_ptr<app::App> app;
  int update_checks = 0;

  Router() {
    app::AppConfig config;
    config.settings_file = testing::TempDir() + "/wf_menu_router_settings.json";
    app = std::make_shared<app::App>(shell, io.get_executor(), config);
    // Weighted so that one number tells the kinds apart: a user-initiated check adds 1, another
    // adds 100, so a total of 2 can mean just two user-initiated checks.
    app->check_updates = [this](bool user_initiated) { update_checks += user_initiated ? 1 : 100; };
    install_menu_routing(app);
    for (const char* label : {"Welcome", "Documentation"}) {
      shell::WindowOptions options;
      options.label = label;
      EXPECT_TRUE(shell.create_window(options));
    }
    // Started last, once the routing and both windows are in place, so no task meets a half-built
    // fixture.
    runtime = std::thread([this] { io.run(); });
  }
  ~Router() {
    work.reset();
    // run() must return before the join can finish, and the join must come before the members go:
    // destroying a joinable std::thread ends the program.
    io.stop();
    runtime.join();
  }
  // Alternates between giving the runtime thread time and running the shell's queued work here,
  // because each side can hand work to the other. The wait is at least 100 ms in total and is not
  // tied to a completion signal.
  void settle() {
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(20ms);
      shell.run_until_idle();
    }
  }
  std::vector<std::string> dialog_texts() {
    std::vector<std::string> out;
    for (const auto& dialog : shell.dialogs())
      if (const auto* m = std::get_if<shell::MessageDialog>(&dialog)) out.push_back(m->message);
    return out;
  }
  std::vector<std::string> events_to(const std::string& label) {
    std::vector<std::string> out;
    for (const auto& event : shell.emitted())
      if (event.target == label) out.push_back(event.event);
    return out;
  }
};

TEST(MenuRouting, UnknownIdsAndUnparsableRequestingWindowsAreReported) {
  Router r;
  handle_app_menu_event(r.app, "garbage");
  // The item is known, but the text after the second colon is no window label, so the error
  // differs from that for an unknown identifier.
  handle_app_menu_event(r.app, "Global:Close:Nowhere-7");
  r.settle();
  auto texts = r.dialog_texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("Unknown menu event ID: garbage"), std::string::npos) << texts[0];
  EXPECT_NE(texts[1].find("Error handling menu event: unable to parse window label Nowhere-7. Please report this issue."),
            std::string::npos)
      << texts[1];
  EXPECT_TRUE(r.shell.has_window("Welcome")) << "the window-label error closes nothing";
}

TEST(MenuRouting, GlobalItemsFromShortcutsAndClicks) {
  Router r;
  EXPECT_TRUE(handle_default_menu_bar_shortcut(r.app, "Global:New", "Welcome"));
  EXPECT_TRUE(handle_default_menu_bar_shortcut(r.app, "Global:Update", "Documentation"));
  handle_app_menu_event(r.app, "Global:Update");
  r.settle();
  // New asked for from the welcome window opens the PDF import there, rather than another welcome
  // window.
  EXPECT_EQ(r.events_to("Welcome"), std::vector<std::string>{"OpenPdfImport"});
  EXPECT_EQ(r.update_checks, 2) << "both checks are user-initiated";
  // Close closes the focused window, whichever window the shortcut named.
  ASSERT_TRUE(r.shell.focus("Documentation"));
  EXPECT_TRUE(handle_default_menu_bar_shortcut(r.app, "Global:Close", "Welcome"));
  r.settle();
  EXPECT_FALSE(r.shell.has_window("Documentation"));
  EXPECT_TRUE(r.shell.has_window("Welcome"));
}

TEST(MenuRouting, PagesMayForwardOnlyWhatTheirOwnWindowCouldSend) {
  Router r;
  struct Case {
    // Picks the handler: true for the default menu bar's shortcuts, false for the document menu's.
    bool default_path;
    const char* id;
    const char* caller;
    bool accepted;
  };
  const Case cases[] = {
      {true, "Global:Quit", "Document:1-Pdf", true},
      {true, "Documentation:Find", "Documentation", true},
      {true, "Documentation:Find:Welcome", "Documentation", false},  // names another window
      {true, "Document:Save", "Document:1-Pdf", false},
      {true, "RecentFile:V2VsY29tZQ", "Welcome", false},               // a page never opens a path
      {true, "AddCue:1", "Document:1-Pdf", false},
      {false, "Document:Undo", "Document:1-Pdf", true},
      {false, "AddCue:3", "Document:1-Pdf", true},
      {false, "AddCue:3:Document:2-Pdf", "Document:1-Pdf", false},    // another document's window
      {false, "Document:Save:Document:2-Pdf", "Document:1-Pdf", false},
      {false, "Global:Quit", "Document:1-Pdf", false},
      {false, "RecentFile:RG9jdW1lbnQ6MS1QZGY", "Document:1-Pdf", false},
      {false, "garbage", "Document:1-Pdf", false},
  };
  for (const auto& c : cases) {
    bool accepted = c.default_path ? handle_default_menu_bar_shortcut(r.app, c.id, c.caller)
                                   : handle_document_menu_shortcut(r.app, c.id, c.caller);
    EXPECT_EQ(accepted, c.accepted) << c.id << " from " << c.caller;
  }
  // The rows share one router and settle once, so the checks below see the combined effect of the
  // whole table.
  r.settle();
  // Exactly one event: the accepted Find row sends it, and the row naming another window adds
  // none.
  EXPECT_EQ(r.events_to("Documentation"), std::vector<std::string>{"OpenFind"});
  // Refused shortcuts show nothing either.
  for (const auto& text : r.dialog_texts()) EXPECT_EQ(text.find("Unknown menu event ID"), std::string::npos) << text;
}

}  // namespace
}  // namespace wrenfold::menus
