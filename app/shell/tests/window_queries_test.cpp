/*
 * Drives the window operations by calling label, command key and JSON arguments, and checks the
 * answers a headless shell gives. A first pass runs through the granted keys and looks only for
 * the permission refusal; a second compares exact values for one minimized window on the second of
 * two monitors. The order matters, because the exact values rest on the monitors, windows and
 * minimized state set up before them.
 */
#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "app/shell/headless_shell.hpp"
#include "app/shell/permissions.hpp"

namespace wrenfold::shell {
namespace {

// Polls the future with a zero timeout and runs the shell between polls, so an answer that depends
// on queued shell work can arrive while this thread waits. A command that is never answered would
// keep the loop going for ever.
CommandResult call(HeadlessShell& shell, const std::string& label, const std::string& key, boost::json::object args = {}) {
  auto answer = shell.page_invoke(label, key, std::move(args));
  while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) shell.run_until_idle();
  return answer.get();
}

WindowOptions window(std::string label, Position at, Size size) {
  WindowOptions options;
  options.label = std::move(label);
  options.page = "wrenfold.html";
  options.position = at;
  options.inner_size = size;
  return options;
}

// Every window operation the pages are granted does what its name says; none is answered with
// the refusal that only ungranted ones get.
TEST(WindowQueries, EveryGrantedWindowOperationAnswers) {
  HeadlessShell shell;
  // The two areas touch at x = 1920, and the first in the list is the one expected as primary
  // below.
  shell.set_monitors({{{0, 0}, {1920, 1080}}, {{1920, 0}, {1280, 1024}}});
  ASSERT_TRUE(shell.create_window(window("Document:1-Pdf", {100, 50}, {800, 600})));
  ASSERT_TRUE(shell.create_window(window("Document:1-Widgets", {2000, 100}, {600, 400})));
  for (const auto& [key, grants] : PermissionAuthority::desktop().grants()) {
    // Close is left out because this window makes the calls of the later rounds, and the window
    // list below still expects both labels.
    if (!key.starts_with("plugin:window|") || key == "plugin:window|close") continue;
    auto result = call(shell, "Document:1-Pdf", key);
    // The calls carry no arguments, so an operation may fail for reasons of its own; only the
    // permission refusal counts as a failure here.
    EXPECT_TRUE(result || result.error().find("not allowed") == std::string::npos) << key << ": " << result.error();
  }
  ASSERT_TRUE(shell.minimize("Document:1-Widgets"));
  const std::string w = "Document:1-Widgets";
  const auto parse = [](const char* text) { return boost::json::parse(text); };
  struct Case {
    const char* key;
    boost::json::object args;
    boost::json::value expected;
  };
  // The expected monitor follows from the window's centre: 2000 + 600 / 2 = 2300 and 100 + 400 / 2
  // = 300, which lies in the second area, spanning x from 1920 to 3200. The point at x = 5000 is
  // beyond both areas, so the answer is null and not an error.
  const Case cases[] = {
      {"plugin:window|is_minimized", {}, true},
      {"plugin:window|is_visible", {}, true},
      {"plugin:window|is_fullscreen", {}, false},
      {"plugin:window|is_resizable", {}, true},
      {"plugin:window|is_always_on_top", {}, false},
      {"plugin:window|is_closable", {}, true},
      {"plugin:window|theme", {}, "light"},
      {"plugin:window|inner_position", {}, parse(R"({"x":2000.0,"y":100.0})")},
      {"plugin:window|outer_size", {}, parse(R"({"width":600.0,"height":400.0})")},
      {"plugin:window|get_all_windows", {}, parse(R"(["Document:1-Pdf","Document:1-Widgets"])")},
      {"plugin:window|current_monitor", {}, parse(R"({"name":null,"position":{"x":1920.0,"y":0.0},"size":{"width":1280.0,"height":1024.0},"workArea":{"position":{"x":1920.0,"y":0.0},"size":{"width":1280.0,"height":1024.0}},"scaleFactor":1.0})")},
      {"plugin:window|primary_monitor", {}, parse(R"({"name":null,"position":{"x":0.0,"y":0.0},"size":{"width":1920.0,"height":1080.0},"workArea":{"position":{"x":0.0,"y":0.0},"size":{"width":1920.0,"height":1080.0}},"scaleFactor":1.0})")},
      {"plugin:window|monitor_from_point", {{"x", 5000}, {"y", 10}}, nullptr},
  };
  for (const auto& c : cases) {
    auto result = call(shell, w, c.key, c.args);
    // Stops the test at a rejected call, since the next line reads the value.
    ASSERT_TRUE(result) << c.key << ": " << result.error();
    EXPECT_EQ(*result, c.expected) << c.key;
  }
  EXPECT_EQ(call(shell, w, "plugin:window|available_monitors")->as_array().size(), 2u);
  EXPECT_EQ(call(shell, w, "plugin:window|is_minimized", {}).value(), true);
  EXPECT_EQ(call(shell, w, "plugin:window|scene_identifier").error(), "A scene identifier exists only on mobile platforms");
  EXPECT_EQ(call(shell, w, "plugin:window|cursor_position").error(), "The cursor position is not known");
  // The counterpart of the first loop: a key without a grant gets the very text that loop searches
  // for.
  EXPECT_EQ(call(shell, w, "plugin:window|set_size").error(), "Command plugin:window|set_size not allowed");
}

}  // namespace
}  // namespace wrenfold::shell
