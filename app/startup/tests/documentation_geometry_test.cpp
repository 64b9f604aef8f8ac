/*
 * Follows the documentation window's geometry in both directions: a saver turns window events into
 * a delayed write under "documentation_window_geometry" in the settings file, and the open command
 * reads that entry back when it creates the window. The tests run the io_context by hand, so a
 * pending save fires only when a test lets it, and what is on disk before and after can be
 * compared. The first fixture measures a ready-made window through the saver; the second removes
 * that window and opens it through the command handler, as a page would.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "app/shell/headless_shell.hpp"
#include "app/commands/dispatcher.hpp"
#include "app/commands/documentation_window.hpp"
#include "app/files/settings_store/settings_store.hpp"
#include "app/logging/log_setup.hpp"
#include "app/startup/documentation_geometry.hpp"
#include "common/json/record_codec.hpp"

namespace wrenfold::app {
namespace {

namespace fs = std::filesystem;

class DocumentationGeometry : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name go into the folder name, so tests running at the same
    // time in separate processes do not share settings. XDG_CONFIG_HOME points there before the
    // App exists, ahead of any opening of the store.
    folder_ = fs::temp_directory_path() / ("wf-doc-geometry-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    AppConfig config;
    config.settings_file = std::string("geometry-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json";
    app_ = std::make_shared<App>(shell_, io_.get_executor(), config);
    shell::WindowOptions options;
    options.label = "Documentation";
    // The negative x shows that positions keep their sign. The width of 250 lies below the
    // minimum, so the saved entry is expected to hold 300, while the height of 640 is saved as it
    // is.
    options.position = shell::Position{-3, 40};
    options.inner_size = shell::Size{250, 640};
    ASSERT_TRUE(shell_.create_window(options).ok());
    saver_ = std::make_shared<DocumentationGeometrySaver>(app_, std::chrono::milliseconds(20));
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Looks the file up by name anywhere under the folder, so the test does not depend on where the
  // store puts it. A missing file and a file without the key both give nothing; text that is not
  // JSON makes parse throw, which fails the test.
  std::optional<boost::json::value> stored() {
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      if (entry.path().filename() != app_->config.settings_file) continue;
      std::ifstream in(entry.path());
      std::stringstream s;
      s << in.rdbuf();
      auto all = boost::json::parse(s.str());
      if (auto* g = all.as_object().if_contains("documentation_window_geometry")) return *g;
    }
    return std::nullopt;
  }
  void remove_settings_file() {
    for (const auto& entry : fs::recursive_directory_iterator(folder_))
      if (entry.path().filename() == app_->config.settings_file) fs::remove(entry.path());
  }

  fs::path folder_;
  boost::asio::io_context io_;
  shell::HeadlessShell shell_;
  std::shared_ptr<App> app_;
  std::shared_ptr<DocumentationGeometrySaver> saver_;
};

TEST_F(DocumentationGeometry, MovesAreSavedOnceAfterTheLastAndSizesRaisedToTheMinimum) {
  saver_->on_window_event({shell::WindowEventKind::Moved, "Documentation"});
  saver_->on_window_event({shell::WindowEventKind::Resized, "Documentation"});
  saver_->on_window_event({shell::WindowEventKind::Moved, "Welcome"});
  EXPECT_FALSE(stored()) << "nothing is written before the delay";
  // run() returns when no work is left, so it waits out the saver's 20 ms delay.
  io_.run();
  EXPECT_EQ(stored(), boost::json::parse(R"({"x":-3,"y":40,"width":300,"height":640})"));
}

TEST_F(DocumentationGeometry, ACloseSavesAtOnceAndDropsThePendingSave) {
  saver_->on_window_event({shell::WindowEventKind::Moved, "Documentation"});
  saver_->on_window_event({shell::WindowEventKind::CloseRequested, "Documentation"});
  EXPECT_EQ(stored(), boost::json::parse(R"({"x":-3,"y":40,"width":300,"height":640})"));
  // The close has already written its entry. With the file deleted, an entry found after the run
  // could only come from the save that the earlier move had scheduled.
  remove_settings_file();
  io_.run();
  EXPECT_FALSE(stored()) << "the pending save wrote after the close";
}

// A move that cannot be measured writes nothing and keeps the save of the move before it; each
// of the three measures says what failed.
TEST_F(DocumentationGeometry, AMoveThatCannotBeMeasuredKeepsThePendingSave) {
  ASSERT_TRUE(logging::start_logging({folder_ / "log"}));
  struct Case {
    int fail_from;  // the first geometry request of the second event that fails
    const char* warning;
  };
  const Case cases[] = {
      {1, "Could not read documentation window position: No window with label Documentation"},
      {2, "Could not read documentation window size: No window with label Documentation"},
      {3, "Could not read documentation window scale factor: No window with label Documentation"},
  };
  for (const auto& c : cases) {
    remove_settings_file();
    // Lifts the refusal left by the case before, so that this move is measured and its save is
    // scheduled. The next event then fails at its first, second or third request: with 2, the
    // position is read and the size is refused.
    shell_.refuse_geometry_after(std::nullopt);
    saver_->on_window_event({shell::WindowEventKind::Moved, "Documentation"});
    shell_.refuse_geometry_after(c.fail_from);
    saver_->on_window_event({shell::WindowEventKind::Resized, "Documentation"});
    // The run of the case before left the context stopped; without restart() the next run() would
    // return at once and the pending save would not be written.
    io_.restart();
    io_.run();
    EXPECT_EQ(stored(), boost::json::parse(R"({"x":-3,"y":40,"width":300,"height":640})")) << c.warning;
    std::ifstream in(folder_ / "log" / std::string(logging::kLogFileName));
    std::stringstream text;
    text << in.rdbuf();
    // The log gathers the lines of all the cases, so each case searches for its own text and not
    // for just any warning.
    EXPECT_NE(text.str().find("[WARN][app_lib::global_windows::open_documentation_window] " + std::string(c.warning)),
              std::string::npos)
        << text.str();
  }
}

// The window opens from what the settings file holds, through the command the pages call.
class DocumentationWindowOpening : public DocumentationGeometry {
 protected:
  void SetUp() override {
    DocumentationGeometry::SetUp();
    // The base fixture made this window for the saver to measure; here the command has to create
    // it, so that its options show what was read from the settings.
    ASSERT_TRUE(shell_.destroy_window("Documentation").ok());
    shell::WindowOptions welcome;
    welcome.label = "Welcome";
    ASSERT_TRUE(shell_.create_window(welcome).ok());
    shell_.set_command_handler(command_handler(app_));
    // An ofstream creates no folders, so write_settings needs this one in place.
    fs::create_directories(folder_ / kApplicationIdentifier);
  }
  void write_settings(const std::string& text) { std::ofstream(folder_ / kApplicationIdentifier / app_->config.settings_file) << text; }
  // Opens the window (closing it first); the page it shows.
  std::string open(boost::json::object args = {}) {
    (void)shell_.destroy_window("Documentation");
    auto answer = shell_.page_invoke("Welcome", "open_documentation_window_command", std::move(args));
    // The command's coroutine runs on io_, which no other thread runs, so blocking on the future
    // here would not end. Each turn gives the context up to 10 ms and then lets the shell do its
    // own work. The restart is needed because run_for leaves the context stopped whenever it runs
    // out of work.
    while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      io_.restart();
      io_.run_for(std::chrono::milliseconds(10));
      shell_.run_until_idle();
    }
    EXPECT_TRUE(answer.get().ok());
    auto window = shell_.window("Documentation");
    return window ? window->options.page : "";
  }
  // Counts over all dialogs shown since the fixture was set up, so the result is a running total:
  // two after the first opening below, and three after one more failed read.
  std::size_t store_errors() {
    std::size_t n = 0;
    for (const auto& dialog : shell_.dialogs())
      if (const auto* m = std::get_if<shell::MessageDialog>(&dialog); m && m->title == "Error: Could not read from settings on disk") ++n;
    return n;
  }
};

TEST_F(DocumentationWindowOpening, AnUnreadableSettingsFileIsReportedOnceForEachRead) {
  write_settings("{\"documentation_last_page\": ");
  EXPECT_EQ(open(), "documentation.html");
  EXPECT_EQ(store_errors(), 2u) << "the geometry, then the last topic";
  // With nothing readable the window falls back to 500 by 500, and the page opens without a topic.
  EXPECT_EQ(shell_.window("Documentation")->options.inner_size, (shell::Size{500, 500}));
  EXPECT_EQ(open({{"documentationType", "Cues"}}), "documentation.html#Cues");
  EXPECT_EQ(store_errors(), 3u) << "with a topic given, the geometry alone is read";
}

TEST_F(DocumentationWindowOpening, AStoredGeometryIsDecodedStrictly) {
  write_settings(R"({"documentation_last_page": "Widgets",
                     "documentation_window_geometry": {"x": 40, "y": 50, "width": 640, "height": 480, "note": 1}})");
  EXPECT_EQ(open(), "documentation.html#Widgets");
  EXPECT_EQ(shell_.window("Documentation")->options.inner_size, (shell::Size{640, 480})) << "other keys are ignored";
  EXPECT_EQ(store_errors(), 0u);

  struct Case {
    const char* geometry;
    const char* error;
  };
  // One row for each way to fail: a missing key, a fraction where a whole number is needed, a
  // negative size, and a number given as text. The sign matters only for width and height, which
  // are unsigned; x and y may be negative.
  const Case refused[] = {
      {R"({"x": 40, "y": 50, "width": 640})", "missing field `height`"},
      {R"({"x": 40.5, "y": 50, "width": 640, "height": 480})", "invalid type: floating point `40.5`, expected i32"},
      {R"({"x": 40, "y": 50, "width": -640, "height": 480})", "invalid value: integer `-640`, expected u32"},
      {R"({"x": 40, "y": "50", "width": 640, "height": 480})", "invalid type: string \"50\", expected i32"},
  };
  for (const auto& c : refused) {
    // Decodes the value directly first, because the window shows just the fallback size and not
    // the reason for the refusal.
    auto read = wrenfold::json::read_json_value<DocumentationWindowGeometry>(boost::json::parse(c.geometry));
    ASSERT_FALSE(read) << c.geometry;
    EXPECT_EQ(read.error(), c.error) << c.geometry;
    (*app_->open_store())->set("documentation_window_geometry", boost::json::parse(c.geometry));
    // A refused geometry costs the window its stored size alone: the last topic, from the same
    // file, is still used.
    EXPECT_EQ(open(), "documentation.html#Widgets");
    EXPECT_EQ(shell_.window("Documentation")->options.inner_size, (shell::Size{500, 500})) << c.geometry;
  }
}

}  // namespace
}  // namespace wrenfold::app
