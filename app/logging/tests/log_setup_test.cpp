/*
 * These tests drive the log through spdlog itself and then judge it by the files left on disk. The
 * LogFolder fixture gives a test its own folder and puts the process-wide default logger back
 * afterwards. Tests that read the log start logging first, write lines, and fetch the file through
 * current_text. The trimming test sets up files with chosen sizes and ages instead, and the
 * FrontendLine test needs no folder, as it checks a returned string.
 */
#include "app/logging/log_setup.hpp"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

namespace wrenfold::logging {
namespace {

namespace fs = std::filesystem;

class LogFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test processes running at the same time out of each
    // other's folders.
    folder_ = fs::temp_directory_path() / ("wf_log_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    // Saved before a test calls start_logging, which replaces the default logger for the whole
    // process.
    previous_default_ = spdlog::default_logger();
  }
  void TearDown() override {
    // Emptying the registry keeps loggers registered by one test, and the sink they share, from
    // being found by the next.
    spdlog::drop_all();
    // drop_all also drops the default logger; later tests of this program log through it.
    spdlog::set_default_logger(previous_default_);
    fs::remove_all(folder_);
  }
  std::string current_text() {
    // The file is read back through a separate stream, so buffered lines have to reach it first.
    spdlog::default_logger()->flush();
    std::ifstream in(folder_ / kLogFileName);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::size_t rotated_count() {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder_))
      if (e.path().filename() != kLogFileName) ++n;
    return n;
  }
  fs::path folder_;
  std::shared_ptr<spdlog::logger> previous_default_;
};

TEST_F(LogFolder, LinesHaveDateTimeLevelTargetAndMessage) {
  ASSERT_TRUE(start_logging({folder_}));
  spdlog::info("Opening File {}", "file:///a.wfx");
  target("app_lib::wfx_file")->warn("careful");
  spdlog::debug("not written");
  std::string text = current_text();
  // regex_match must cover the whole text, so a written debug line would fail the test as surely
  // as a wrong layout.
  std::regex layout(R"(\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[INFO\]\[app_lib\] Opening File file:///a\.wfx
\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[WARN\]\[app_lib::wfx_file\] careful
)");
  EXPECT_TRUE(std::regex_match(text, layout)) << text;
}

TEST_F(LogFolder, EveryStartRotatesAndFiveRotatedFilesRemain) {
  // Seven starts rotate six earlier files, "start 0" to "start 5"; one is deleted and five remain.
  // Starts within the same second make the _1, _2 suffixes likely, hence the optional group in the
  // name pattern.
  for (int start = 0; start < 7; ++start) {
    ASSERT_TRUE(start_logging({folder_}));
    spdlog::info("start {}", start);
    spdlog::default_logger()->flush();
  }
  EXPECT_EQ(rotated_count(), 5u);
  EXPECT_NE(current_text().find("start 6"), std::string::npos);
  for (const auto& e : fs::directory_iterator(folder_)) {
    std::string name = e.path().filename().string();
    if (name == kLogFileName) continue;
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(wrenfold_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}(_\d+)?\.log)")))
        << name;
  }
}

TEST_F(LogFolder, AFullFileRotatesBeforeTheWriteThatWouldPassTheLimit) {
  ASSERT_TRUE(start_logging({folder_, 200}));
  // A line is 38 bytes of prefix, 60 of text and a line break, 99 in all. Two lines make 198 bytes
  // and a third would make 297, so six lines fill three files, two of them rotated.
  for (int i = 0; i < 6; ++i) spdlog::info("{}", std::string(60, 'x'));
  spdlog::default_logger()->flush();
  EXPECT_GE(rotated_count(), 2u);
  EXPECT_LE(fs::file_size(folder_ / kLogFileName), 200u);
}

TEST_F(LogFolder, FrontendLinesAreLevelledOnTheirOwnLineAndCannotForgeLines) {
  ASSERT_TRUE(start_logging({folder_}));
  log_frontend("warn", "evil\n[2026-01-01][00:00:00][ERROR][app_lib] forged\r\x1b");
  // Level names are matched by exact case, so "WARN" counts as an unknown level and is written as
  // Info.
  log_frontend("WARN", "upper case is info");
  log_frontend("debug", "dropped");
  std::string text = current_text();
  EXPECT_NE(text.find("[WARN][app_lib::logging] \nfrontend: evil\\n[2026-01-01][00:00:00][ERROR][app_lib] forged\\r\\x1b\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[INFO][app_lib::logging] \nfrontend: upper case is info"), std::string::npos);
  EXPECT_EQ(text.find("dropped"), std::string::npos);
}

TEST(FrontendLine, LongMessagesAreCutAtACharacterBoundary) {
  std::string exact(8192, 'a');
  EXPECT_EQ(frontend_line(exact), "frontend: " + exact);
  // 8191 + 2 is 8193 bytes, one over the limit. Cutting at 8192 would split the character, so the
  // cut moves back to 8191.
  std::string over = std::string(8191, 'a') + "\xc3\xa9";  // the two-byte character straddles 8192
  EXPECT_EQ(frontend_line(over), "frontend: " + std::string(8191, 'a') + "\u2026 [truncated]");
}

TEST_F(LogFolder, TrimDeletesOldFilesThenTheOldestBeyondTheTotal) {
  fs::create_directories(folder_);
  auto make = [&](const std::string& name, std::size_t bytes, std::chrono::hours age) {
    std::ofstream(folder_ / name) << std::string(bytes, 'x');
    fs::last_write_time(folder_ / name, fs::file_time_type::clock::now() - age);
  };
  make("wrenfold_old.log", 10, std::chrono::hours(24 * 15));
  // The two big files total 60 MiB, over the 50 MiB allowed; dropping the older one leaves 30.
  make("wrenfold_big1.log", 30 * 1024 * 1024, std::chrono::hours(3));
  make("wrenfold_big2.log", 30 * 1024 * 1024, std::chrono::hours(2));
  // Both of these are past 14 days but stay: one is the current file, the other lacks this
  // application's name pattern.
  make("wrenfold.log", 10, std::chrono::hours(24 * 30));
  make("other.log", 10, std::chrono::hours(24 * 30));
  trim_log_directory(folder_);
  EXPECT_FALSE(fs::exists(folder_ / "wrenfold_old.log"));
  EXPECT_FALSE(fs::exists(folder_ / "wrenfold_big1.log"));
  EXPECT_TRUE(fs::exists(folder_ / "wrenfold_big2.log"));
  EXPECT_TRUE(fs::exists(folder_ / "wrenfold.log"));
  EXPECT_TRUE(fs::exists(folder_ / "other.log"));
}

}  // namespace
}  // namespace wrenfold::logging
