// The welcome page from the packed asset table in a real WebKitGTK window under a virtual
// display, with a stand-in core: the theme follows the stored setting, the recent files
// appear (one marked missing), choosing one reaches its command, a rejected command shows the
// failure in that window, the page's own scripts run under the Content-Security-Policy while
// an injected inline script does not, and a screenshot is kept in the build folder.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "app/shell/desktop/desktop_shell.hpp"

const wrenfold::shell::AssetTable& ui_assets();

namespace wrenfold::shell {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

// Runs in the page before its scripts: notes policy violations, tries an inline script, and
// once the list is shown plays the user (a click on the first row, then "Open File") and
// reports what the page shows.
constexpr const char* kPagePlayer = R"JS(
(() => {
  const violations = [];
  document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective));
  const post = (command, args) => window.webkit.messageHandlers.wrenfold.postMessage(
      JSON.stringify({ kind: "invoke", id: 900000 + Math.floor(Math.random() * 1000), command, args }));
  const text = () => document.getElementById("root")?.innerText ?? "";
  let step = 0;
  const timer = setInterval(() => {
    const rows = [...document.querySelectorAll("[data-testid=recent-file-row]")];
    if (step === 0 && rows.length === 3) {
      step = 1;
      const inline = document.createElement("script");
      inline.textContent = "window.__inlineScriptRan = true;";
      document.head.appendChild(inline);
      rows[0].click();
      [...document.querySelectorAll("button")].find((b) => b.textContent.includes("Open File")).click();
    } else if (step === 1 && document.body.innerText.includes("Error: timeout")) {
      step = 2;
      clearInterval(timer);
      const page = document.getElementById("root").firstElementChild;
      post("test_report", {
        rows: rows.map((r) => r.innerText.trim()),
        missingIcons: document.querySelectorAll("[data-testid=missing-icon]").length,
        background: getComputedStyle(page).backgroundColor,
        failure: (document.querySelector("[data-testid=failure-message]")?.innerText ?? "").trim(),
        inlineScriptRan: window.__inlineScriptRan === true,
        violations,
        randomUUID: typeof crypto.randomUUID,
        secure: window.isSecureContext,
        title: document.title,
        logo: (() => { const img = document.querySelector("img"); return img ? [img.complete, img.naturalWidth, img.getBoundingClientRect().width, img.src] : null; })(),
      });
    }
  }, 100);
})();
)JS";

TEST(WelcomeWindow, ShowsTheRecentFilesFromTheEmbeddedTable) {
  auto created = DesktopShell::create(ui_assets());
  ASSERT_TRUE(created) << created.error();
  DesktopShell& shell = **created;
  const std::string screenshot = std::string(WF_BINARY_DIR) + "/ui/welcome_window.png";
  std::filesystem::remove(screenshot);

  std::mutex mutex;
  std::vector<std::string> commands;
  std::optional<json::object> report;
  std::thread photographer;
  std::atomic<int> screenshot_status = -1;
  shell.set_exit_request_handler([](std::optional<int>) { return ExitDecision::Allow; });
  shell.set_command_handler([&](Invocation call, CommandResponder reply) {
    {
      std::lock_guard lock(mutex);
      commands.push_back(call.command == "new_window_with_file"
                             ? call.command + " " + json::serialize(call.args)
                             : call.command);
    }
    if (call.command == "get_theme_value") return reply.resolve("dark");
    if (call.command == "get_recent_file_paths")
      return reply.resolve(json::array{
          json::object{{"path", "/home/sm/shows/Hamlet.wfx"}, {"status", "exists"}},
          json::object{{"path", "/home/sm/shows/The Tempest <final>.wfx"}, {"status", "exists"}},
          json::object{{"path", "/media/usb/Lear.wfx"}, {"status", "missing"}}});
    if (call.command == "new_window_open_file") return reply.reject("timeout");
    if (call.command == "test_report") {
      {
        std::lock_guard lock(mutex);
        report = call.args;
      }
      reply.resolve(nullptr);
      photographer = std::thread([&] {
        std::this_thread::sleep_for(1500ms);
        screenshot_status = std::system(("import -window root '" + screenshot + "'").c_str());
        (void)shell.close_window("Welcome");
      });
      return;
    }
    reply.resolve(nullptr);
  });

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

  shell.add_initialization_script(kPagePlayer);
  WindowOptions options;
  options.label = "Welcome";
  options.page = "welcome.html";
  options.title = "Wrenfold";
  options.inner_size = Size{1000, 620};
  options.min_inner_size = Size{850, 540};
  options.decorations = false;
  ASSERT_TRUE(shell.create_window(options));
  shell.run();
  {
    std::lock_guard lock(mutex);
    finished = true;
  }
  finished_cv.notify_all();
  watchdog.join();
  if (photographer.joinable()) photographer.join();

  ASSERT_FALSE(timed_out) << "the page never showed the list and the failure";
  ASSERT_TRUE(report);
  EXPECT_EQ(report->at("rows"), (json::array{"/home/sm/shows/Hamlet.wfx",
                                             "/home/sm/shows/The Tempest <final>.wfx",
                                             "/media/usb/Lear.wfx"}));
  EXPECT_EQ(report->at("missingIcons"), 1);
  EXPECT_EQ(report->at("background"), "rgb(0, 0, 0)") << "the dark theme's page background";
  EXPECT_EQ(report->at("failure"), "Error: timeout");
  EXPECT_EQ(report->at("inlineScriptRan"), false) << "the policy lets no unlisted inline script run";
  EXPECT_EQ(report->at("violations"), (json::array{"script-src-elem"}));
  EXPECT_EQ(report->at("randomUUID"), "function");
  EXPECT_EQ(report->at("secure"), true);
  EXPECT_EQ(report->at("title"), "Wrenfold");
  // The logo came from the table and was decoded: [complete, natural width, shown width, src].
  const auto& logo = report->at("logo").as_array();
  EXPECT_EQ(logo.at(0), true);
  EXPECT_EQ(logo.at(1), 1024);
  EXPECT_EQ(logo.at(2), 300);
  std::vector<std::string> seen;
  {
    std::lock_guard lock(mutex);
    seen = commands;
  }
  auto has = [&](const std::string& c) { return std::find(seen.begin(), seen.end(), c) != seen.end(); };
  EXPECT_TRUE(has("get_theme_value"));
  EXPECT_TRUE(has("get_recent_file_paths"));
  EXPECT_TRUE(has(R"(new_window_with_file {"file":"/home/sm/shows/Hamlet.wfx"})"));
  EXPECT_TRUE(has("new_window_open_file"));
  EXPECT_EQ(screenshot_status, 0);
  EXPECT_TRUE(std::filesystem::exists(screenshot));
}

}  // namespace
}  // namespace wrenfold::shell
