/*
 * Drives a HeadlessShell with the test playing the page, the user and sometimes the core. A page
 * call made with page_invoke comes back as a future, and queued work runs on the test's thread
 * only while it calls run_until_idle or run, so answers are read after the loop has had its turn.
 * What happened is then checked in the shell's own records, such as page_events, emitted and
 * dialogs, or through observers and handlers that were set before the action. Each test builds its
 * own shell, so windows, scripted answers and records do not pass from one test to the next.
 */
#include "app/shell/headless_shell.hpp"

#include <chrono>
#include <thread>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "app/shell/tests/demo_core.hpp"

namespace wrenfold::shell::headless_shell_test {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

// The title and the minimum size are read back by tests below, so changing them here breaks those
// checks. A test with two windows has to pass two labels, because a label already in use is
// refused.
WindowOptions demo_window(std::string label = "Document:1-Pdf") {
  WindowOptions options;
  options.label = std::move(label);
  options.page = "demo.html";
  options.title = "Wrenfold";
  options.min_inner_size = Size{800, 500};
  return options;
}

// Waits for a page call while the shell's loop runs on this thread.
CommandResult settle(HeadlessShell& shell, std::future<CommandResult> answer) {
  // The zero wait only asks whether the answer is there. Calls are answered by the loop on this
  // thread, so blocking on the future here would hang. There is no time limit either: a call that
  // gets no answer keeps settle going, so use it only for calls that are sure to be answered.
  while (answer.wait_for(0ms) != std::future_status::ready) {
    shell.run_until_idle();
    // The short wait gives an answer from another thread time to come in and keeps the loop from
    // spinning at full speed.
    if (answer.wait_for(1ms) == std::future_status::ready) break;
  }
  // get() leaves the future without a state, which is why settle takes it by value and callers
  // move theirs in.
  return answer.get();
}

// The desktop test's scenario, with the test playing the page's part.
TEST(HeadlessShell, APageCallsCommandsAndHearsTheCoresEvent) {
  HeadlessShell shell;
  bool event_heard = false;
  // event_heard is declared before core because the callback holds a reference to it and has to
  // find it alive for as long as core is.
  testing::DemoCore core(shell, [&] { event_heard = true; });
  ASSERT_TRUE(shell.create_window(demo_window()));
  const std::string label = "Document:1-Pdf";

  // The arguments are integers but the sum has to be a JSON double: as_double() does not convert,
  // so an integer 5 would fail the check.
  auto sum = settle(shell, shell.page_invoke(label, "demo_add", {{"a", 2}, {"b", 3}}));
  ASSERT_TRUE(sum);
  EXPECT_EQ(sum->as_double(), 5);
  // Two ways to fail: a name no command has gets an answer that says so, while a plugin command
  // without a grant is refused before it can act. The title call further down shows this, since it
  // still reads "Wrenfold" and not "x".
  auto unknown = settle(shell, shell.page_invoke(label, "no_such_command"));
  EXPECT_EQ(unknown.error(), "Unknown command: no_such_command");
  auto refused = settle(shell, shell.page_invoke(label, "plugin:window|set_title", {{"title", "x"}}));
  EXPECT_EQ(refused.error(), "Command plugin:window|set_title not allowed");
  auto title = settle(shell, shell.page_invoke(label, "plugin:window|title"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->as_string(), "Wrenfold");

  // Handing the sum back makes the core emit twice, first to "Nobody" and then to the reporting
  // window. The page therefore holds one event while emitted() below holds two.
  ASSERT_TRUE(settle(shell, shell.page_invoke(label, "report", {{"sum", *sum}})));
  auto events = shell.page_events(label);
  ASSERT_EQ(events.size(), 1u) << "the event to a label no window has goes nowhere";
  EXPECT_EQ(events[0].event, "DemoEvent");
  EXPECT_EQ(events[0].target, label);
  EXPECT_EQ(events[0].payload, (json::object{{"n", 7}}));
  // The page returns the payload it received, which closes the circle: core to page to core. The
  // callback has to have run by the time settle returns, as the flag is read straight afterwards.
  ASSERT_TRUE(settle(shell, shell.page_invoke(label, "report_event", {{"payload", events[0].payload}})));
  EXPECT_TRUE(event_heard);

  // heard.event holds the whole argument object of report_event, so the payload lies one level
  // down under its own key.
  auto heard = core.heard();
  EXPECT_EQ(heard.report_label, label);
  ASSERT_TRUE(heard.event);
  EXPECT_EQ(heard.event->at("payload"), (json::object{{"n", 7}}));
  auto emitted = shell.emitted();
  // emitted() records what was sent, whether or not a window was there to receive it; page_events
  // records what arrived.
  ASSERT_EQ(emitted.size(), 2u);
  EXPECT_EQ(emitted[0].target, "Nobody");
}

// No loop is run between sending and reading here, so emit and emit_to have to deliver before they
// return.
TEST(HeadlessShell, EventsReachEveryWindowOrOnlyTheirTarget) {
  HeadlessShell shell;
  ASSERT_TRUE(shell.create_window(demo_window("Welcome")));
  ASSERT_TRUE(shell.create_window(demo_window("Document:1-Widgets")));
  shell.emit("ThemeChange", "dark");
  shell.emit_to("Welcome", "OpenPdfImport", json::object{{"path", "/tmp/a.pdf"}});
  // Welcome gets the broadcast and the event aimed at it, two in all; the other window gets the
  // broadcast alone.
  EXPECT_EQ(shell.page_events("Welcome").size(), 2u);
  auto widgets = shell.page_events("Document:1-Widgets");
  ASSERT_EQ(widgets.size(), 1u);
  EXPECT_EQ(widgets[0].event, "ThemeChange");
  // A broadcast carries no target, even in the record of a single window; only emit_to fills it
  // in.
  EXPECT_EQ(widgets[0].target, std::nullopt);
  EXPECT_EQ(widgets[0].payload, "dark");
}

// A file drag reaches only its window; the dropped paths, and only they, count as the user's choice.
TEST(HeadlessShell, FileDragsReachTheirWindowAndDroppedPathsCountAsChosen) {
  HeadlessShell shell;
  ASSERT_TRUE(shell.create_window(demo_window("Welcome")));
  ASSERT_TRUE(shell.create_window(demo_window("Document:1-Pdf")));
  std::vector<std::string> chosen;
  // The handler gets one path per call, in the order dropped, so two dropped files make two
  // entries in chosen.
  shell.set_chosen_path_handler([&](const std::string& path) { chosen.push_back(path); });
  shell.file_drag("Document:1-Pdf", FileDragPhase::Enter, {}, Position{10, 20});
  shell.file_drag("Document:1-Pdf", FileDragPhase::Leave, {}, Position{});
  // Entering and leaving choose nothing; this check has to stand before the drop, which fills the
  // list.
  EXPECT_TRUE(chosen.empty());
  shell.file_drag("Document:1-Pdf", FileDragPhase::Drop, {"/s/A script.pdf", "/s/b.wfx"}, Position{30, 40});
  EXPECT_EQ(chosen, (std::vector<std::string>{"/s/A script.pdf", "/s/b.wfx"}));
  EXPECT_TRUE(shell.page_events("Welcome").empty());
  auto events = shell.page_events("Document:1-Pdf");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].event, "wrenfold://window/drag-enter");
  EXPECT_EQ(events[1].event, "wrenfold://window/drag-leave");
  EXPECT_EQ(events[2].event, "wrenfold://window/drag-drop");
  // The position is written as 30.0 and 40.0 because Boost.JSON treats an integer and a double of
  // the same amount as different values; a plain 30 here would not match.
  EXPECT_EQ(events[2].payload, json::parse(R"({"paths":["/s/A script.pdf","/s/b.wfx"],"position":{"x":30.0,"y":40.0}})"));
}

// A run driven through its observer keeps nothing of what it emitted, but still answers calls.
TEST(HeadlessShell, WithoutKeptRecordsEventsReachOnlyTheObserver) {
  HeadlessShell shell;
  std::vector<std::string> observed;
  shell.set_observer([&observed](const json::value& record) {
    if (record.at("kind") == "event") observed.emplace_back(record.at("event").as_string());
  });
  // This switches off both emitted() and page_events(), but not the observer or the window's own
  // state, which is why the title can still be asked for at the end.
  shell.keep_records(false);
  ASSERT_TRUE(shell.create_window(demo_window("Welcome")));
  shell.emit("ThemeChange", "dark");
  shell.emit_to("Welcome", "OpenPdfImport", json::object{{"path", "/tmp/a.pdf"}});
  EXPECT_EQ(observed, (std::vector<std::string>{"ThemeChange", "OpenPdfImport"}));
  EXPECT_TRUE(shell.emitted().empty());
  EXPECT_TRUE(shell.page_events("Welcome").empty());
  auto title = settle(shell, shell.page_invoke("Welcome", "plugin:window|title"));
  // The text after << is evaluated only when the assertion fails, so error() is not asked of a
  // result that holds a value.
  ASSERT_TRUE(title) << title.error();
  EXPECT_EQ(*title, "Wrenfold");
}

// A payload made as JSON text once is the same event as its tree to every page and record; a
// writer with text observers is handed the very text, for open windows only.
TEST(HeadlessShell, PayloadsGivenAsJsonTextReachPagesAndObserversUnchanged) {
  // The inner list is itself text inside a string: parsed once, the payload is an array of an
  // object with one string member and the number 2.5. Parsing it twice or losing a backslash would
  // make it differ from tree. The shared pointer keeps the text at one address, which the second
  // half compares.
  const auto text = std::make_shared<const std::string>(R"([{"message":"/wrenfold/reply/cues/get [{\"id\":1}]"},2.5])");
  const json::value tree = json::parse(*text);
  {
    // This shell keeps records and has an observer that takes trees, so the text has to turn up
    // parsed in three places: the page's events, the observer's record and emitted().
    HeadlessShell shell;
    std::vector<json::value> observed;
    shell.set_observer([&observed](const json::value& record) {
      if (record.at("kind") == "event") observed.push_back(record);
    });
    ASSERT_TRUE(shell.create_window(demo_window("Welcome")));
    ASSERT_TRUE(shell.create_window(demo_window("Document:1-Widgets")));
    shell.emit_json_text_to("Welcome", "osc_send_log_message", text);
    auto events = shell.page_events("Welcome");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "osc_send_log_message");
    EXPECT_EQ(events[0].target, "Welcome");
    EXPECT_EQ(events[0].payload, tree);
    EXPECT_TRUE(shell.page_events("Document:1-Widgets").empty());
    ASSERT_EQ(observed.size(), 1u);
    EXPECT_EQ(observed[0].at("payload"), tree);
    ASSERT_EQ(shell.emitted().size(), 1u);
    EXPECT_EQ(shell.emitted()[0].payload, tree);
  }
  HeadlessShell shell;
  // The second shell keeps no records and sets only text observers, so the payload can go through
  // as it is.
  shell.keep_records(false);
  std::vector<std::string> emitted, delivered;
  // The first observer hears of each emission, the second only of those that reach an open window.
  shell.set_event_text_observers(
      [&](const std::string& label, const std::string& event, const std::string& payload) {
        // Comparing addresses is stricter than comparing contents: an equal copy would fail.
        EXPECT_EQ(&payload, text.get()) << "the text is passed on, not copied";
        emitted.push_back(label + " " + event);
      },
      [&](const std::string& label, const std::string& event, const std::string& payload) {
        EXPECT_EQ(&payload, text.get());
        delivered.push_back(label + " " + event);
      });
  ASSERT_TRUE(shell.create_window(demo_window("Welcome")));
  shell.emit_json_text_to("Welcome", "osc_log_message", text);
  // No window has this label, so the event counts as emitted but not as delivered.
  shell.emit_json_text_to("Document:9-Pdf", "osc_log_message", text);
  EXPECT_EQ(emitted, (std::vector<std::string>{"Welcome osc_log_message", "Document:9-Pdf osc_log_message"}));
  EXPECT_EQ(delivered, (std::vector<std::string>{"Welcome osc_log_message"}));
  EXPECT_TRUE(shell.emitted().empty());
  EXPECT_TRUE(shell.page_events("Welcome").empty());
}

// A page's emit_to reaches the named window and does not come back to the sender. By the time the
// sender's call is answered, the event is already in the other window's record.
TEST(HeadlessShell, PagesEmitToOtherWindowsThroughTheBridge) {
  HeadlessShell shell;
  ASSERT_TRUE(shell.create_window(demo_window("Document:1-Pdf")));
  ASSERT_TRUE(shell.create_window(demo_window("Document:1-Widgets")));
  ASSERT_TRUE(settle(shell, shell.page_invoke("Document:1-Pdf", "plugin:event|emit_to",
                                              {{"target", "Document:1-Widgets"},
                                               {"event", "SelectionChanged"},
                                               {"payload", 3}})));
  EXPECT_TRUE(shell.page_events("Document:1-Pdf").empty());
  ASSERT_EQ(shell.page_events("Document:1-Widgets").size(), 1u);
}

// The replicas' updates are the core's alone: a page cannot send one to another window, and
// every message says whether the core sent it.
TEST(HeadlessShell, PagesCannotSendTheCoresUpdatesAndMessagesSayWhoSentThem) {
  HeadlessShell shell;
  ASSERT_TRUE(shell.create_window(demo_window("Document:1-Pdf")));
  ASSERT_TRUE(shell.create_window(demo_window("Document:1-Widgets")));
  std::vector<json::value> to_widgets;
  // A page is also sent answers, whose kind is "result"; the filter keeps just the events for the
  // second window.
  shell.set_page_observer([&](const std::string& label, const json::value& message) {
    if (label == "Document:1-Widgets" && message.at("kind") == "event") to_widgets.push_back(message);
  });
  // The refusal goes by the event's name, not by the command: SelectionChanged passes through the
  // same emit_to just below.
  for (const char* command : {"plugin:event|emit_to", "plugin:event|emit"}) {
    auto refused = settle(shell, shell.page_invoke("Document:1-Pdf", command,
                                                   {{"target", "Document:1-Widgets"}, {"event", "crdt_update_1"}, {"payload", 1}}));
    EXPECT_EQ(refused.error(), "Event crdt_update_1 is sent by the core only") << command;
  }
  // No payload is given here, and the call still succeeds.
  ASSERT_TRUE(settle(shell, shell.page_invoke("Document:1-Pdf", "plugin:event|emit_to",
                                              {{"target", "Document:1-Widgets"}, {"event", "SelectionChanged"}})));
  shell.emit_to("Document:1-Widgets", "crdt_update_1", json::object{});
  shell.emit_json_text_to("Document:1-Widgets", "crdt_update_1", std::make_shared<const std::string>("{}"));
  // One message from the page and two from the core, once as a tree and once as text, make three.
  // The two refused calls must have left nothing, or the count and the indexes below would shift.
  ASSERT_EQ(to_widgets.size(), 3u);
  EXPECT_EQ(to_widgets[0].at("event"), "SelectionChanged");
  EXPECT_EQ(to_widgets[0].at("fromCore"), false);
  EXPECT_EQ(to_widgets[1].at("fromCore"), true);
  // head and tail are the message's JSON on either side of the payload. A payload already held as
  // text, here "{}", is put between them to make the whole message without being parsed first.
  const auto text = shell::bridge_event_message_text("crdt_update_1", std::string("Document:1-Widgets"));
  EXPECT_EQ(json::parse(text.head + "{}" + text.tail).at("fromCore"), true);
}

// A real page behind a window (the browser tests' bridge) numbers its calls 1, 2, ... as the
// test's own calls go on: each answer reaches its own caller, and the page hears only its own.
TEST(HeadlessShell, APostingPageAndTheTestsCallsGetTheirOwnAnswers) {
  HeadlessShell shell;
  testing::DemoCore core(shell, [] {});
  ASSERT_TRUE(shell.create_window(demo_window("Welcome")));
  ASSERT_TRUE(shell.create_window(demo_window("Document:1-Pdf")));
  std::vector<std::pair<std::string, json::value>> to_pages;
  // This observer sees what is sent to the pages themselves; answers to page_invoke go to its
  // future instead.
  shell.set_page_observer([&](const std::string& label, const json::value& message) {
    to_pages.emplace_back(label, message);
  });
  // Three calls go in before the loop runs. Both posted ones bear id 1, so the window has to be
  // part of telling them apart, and the test's own call in between must not take either answer.
  shell.page_post("Welcome", R"({"kind":"invoke","id":1,"command":"demo_add","args":{"a":20,"b":3}})");
  auto first = shell.page_invoke("Welcome", "demo_add", {{"a", 1}, {"b", 1}});
  shell.page_post("Document:1-Pdf", R"({"kind":"invoke","id":1,"command":"plugin:window|set_title","args":{}})");
  auto sum = settle(shell, std::move(first));
  // Sent after settle has run the loop, so the event has to come after both answers in to_pages.
  shell.emit_to("Welcome", "OpenPdfImport", nullptr);
  shell.run_until_idle();

  ASSERT_TRUE(sum);
  EXPECT_EQ(sum->as_double(), 2);
  using Seen = std::vector<std::pair<std::string, json::value>>;
  // The list is complete as well as ordered: 20 + 3 comes back to the page as 23.0, while the 2
  // for the test's own 1 + 1 must not appear. The order of keys within an object does not matter
  // to the comparison.
  EXPECT_EQ(to_pages, (Seen{
      {"Welcome", json::object{{"kind", "result"}, {"id", 1}, {"ok", true}, {"value", 23.0}}},
      {"Document:1-Pdf", json::object{{"kind", "result"}, {"id", 1}, {"ok", false},
                                      {"error", "Command plugin:window|set_title not allowed"}}},
      {"Welcome", json::object{{"kind", "event"}, {"event", "OpenPdfImport"}, {"payload", nullptr},
                               {"target", "Welcome"}, {"fromCore", true}}},
  }));
}

TEST(HeadlessShell, WindowsAreRecordedWithTheirOptions) {
  HeadlessShell shell;
  auto options = demo_window("Documentation");
  options.decorations = false;
  options.inner_size = Size{500, 500};
  ASSERT_TRUE(shell.create_window(options));
  // Labels are unique. The refused second attempt leaves the first window usable, as the calls
  // after it show.
  EXPECT_EQ(shell.create_window(options).error(), "A window with label Documentation already exists");
  ASSERT_TRUE(shell.set_title("Documentation", "Docs"));
  EXPECT_EQ(*shell.title("Documentation"), "Docs");
  EXPECT_FALSE(*shell.is_decorated("Documentation"));
  // The width of 500 is below the minimum of 800 set by demo_window, yet it is reported as asked:
  // the headless shell records sizes without raising them to the minimum.
  EXPECT_EQ(shell.geometry("Documentation")->inner_size, (Size{500, 500}));
  ASSERT_TRUE(settle(shell, shell.page_invoke("Documentation", "plugin:window|toggle_maximize")));
  EXPECT_TRUE(*shell.is_maximized("Documentation"));
  // Asking about an unknown label gives an error and not an empty title.
  EXPECT_EQ(shell.title("Nope").error(), "No window with label Nope");
  auto recorded = shell.window("Documentation");
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->options.min_inner_size, (Size{800, 500}));
}

TEST(HeadlessShell, MenusAreReadAndChangedInPlaceAndReportChoices) {
  HeadlessShell shell;
  auto options = demo_window();
  // Paths below count from the menu bar down: {0, 0} is Save and {0, 1} is Open inside File.
  options.menu = Menu{{Submenu{"", "File", true,
                               {{PlainItem{"save", "Save", true, "CmdOrCtrl+S"}},
                                {PlainItem{"open", "Open", false, "CmdOrCtrl+O"}}}}}};
  ASSERT_TRUE(shell.create_window(options));
  std::vector<std::pair<std::string, std::string>> chosen;
  shell.set_menu_event_handler(
      [&](const std::string& label, const std::string& id) { chosen.emplace_back(label, id); });
  EXPECT_TRUE(shell.activate_menu_item("Document:1-Pdf", "save"));
  // A disabled item answers false and must not reach the handler, which is why "open" occurs once
  // in chosen although it is activated twice.
  EXPECT_FALSE(shell.activate_menu_item("Document:1-Pdf", "open")) << "disabled";
  ASSERT_TRUE(shell.set_menu_item_enabled("Document:1-Pdf", {0, 1}, true));
  ASSERT_TRUE(shell.set_menu_item_text("Document:1-Pdf", {0, 1}, "Open..."));
  EXPECT_TRUE(shell.activate_menu_item("Document:1-Pdf", "open"));
  // Removing Save moves Open from {0, 1} to {0, 0}, so any path used after this has to count anew.
  // Activation goes by id and is not affected.
  ASSERT_TRUE(shell.remove_menu_item("Document:1-Pdf", {0, 0}));
  EXPECT_FALSE(shell.activate_menu_item("Document:1-Pdf", "save"));
  // The choices are checked only after the loop has run, so the handler need not be called from
  // inside activate_menu_item.
  shell.run_until_idle();
  EXPECT_EQ(chosen, (std::vector<std::pair<std::string, std::string>>{
                        {"Document:1-Pdf", "save"}, {"Document:1-Pdf", "open"}}));
  auto menu = shell.window_menu("Document:1-Pdf");
  ASSERT_TRUE(menu);
  // std::get throws if the entry is of another kind, so it checks the kind as well as reading it.
  const auto& file = std::get<Submenu>((*menu)[0].value);
  ASSERT_EQ(file.items.size(), 1u);
  EXPECT_EQ(std::get<PlainItem>(file.items[0].value),
            (PlainItem{"open", "Open...", true, "CmdOrCtrl+O"}));
}

TEST(HeadlessShell, DialogsAreRecordedAndAnsweredFromTheScript) {
  HeadlessShell shell;
  ASSERT_TRUE(shell.create_window(demo_window()));
  // Answers are taken in the order scripted, so they have to match the order of the dialogs: the
  // yes for the message first, then the path for the save dialog.
  shell.script_dialog_answer(true);
  shell.script_dialog_answer(std::optional<std::string>("/shows/Hamlet.wfx"));
  auto confirmed = settle(shell, shell.page_invoke("Document:1-Pdf", "plugin:dialog|message",
                                                   {{"message", "Close File?"},
                                                    {"title", "Close File"},
                                                    {"kind", "warning"},
                                                    {"buttons", "okCancel"}}));
  ASSERT_TRUE(confirmed);
  EXPECT_TRUE(confirmed->as_bool());
  auto saved = settle(shell, shell.page_invoke("Document:1-Pdf", "plugin:dialog|save",
                                               {{"title", "Save Show"}}));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->as_string(), "/shows/Hamlet.wfx");
  // Nothing scripted is left: a blocking message answers false, an open dialog cancelled.
  std::optional<bool> unanswered;
  // The outer optional tells whether open_dialog has returned, the inner one whether it gave
  // files. A cancelled dialog is an outer value holding an empty inner one.
  std::optional<std::optional<std::vector<std::string>>> opened;
  std::thread asker([&] {
    unanswered = shell.message(MessageDialog{"Unexpected error", "boom", MessageKind::Error});
    opened = shell.open_dialog(FileDialog{"Open", {{"Show files", {"wfx"}}}});
  });
  while (!opened) shell.run_until_idle();
  asker.join();
  EXPECT_EQ(unanswered, false);
  EXPECT_EQ(*opened, std::nullopt);

  auto dialogs = shell.dialogs();
  // Dialogs are recorded in the order shown, the page's two first and then the two blocking ones,
  // whether answered from the script or by default.
  ASSERT_EQ(dialogs.size(), 4u);
  EXPECT_EQ(std::get<MessageDialog>(dialogs[0]),
            (MessageDialog{"Close File", "Close File?", MessageKind::Warning,
                           MessageButtons::OkCancel}));
  // Save and open dialogs are both described by a FileDialog, so the record wraps each in a type
  // of its own; that type tells which of the two was shown.
  EXPECT_EQ(std::get<SaveDialogShown>(dialogs[1]).dialog.title, "Save Show");
  EXPECT_EQ(std::get<MessageDialog>(dialogs[2]).kind, MessageKind::Error);
  EXPECT_EQ(std::get<OpenDialogShown>(dialogs[3]).dialog.filters[0].extensions,
            std::vector<std::string>{"wfx"});
}

// Held dialogs stand for a user who has not answered yet: nothing completes until an answer of
// the oldest dialog's kind comes, and the answers go to the dialogs in the order they were shown.
TEST(HeadlessShell, HeldDialogsWaitForTheirAnswersInTheOrderShown) {
  HeadlessShell shell;
  // With this on, a dialog without a scripted answer stays open instead of taking the default one.
  shell.hold_unanswered_dialogs(true);
  std::vector<std::string> answered;
  shell.show_message(MessageDialog{"Wrenfold", "Quit?", MessageKind::Warning},
                     [&](bool yes) { answered.push_back(yes ? "quit" : "stay"); });
  shell.show_save_dialog(FileDialog{"Save Show"},
                         [&](std::optional<std::string> path) { answered.push_back(path.value_or("cancelled")); });
  shell.run_until_idle();
  EXPECT_TRUE(answered.empty());
  // A path cannot answer the message, which is older, so it waits in the script and the save
  // dialog behind the message waits too.
  shell.script_dialog_answer(std::optional<std::string>("/shows/a.wfx"));
  shell.run_until_idle();
  EXPECT_TRUE(answered.empty()) << "the save dialog took its answer before the older message";
  shell.script_dialog_answer(true);
  shell.run_until_idle();
  // One more answer completes both dialogs: true closes the message, the save dialog becomes the
  // oldest, and the path kept from before goes to it.
  EXPECT_EQ(answered, (std::vector<std::string>{"quit", "/shows/a.wfx"}));

  // Both scripted answers are used up by now, so with holding off the next message falls back to
  // the default "no" and reports "stay".
  shell.hold_unanswered_dialogs(false);
  shell.show_message(MessageDialog{"Wrenfold", "Quit?", MessageKind::Warning},
                     [&](bool yes) { answered.push_back(yes ? "quit" : "stay"); });
  shell.run_until_idle();
  EXPECT_EQ(answered.back(), "stay");
}

// A choice tells the cancel button from a dialog closed without one; a plain message sees
// both as "not OK".
TEST(HeadlessShell, ChoicesTellCancelFromClosed) {
  // An empty scripted means that nothing is put in the script, which tests the default answer.
  struct Case {
    std::optional<DialogAnswer> scripted;
    MessageAnswer choice;
  };
  // A scripted false stands for the cancel button, and so does the default; only an explicit
  // Closed gives Closed.
  const Case cases[] = {{DialogAnswer(true), MessageAnswer::Ok},
                        {DialogAnswer(false), MessageAnswer::Cancel},
                        {DialogAnswer(MessageAnswer::Closed), MessageAnswer::Closed},
                        {std::nullopt, MessageAnswer::Cancel}};
  for (const auto& c : cases) {
    HeadlessShell shell;
    std::optional<MessageAnswer> choice;
    std::optional<bool> ok;
    // The same answer is scripted twice because two dialogs follow and each uses one up; with a
    // single one, the message would get the default.
    if (c.scripted) shell.script_dialog_answer(*c.scripted);
    if (c.scripted) shell.script_dialog_answer(*c.scripted);
    shell.show_choice(MessageDialog{"Join", "Name taken", MessageKind::Warning, MessageButtons::OkCancel},
                      [&](MessageAnswer a) { choice = a; });
    shell.show_message(MessageDialog{"Join", "Name taken", MessageKind::Warning, MessageButtons::OkCancel},
                       [&](bool yes) { ok = yes; });
    shell.run_until_idle();
    // Both results start empty, so a callback that is not called fails here and cannot pass as
    // false.
    EXPECT_EQ(choice, c.choice);
    EXPECT_EQ(ok, c.choice == MessageAnswer::Ok);
  }
}

// The handler is asked at each request and its decision holds for that request alone, so an exit
// that was held back has to be requested again.
TEST(HeadlessShell, TheExitCanBeHeldBackUntilItIsAllowed) {
  HeadlessShell shell;
  ASSERT_TRUE(shell.create_window(demo_window()));
  bool allowed = false;
  std::vector<std::optional<int>> requests;
  shell.set_exit_request_handler([&](std::optional<int> code) {
    requests.push_back(code);
    return allowed ? ExitDecision::Allow : ExitDecision::Prevent;
  });
  // allowed is still false until the posted task runs, so this request with code 3 is turned down
  // and the loop goes on.
  shell.request_exit(3);
  shell.post([&] {
    // The first request was held back: the loop is still running this task.
    allowed = true;
    shell.request_exit(0);
  });
  // run() returns the code of the request that was allowed, 0, and not the 3 of the one held back;
  // the handler saw both.
  EXPECT_EQ(shell.run(), 0);
  EXPECT_EQ(requests, (std::vector<std::optional<int>>{3, 0}));
}

TEST(HeadlessShell, ClosingTheLastWindowRequestsTheExitAndACloseCanBeRefused) {
  HeadlessShell shell;
  ASSERT_TRUE(shell.create_window(demo_window()));
  int close_requests = 0;
  // Returning true for CloseRequested keeps the window open; false lets the closing go on. Other
  // kinds of event get false here.
  shell.set_window_event_handler([&](const WindowEvent& event) {
    if (event.kind != WindowEventKind::CloseRequested) return false;
    return ++close_requests == 1;  // keep it open the first time (an unsaved document asks)
  });
  std::vector<std::optional<int>> requests;
  shell.set_exit_request_handler([&](std::optional<int> code) {
    requests.push_back(code);
    return ExitDecision::Allow;
  });
  // The call succeeds although the window stays: its result says that the closing was asked for,
  // not that it happened.
  ASSERT_TRUE(shell.close_window("Document:1-Pdf"));
  EXPECT_TRUE(shell.has_window("Document:1-Pdf"));
  // The page closes its own window; with the window gone, nobody hears the answer.
  auto closing = shell.page_invoke("Document:1-Pdf", "plugin:window|close");
  shell.run_until_idle();
  EXPECT_FALSE(shell.has_window("Document:1-Pdf"));
  // The exit that follows the last window's closing carries no code, which the handler sees as an
  // empty optional and run() turns into 0.
  EXPECT_EQ(shell.run(), 0);
  // Exactly one request: the refused closing must not have asked for an exit, since a window was
  // still open.
  EXPECT_EQ(requests, (std::vector<std::optional<int>>{std::nullopt}));
  EXPECT_EQ(close_requests, 2);
}

TEST(HeadlessShell, SharedStateIsRegisteredOncePerTypeAndScriptsReachNewPages) {
  // The mutex makes the type neither copyable nor movable, so the state is handed over as a shared
  // pointer.
  struct OpenedUrls {
    std::mutex mutex;
    std::vector<std::string> urls;
  };
  HeadlessShell shell;
  EXPECT_EQ(shell.state().state<OpenedUrls>(), nullptr);
  auto urls = std::make_shared<OpenedUrls>();
  EXPECT_TRUE(shell.state().manage(urls));
  // A second object of the same type is turned down and the first stays in place, as the next line
  // checks by pointer. A type that was not registered gives null.
  EXPECT_FALSE(shell.state().manage(std::make_shared<OpenedUrls>()));
  EXPECT_EQ(shell.state().state<OpenedUrls>(), urls);
  EXPECT_EQ(shell.state().state<std::atomic<bool>>(), nullptr);

  ASSERT_TRUE(shell.create_window(demo_window("Welcome")));
  // Scripts are added to windows created from now on: Welcome, already open, keeps an empty list.
  shell.add_initialization_script("blockReloadKeys();");
  ASSERT_TRUE(shell.create_window(demo_window("Documentation")));
  EXPECT_TRUE(shell.window("Welcome")->initialization_scripts.empty());
  EXPECT_EQ(shell.window("Documentation")->initialization_scripts,
            std::vector<std::string>{"blockReloadKeys();"});
}

TEST(HeadlessShell, MalformedPageMessagesAreIgnoredAndUnansweredCommandsReject) {
  HeadlessShell shell;
  ASSERT_TRUE(shell.create_window(demo_window()));
  std::vector<std::string> called;
  // The answer is true when the arguments arrived empty, so the message in the inbox shows how the
  // handler saw them.
  shell.set_command_handler([&](Invocation call, CommandResponder reply) {
    called.push_back(call.command);
    reply.resolve(call.args.empty());
  });
  // These fail in different ways: broken JSON, JSON that is not an object, another kind, and an id
  // that is absent, text, a fraction or too large. 18446744073709551615 is 2^64 - 1, beyond the
  // largest signed 64-bit number. None may reach the handler.
  const char* ignored[] = {
      "", "null", "[1]", "{", "{\"kind\":\"invoke\"}", "{\"kind\":\"invoke\",\"id\":\"7\"}",
      "{\"kind\":\"listen\",\"id\":1}", "\"invoke\"",
      "{\"kind\":\"invoke\",\"id\":1.5}", "{\"kind\":\"invoke\",\"id\":18446744073709551615}",
  };
  for (const char* text : ignored) shell.page_post("Document:1-Pdf", text);
  // Arguments that are not an object count as none; a command that is not text as "".
  shell.page_post("Document:1-Pdf", R"({"kind":"invoke","id":1,"command":5,"args":[1,2]})");
  // The handler is called even though no window has this label; the answer then has no page to go
  // to, so the inbox below holds one message.
  shell.page_post("Nobody", R"({"kind":"invoke","id":2,"command":"from_a_closed_window"})");
  shell.run_until_idle();
  EXPECT_EQ(called, (std::vector<std::string>{"", "from_a_closed_window"}));
  auto inbox = shell.window("Document:1-Pdf")->page_inbox;
  ASSERT_EQ(inbox.size(), 1u);
  EXPECT_EQ(inbox[0], (json::object{{"kind", "result"}, {"id", 1}, {"ok", true}, {"value", true}}));

  // A responder that goes away unused answers with an error by itself. Without that, settle would
  // wait for this call without end.
  shell.set_command_handler([](Invocation, CommandResponder) {});  // drops the responder
  auto dropped = settle(shell, shell.page_invoke("Document:1-Pdf", "save_showfile_command"));
  EXPECT_EQ(dropped.error(), "The command ended without an answer");
}

// An arrival command runs on the thread that posted it, ahead of the calls still queued for the
// main thread; those run there in their turn, and arrival calls keep their order among themselves.
TEST(HeadlessShell, ArrivalCommandsRunWhereTheyArriveAheadOfTheQueue) {
  HeadlessShell shell;
  ASSERT_TRUE(shell.create_window(demo_window()));
  std::vector<std::pair<std::string, std::thread::id>> called;
  shell.set_command_handler([&](Invocation call, CommandResponder reply) {
    // The number joins the name so that the two "go" calls and the two "save" calls can be told
    // apart in the order check.
    called.emplace_back(call.command + " " + std::to_string(call.args.at("n").as_int64()), std::this_thread::get_id());
    reply.resolve(nullptr);
  });
  shell.set_arrival_commands({"go"});
  // n is both the call's id and its argument, which gives each of the four calls an id of its own.
  auto post = [&](const char* command, int n) {
    shell.page_post("Document:1-Pdf", json::serialize(json::object{
        {"kind", "invoke"}, {"id", n}, {"command", command}, {"args", json::object{{"n", n}}}}));
  };
  std::thread page([&] {
    post("save", 1);
    post("go", 2);
    post("go", 3);
    post("save", 4);
  });
  // The join has to come before the main thread looks at called: the page's thread appends to it
  // and there is no lock.
  page.join();
  ASSERT_EQ(called.size(), 2u) << "the main thread has not run yet";
  shell.run_until_idle();
  using Calls = std::vector<std::string>;
  // The calls were posted as save 1, go 2, go 3, save 4. Both "go" calls ran at once on the page's
  // thread, and the saves followed in their own order when the loop ran.
  Calls order;
  for (const auto& [name, thread] : called) order.push_back(name);
  EXPECT_EQ(order, (Calls{"go 2", "go 3", "save 1", "save 4"}));
  // Entry 0 is "go 2", run on the posting thread; entry 2 is "save 1", run on this one.
  EXPECT_NE(called[0].second, std::this_thread::get_id());
  EXPECT_EQ(called[2].second, std::this_thread::get_id());
  EXPECT_EQ(shell.window("Document:1-Pdf")->page_inbox.size(), 4u) << "every call answered";
}

}  // namespace
}  // namespace wrenfold::shell::headless_shell_test
