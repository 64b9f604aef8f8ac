// The desktop shell end to end: a window loads the embedded demonstration page, the page calls
// commands through the bridge, hears the event the core sends back, and a screenshot is kept in
// the build folder (looked at, not compared); native dialogs answer each way a user can. Runs
// under xvfb-run.
#include "app/shell/desktop/desktop_shell.hpp"
#include "app/shell/desktop/render_policy.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "app/shell/tests/demo_core.hpp"

const wrenfold::shell::AssetTable& desktop_test_assets();

namespace wrenfold::shell {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

// The pages composite on a GPU only where the display devices' folder holds a render node: a
// display controller alone (a framebuffer) or no folder at all (a container, a virtual display
// without devices) has none.
TEST(RenderPolicy, OnlyARenderNodeIsAGpu) {
  const auto root = std::filesystem::temp_directory_path() /
                    ("wrenfold-dri-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(root);
  struct Case {
    const char* what;
    std::vector<const char*> entries;
    bool gpu;
  };
  const std::vector<Case> cases = {
      {"a card and its render node", {"card0", "renderD128"}, true},
      {"a render node alone", {"renderD129"}, true},
      {"a card alone", {"card0"}, false},
      {"an empty folder", {}, false},
  };
  for (const auto& c : cases) {
    const auto dri = root / c.what;
    std::filesystem::create_directories(dri);
    for (const char* entry : c.entries) std::fclose(std::fopen((dri / entry).c_str(), "w"));
    EXPECT_EQ(has_gpu_render_node(dri), c.gpu) << c.what;
  }
  EXPECT_FALSE(has_gpu_render_node(root / "no such folder"));
  std::filesystem::remove_all(root);
}

TEST(DesktopShell, APageCallsCommandsAndHearsTheCoresEventThroughTheBridge) {
  auto created = DesktopShell::create(desktop_test_assets());
  ASSERT_TRUE(created) << created.error();
  DesktopShell& shell = **created;
  const std::string label = "Document:1-Pdf";
  const std::string screenshot = std::string(WF_BINARY_DIR) + "/app/shell/desktop/bridge_window.png";
  std::filesystem::remove(screenshot);

  std::thread photographer;
  std::atomic<bool> closed = false;
  std::vector<std::optional<int>> exit_requests;  // main thread only
  shell.set_exit_request_handler([&](std::optional<int> code) {
    exit_requests.push_back(code);
    return ExitDecision::Allow;
  });
  std::atomic<int> screenshot_status = -1;
  testing::DemoCore core(shell, [&] {
    // The page has heard the event; give it a moment to paint, photograph it off the main
    // thread, then close the window: closing the last one asks to exit.
    photographer = std::thread([&] {
      std::this_thread::sleep_for(500ms);
      screenshot_status = std::system(("import -window root '" + screenshot + "'").c_str());
      closed = shell.close_window(label).ok();
    });
  });

  std::mutex mutex;
  std::condition_variable finished_cv;
  bool finished = false;
  std::atomic<bool> timed_out = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!finished_cv.wait_for(lock, 90s, [&] { return finished; })) {
      timed_out = true;
      shell.request_exit(1);
    }
  });

  shell.add_initialization_script("window.__wrenfoldTestInit = 'before the page';");
  WindowOptions options;
  options.label = label;
  options.page = "demo.html";
  options.title = "Wrenfold";
  options.inner_size = Size{800, 500};
  options.min_inner_size = Size{640, 400};
  options.menu = Menu{{Submenu{"", "File", true,
                               {{PlainItem{"Document:Save:" + label, "Save", true, "CmdOrCtrl+S"}},
                                {Separator{}},
                                {PlainItem{"Document:Close:" + label, "Close Window", false,
                                           "CmdOrCtrl+W"}}}}},
                      {Submenu{kWindowMenuId, "Window", true, {{Predefined{PredefinedItem::Maximize}}}}}};
  ASSERT_TRUE(shell.create_window(options));
  // The native menu changes in place and reads back as its model.
  ASSERT_TRUE(shell.set_menu_item_enabled(label, {0, 2}, true));
  ASSERT_TRUE(shell.set_menu_item_text(label, {0, 0}, "Save Show"));
  ASSERT_TRUE(shell.append_menu_item(label, {0}, {PlainItem{"Document:SaveAs:" + label,
                                                            "Save As...", true,
                                                            "CmdOrCtrl+Shift+S"}}));
  auto menu = shell.window_menu(label);
  ASSERT_TRUE(menu);
  const auto& file = std::get<Submenu>((*menu)[0].value);
  ASSERT_EQ(file.items.size(), 4u);
  EXPECT_EQ(std::get<PlainItem>(file.items[0].value).text, "Save Show");
  EXPECT_TRUE(std::get<PlainItem>(file.items[2].value).enabled);
  EXPECT_EQ(shell.set_menu_item_text(label, {0, 9}, "x").error(), "No menu item at 0.9");

  int code = shell.run();
  {
    std::lock_guard lock(mutex);
    finished = true;
  }
  finished_cv.notify_all();
  watchdog.join();
  if (photographer.joinable()) photographer.join();

  ASSERT_FALSE(timed_out) << "the page never completed the exchange";
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(closed);
  EXPECT_EQ(exit_requests, (std::vector<std::optional<int>>{std::nullopt}));
  auto heard = core.heard();
  ASSERT_TRUE(heard.report);
  EXPECT_EQ(heard.report_label, label);
  EXPECT_EQ(heard.report->at("sum").to_number<double>(), 5);
  EXPECT_EQ(heard.report->at("unknown"), "Unknown command: no_such_command");
  EXPECT_EQ(heard.report->at("refused"), "Command plugin:window|set_title not allowed");
  EXPECT_EQ(heard.report->at("title"), "Wrenfold");
  EXPECT_EQ(heard.report->at("label"), json::value(label));
  EXPECT_EQ(heard.report->at("inShell"), true);
  EXPECT_EQ(heard.report->at("initialized"), "before the page");
  // The scheme handler's answer for a WebAssembly file carries its type as the page reads it.
  EXPECT_EQ(heard.report->at("wasmType"), "application/wasm");
  EXPECT_EQ(heard.report->at("wasmStreamed"), true);
  ASSERT_TRUE(heard.event);
  EXPECT_EQ(heard.event->at("payload"), (json::object{{"n", 7}}));
  EXPECT_EQ(heard.event->at("target"), json::value(label));
  EXPECT_EQ(screenshot_status, 0);
  ASSERT_TRUE(std::filesystem::exists(screenshot));
  EXPECT_GT(std::filesystem::file_size(screenshot), 1000u);
}

// A two-button dialog answered each way a user can: the OK and the Cancel button, and closing the
// dialog's window, which is neither.
TEST(DesktopShell, ChoicesTellTheCancelButtonFromClosingTheDialog) {
  auto created = DesktopShell::create(desktop_test_assets());
  ASSERT_TRUE(created) << created.error();
  DesktopShell& shell = **created;
  shell.set_exit_request_handler([](std::optional<int>) { return ExitDecision::Allow; });
  struct Case {
    void (*answer)(GtkDialog*);
    MessageAnswer expected;
  };
  const std::vector<Case> cases = {
      {[](GtkDialog* d) { gtk_dialog_response(d, GTK_RESPONSE_OK); }, MessageAnswer::Ok},
      {[](GtkDialog* d) { gtk_dialog_response(d, GTK_RESPONSE_CANCEL); }, MessageAnswer::Cancel},
      {[](GtkDialog* d) { gtk_window_close(GTK_WINDOW(d)); }, MessageAnswer::Closed},
  };
  const MessageDialog dialog{"Username Already In Use", "Ana is already part of this session.",
                             MessageKind::Warning,      MessageButtons::OkCancel,
                             "Connect as Mirror",       "Connect as Collaborator (Ana 2)"};
  std::vector<MessageAnswer> answers;
  std::function<void(std::size_t)> ask = [&](std::size_t i) {
    if (i == cases.size()) return shell.request_exit(0);
    shell.show_choice(dialog, [&, i](MessageAnswer answer) {
      answers.push_back(answer);
      ask(i + 1);
    });
    // Runs after the dialog is up: both tasks go through the main loop in order.
    shell.post([&, i] {
      GList* windows = gtk_window_list_toplevels();
      for (GList* w = windows; w; w = w->next)
        if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
          cases[i].answer(GTK_DIALOG(w->data));
      g_list_free(windows);
    });
  };
  shell.post([&] { ask(0); });
  EXPECT_EQ(shell.run(), 0);
  std::vector<MessageAnswer> expected;
  for (const auto& c : cases) expected.push_back(c.expected);
  EXPECT_EQ(answers, expected);
}

// A window that is closing is gone at once for every query, and its label is free: a new window
// of the same label opens while the old one goes, and the old one's late destruction neither
// takes the new one away nor is reported for it.
TEST(DesktopShell, AWindowThatIsClosingIsGoneAndItsLabelOpensAgain) {
  auto created = DesktopShell::create(desktop_test_assets());
  ASSERT_TRUE(created) << created.error();
  DesktopShell& shell = **created;
  shell.set_exit_request_handler([](std::optional<int>) { return ExitDecision::Allow; });
  std::vector<std::string> destroyed;  // main thread only
  shell.set_window_event_handler([&](const WindowEvent& event) {
    if (event.kind == WindowEventKind::Destroyed) destroyed.push_back(event.label);
    return false;
  });
  const std::string label = "Welcome";
  WindowOptions options;
  options.label = label;
  options.page = "demo.html";
  options.title = "First";

  bool gone_while_closing = false, reopened = false, still_open = false;
  std::string reopened_title;
  std::size_t destroyed_after_reopening = 0;
  shell.post([&] {
    EXPECT_TRUE(shell.create_window(options));
    EXPECT_TRUE(shell.destroy_window(label));
    gone_while_closing = !shell.has_window(label) && shell.window_labels().empty() &&
                         !shell.title(label).ok();
    options.title = "Second";
    reopened = shell.create_window(options).ok();
    destroyed_after_reopening = destroyed.size();
    // Runs after the old window's destruction, which was queued first.
    shell.post([&] {
      still_open = shell.has_window(label);
      reopened_title = shell.title(label).value_or("");
      shell.request_exit(0);
    });
  });
  EXPECT_EQ(shell.run(), 0);
  EXPECT_TRUE(gone_while_closing);
  EXPECT_TRUE(reopened);
  EXPECT_TRUE(still_open);
  EXPECT_EQ(reopened_title, "Second");
  EXPECT_EQ(destroyed_after_reopening, 1u);
  EXPECT_EQ(destroyed, std::vector<std::string>{label});
}

}  // namespace
}  // namespace wrenfold::shell
