#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <vector>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "app/files/wfx_file/wfx_file.hpp"
#include "app/shell/headless_shell.hpp"
#include "app/state/document_actor.hpp"
#include "app/state/global_state_actor.hpp"

namespace wrenfold::app {
namespace close_question_test {

using namespace std::chrono_literals;

// One unsaved show in edit mode on a headless shell whose dialogs wait for the test's answers.
struct OneShow {
  shell::HeadlessShell shell;
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
  std::vector<std::thread> runtime;
  std::shared_ptr<App> app;
  std::optional<GlobalRef> global;
  std::optional<DocumentRef> document;

  OneShow() {
    AppConfig config;
    config.settings_file = testing::TempDir() + "/wf_close_question_settings.json";
    app = std::make_shared<App>(shell, io.get_executor(), config);
    global = actor::spawn<GlobalStateActor>(app->executor, app);
    app->set_global(*global);
    // Three workers: a test may hold the document's strand while the question's task goes on.
    for (int i = 0; i < 3; ++i) runtime.emplace_back([this] { io.run(); });

    auto read = read_wfx_file(std::string(WF_SOURCE_DIR) + "/app/files/wfx_file/tests/data/v0_13_0_full.wfx");
    EXPECT_TRUE(read);
    DecodedWfxFile file = std::move(read).value();
    file.backend_data = default_backend_data();  // an OSC server that asks nothing
    for (auto& [_, user] : file.show_file.userSettingsByUsername) user.viewSettings.showViewMode = ShowViewMode::editMode;
    const std::string path = testing::TempDir() + "/close_question.wfx";
    EXPECT_TRUE(write_wfx_file(path, std::move(file), "0.13.3"));
    auto opened = global->ask(InitializeDocumentInstanceActor{std::filesystem::path(path)}, boost::asio::use_future);
    pump_until([&] { return opened.wait_for(0ms) == std::future_status::ready; });
    auto found = global->ask(GetDocumentInstanceActor{1}, boost::asio::use_future).get();
    EXPECT_TRUE(found && *found);
    document = found.value().value();
    EXPECT_TRUE(document->ask(SetSavedStatus{false}, boost::asio::use_future).get());
    shell.hold_unanswered_dialogs(true);
  }
  ~OneShow() {
    work.reset();
    io.stop();
    for (auto& thread : runtime) thread.join();
  }
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      shell.run_until_idle();
      if (done()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return done();
  }
  std::size_t questions() { return shell.dialogs().size(); }
  void answer(bool agreed) {
    shell.script_dialog_answer(agreed);
    shell.answer_held_dialogs();
  }
};

// The answer to a close question travels from its own task through the application-state actor
// to the document. When that way is refused, the question still ends: the document asks again on
// the next close, and an answer that gets through late still closes.
TEST(CloseQuestion, EndsWhenItsAnswerCannotBeDelivered) {
  OneShow s;
  const std::string main = "Document:1-Pdf";
  ASSERT_TRUE(s.document->tell(RequestCloseWindow{main}));
  ASSERT_TRUE(s.pump_until([&] { return s.questions() == 1; }));
  ASSERT_TRUE(s.document->tell(RequestCloseWindow{main}));
  s.pump_until([] { return false; }, 200ms);
  EXPECT_EQ(s.questions(), 1u) << "a second close while the person decides asks nothing";

  // The lookup of the document is refused: an application-state actor that does not know it.
  GlobalRef stranger = actor::spawn<GlobalStateActor>(s.app->executor, s.app);
  s.app->set_global(stranger);
  s.answer(false);
  EXPECT_TRUE(s.pump_until(
      [&] {
        (void)s.document->tell(RequestCloseWindow{main});
        return s.questions() == 2;
      },
      15s))
      << "a close after an undeliverable answer asks again";
  EXPECT_TRUE(s.shell.has_window(main));

  // This time the way opens again while the answer is being offered: the agreement arrives.
  s.answer(true);
  s.pump_until([] { return false; }, 300ms);
  s.app->set_global(*s.global);
  EXPECT_TRUE(s.pump_until([&] { return !s.shell.has_window(main); })) << "the late agreement closes the show";
  EXPECT_EQ(s.questions(), 2u);
}

// Close requests are handled one after another: one that came while the person decided on
// another is asked anew once that answer was "Cancel", and a window that closed meanwhile asks
// nothing.
TEST(CloseQuestion, CloseRequestsWaitForTheOpenQuestion) {
  OneShow s;
  const std::string main = "Document:1-Pdf";
  ASSERT_TRUE(s.document->tell(RequestCloseWindow{main}));
  ASSERT_TRUE(s.pump_until([&] { return s.questions() == 1; }));
  ASSERT_TRUE(s.document->tell(RequestCloseWindow{main}));
  ASSERT_TRUE(s.document->tell(RequestCloseWindow{"Document:1-Gone"}));
  s.pump_until([] { return false; }, 200ms);
  EXPECT_EQ(s.questions(), 1u) << "one question at a time";
  s.answer(false);
  EXPECT_TRUE(s.pump_until([&] { return s.questions() == 2; })) << "the waiting close asks after the cancel";
  s.answer(false);
  s.pump_until([] { return false; }, 300ms);
  EXPECT_EQ(s.questions(), 2u) << "the close of a window that is not open asks nothing";
  EXPECT_TRUE(s.shell.has_window(main));
}

// "Close without saving" reaches its document however long its mailbox stays full.
TEST(CloseQuestion, AnAgreedCloseWaitsForRoomInTheMailbox) {
  OneShow s;
  const std::string main = "Document:1-Pdf";
  ASSERT_TRUE(s.document->tell(RequestCloseWindow{main}));
  ASSERT_TRUE(s.pump_until([&] { return s.questions() == 1; }));
  // The document is held busy and its mailbox filled.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> holding;
  boost::asio::post(s.document->strand(), [released, &holding] {
    holding.set_value();
    released.wait();
  });
  holding.get_future().wait();
  std::size_t queued = 0;
  while (s.document->tell(GetIsSaved{})) ASSERT_LE(++queued, actor::kMailboxCapacity);
  s.answer(true);
  s.pump_until([] { return false; }, 2500ms);  // longer than any fixed number of offers took
  EXPECT_TRUE(s.shell.has_window(main)) << "the document has not heard the answer yet";
  release.set_value();
  EXPECT_TRUE(s.pump_until([&] { return !s.shell.has_window(main); })) << "the agreement closes the show";
}

}  // namespace close_question_test
}  // namespace wrenfold::app
