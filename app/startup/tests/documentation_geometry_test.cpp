#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "app/shell/headless_shell.hpp"
#include "app/startup/documentation_geometry.hpp"

namespace wrenfold::app {
namespace {

namespace fs = std::filesystem;

class DocumentationGeometry : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("wf-doc-geometry-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    AppConfig config;
    config.settings_file = std::string("geometry-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json";
    app_ = std::make_shared<App>(shell_, io_.get_executor(), config);
    shell::WindowOptions options;
    options.label = "Documentation";
    options.position = shell::Position{-3, 40};
    options.inner_size = shell::Size{250, 640};
    ASSERT_TRUE(shell_.create_window(options).ok());
    saver_ = std::make_shared<DocumentationGeometrySaver>(app_, std::chrono::milliseconds(20));
  }
  void TearDown() override { fs::remove_all(folder_); }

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
  io_.run();
  EXPECT_EQ(stored(), boost::json::parse(R"({"x":-3,"y":40,"width":300,"height":640})"));
}

TEST_F(DocumentationGeometry, ACloseSavesAtOnceAndDropsThePendingSave) {
  saver_->on_window_event({shell::WindowEventKind::Moved, "Documentation"});
  saver_->on_window_event({shell::WindowEventKind::CloseRequested, "Documentation"});
  EXPECT_EQ(stored(), boost::json::parse(R"({"x":-3,"y":40,"width":300,"height":640})"));
  remove_settings_file();
  io_.run();
  EXPECT_FALSE(stored()) << "the pending save wrote after the close";
}

}  // namespace
}  // namespace wrenfold::app
