// The merge commands through the command dispatch, as a page calls them: the answer holds the
// show alone, and a read that fails answers "Failed to read WFX file: " and the reader's text.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "app/commands/dispatcher.hpp"
#include "app/shell/headless_shell.hpp"

namespace wrenfold::app::merge_commands_test {
namespace {

namespace fs = std::filesystem;

// Two tests compare this text in full, so a change to the reader's wording or to the version in
// the newer.wfx fixture has to be made here too.
const std::string kNewer =
    "Failed to read WFX file: This file was created with a newer version of Wrenfold (schema version: V0_14_0). "
    "Please update your app to open this file.";

class MergeCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together keep tests that run at the same time out of each
    // other's folder.
    folder_ = fs::temp_directory_path() / ("wf-merge-commands-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    app_ = std::make_shared<App>(shell_, io_.get_executor());
    shell::WindowOptions window;
    // The label has to match the one that call() passes to page_invoke, since that names the
    // calling window.
    window.label = "Document:1-Pdf";
    ASSERT_TRUE(shell_.create_window(window).ok());
    shell_.set_command_handler(command_handler(app_));
    fs::copy_file(fs::path(WF_SOURCE_DIR) / "app/files/wfx_file/tests/data/v0_13_0_minimal.wfx", show_path());
    // The file holds a version and nothing else, so the expected text also shows that the version
    // is judged before any other content is missed.
    std::ofstream(folder_ / "newer.wfx") << R"({"schemaVersion":"V0_14_0"})";
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path show_path() const { return folder_ / "show.wfx"; }
  // Runs the command to its answer on this thread. The future is polled with a zero wait, and
  // between polls both the io_context and the shell get a turn, because the work behind an answer
  // may be queued on either.
  CommandResult call(const std::string& command, boost::json::object args = {}) {
    auto answer = shell_.page_invoke("Document:1-Pdf", command, std::move(args));
    while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      // An io_context that has run out of work counts as stopped, and run_for would then return at
      // once without running handlers queued later; restart clears that state.
      io_.restart();
      io_.run_for(std::chrono::milliseconds(10));
      shell_.run_until_idle();
    }
    return answer.get();
  }
  CommandResult parse_path(const fs::path& path) {
    // The App is told of the path as a chosen one before the page names it, the order in which a
    // real choice would reach it.
    app_->remember_chosen_path(path);
    return call("parse_wfx_file_from_path", {{"path", path.string()}});
  }

  // Members are destroyed in reverse order, so the fixture's own reference to the App goes before
  // the shell and the io_context it was built on.
  fs::path folder_;
  boost::asio::io_context io_;
  shell::HeadlessShell shell_;
  std::shared_ptr<App> app_;
};

TEST_F(MergeCommands, TheAnswerHoldsTheShowAlone) {
  auto answer = parse_path(show_path());
  ASSERT_TRUE(answer.ok()) << answer.error();
  ASSERT_TRUE(answer->is_object());
  EXPECT_EQ(answer->as_object().size(), 1u);
  EXPECT_TRUE(answer->as_object().at("showFile").is_object());
}

TEST_F(MergeCommands, AFailedReadNamesTheFileReading) {
  const std::pair<fs::path, std::string> cases[] = {
      {folder_ / "absent.wfx", "Failed to read WFX file: IO error: No such file or directory (os error 2)"},
      {folder_ / "newer.wfx", kNewer},
  };
  for (const auto& [path, error] : cases) {
    auto answer = parse_path(path);
    ASSERT_FALSE(answer.ok()) << path;
    EXPECT_EQ(answer.error(), error);
  }
}

TEST_F(MergeCommands, TheMergeDialogsChoice) {
  using Choice = std::optional<std::vector<std::string>>;
  struct Case {
    // No value stands for a cancelled dialog, which has to answer null rather than an error.
    Choice choice;
    std::string outcome;  // "show", "null" or the error text
  };
  const Case cases[] = {
      {Choice{{show_path().string()}}, "show"},
      {Choice{{"file://" + show_path().string()}}, "show"},
      {Choice{{"file://" + (folder_ / "newer.wfx").string()}}, kNewer},
      {Choice{{"https://example.com/show.wfx"}}, "Invalid file URL"},
      {Choice{{"file://elsewhere" + show_path().string()}}, "Invalid file URL"},
      {std::nullopt, "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice ? c.choice->front() : "cancelled");
    // The answer is scripted before the call because the dialog opens and is answered while call()
    // runs.
    shell_.script_dialog_answer(c.choice);
    auto answer = call("prepare_merge_wfx_file");
    // The order of the tests matters: an error has no value to look at, and as_object would throw
    // on null. An object with a second key beside showFile counts as "other" and fails the case.
    const std::string outcome = !answer.ok()                     ? answer.error()
                                : answer->is_null()              ? "null"
                                : answer->as_object().size() == 1 && answer->as_object().contains("showFile") ? "show"
                                                                                                                : "other";
    EXPECT_EQ(outcome, c.outcome);
  }
  // The dialog has no title of its own, one filter, and no parent window.
  const auto shown = shell_.dialogs();
  // Calling back() on an empty list is undefined, so the test stops here if no dialog was shown.
  // The last entry belongs to the cancelled case.
  ASSERT_FALSE(shown.empty());
  const auto* open = std::get_if<shell::OpenDialogShown>(&shown.back());
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->dialog, (shell::FileDialog{"", {{"Wrenfold Show File", {"wfx"}}}, std::nullopt, false, std::nullopt}));
}

}  // namespace
}  // namespace merge_commands_test
