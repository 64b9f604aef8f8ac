/*
 * Drives the menu handlers with identifier texts and checks what the headless shell recorded:
 * dialogs, emitted events, open windows and menu bars. The fixture runs the app's executor on a
 * thread of its own while the shell is run from the test thread, so a test sends an event, calls
 * settle() to let both sides work, and then reads the records. Those records pile up over a test,
 * so the table-driven cases take a count first and look only at what came after it. The tests
 * about documents also spawn a global state actor and open show files written to the temp
 * directory.
 */
#include <chrono>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "app/menus/events/menu_router.hpp"
#include "app/shell/headless_shell.hpp"
#include "app/state/event_emitters.hpp"
#include "app/state/global_state_actor.hpp"
#include "app/files/wfx_file/wfx_file.hpp"

namespace wrenfold::menus {
namespace {

using namespace std::chrono_literals;

// The router on a headless shell and a runtime, without documents.
struct Router {
  // shell and io stand before app, which is given both, and io before the guard built from it.
  // Members are destroyed in reverse order, so shell and io still exist when this reference to app
  // is released.
  shell::HeadlessShell shell;
  boost::asio::io_context io;
  // Keeps io.run() from returning while no handler is queued. Without it the runtime thread could
  // end before the first menu event, and work posted later would not run.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
  std::thread runtime;
  std::shared_ptr<app::App> app;
  // A user-initiated check adds 1 and any other adds 100, so one number tells the kinds apart: 2
  // is two user checks, 101 is one of each.
  int update_checks = 0;

  Router() {
    app::AppConfig config;
    config.settings_file = testing::TempDir() + "/wf_menu_router_settings.json";
    app = std::make_shared<app::App>(shell, io.get_executor(), config);
    app->check_updates = [this](bool user_initiated) { update_checks += user_initiated ? 1 : 100; };
    install_menu_routing(app);
    for (const char* label : {"Welcome", "Documentation"}) {
      shell::WindowOptions options;
      options.label = label;
      EXPECT_TRUE(shell.create_window(options));
    }
    // Started last, so the routing and both windows are in place before a handler can run on this
    // thread.
    runtime = std::thread([this] { io.run(); });
  }
  ~Router() {
    // stop() makes run() return even with handlers still queued, where dropping the guard alone
    // would wait for them to finish. The join has to come before the members go: destroying a
    // std::thread that is still joinable terminates the program.
    work.reset();
    io.stop();
    runtime.join();
  }
  // Work may pass back and forth between the runtime thread and the shell, so one pass is not
  // enough: five rounds each give the runtime 20 ms and then run the shell here. That is a fixed
  // wait of at least 100 ms, not a wait for a condition, so "nothing happened" in a test means
  // nothing within that time.
  void settle() {
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(20ms);
      shell.run_until_idle();
    }
  }
  // Holds the message dialogs since the shell was made, in the order shown; other kinds of dialog
  // are passed over. Reading does not clear them, so a caller that wants the new ones remembers
  // the earlier size.
  std::vector<std::string> dialog_texts() {
    std::vector<std::string> out;
    for (const auto& dialog : shell.dialogs())
      if (const auto* m = std::get_if<shell::MessageDialog>(&dialog)) out.push_back(m->message);
    return out;
  }
  // Matches the target label exactly, so an event sent to another window, or to none in
  // particular, is left out. Like the dialogs, the list grows over the whole test.
  std::vector<std::string> events_to(const std::string& label) {
    std::vector<std::string> out;
    for (const auto& event : shell.emitted())
      if (event.target == label) out.push_back(event.event);
    return out;
  }
};

TEST(MenuRouting, ShowPathsAreComparedByComponent) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // The rows fix these rules: a doubled slash counts as one; in a drive path "\" and "/" are the
  // same, and the drive letter ignores case while the components after it do not; a leading slash
  // makes a different path. "/c:/" begins with a slash, so its "c:" is an ordinary component and
  // its case counts.
  const Case cases[] = {
      {"/shows/hamlet.wfx", "/shows/hamlet.wfx", true},
      {"/shows//hamlet.wfx", "/shows/hamlet.wfx", true},
      {"C:\\Shows\\Hamlet.wfx", "C:/Shows/Hamlet.wfx", true},
      {"C:\\Shows\\Hamlet.wfx", "c:\\Shows\\Hamlet.wfx", true},
      {"C:\\Shows\\Hamlet.wfx", "C:\\shows\\Hamlet.wfx", false},
      {"/shows/Hamlet.wfx", "/shows/hamlet.wfx", false},
      {"/shows/hamlet.wfx", "shows/hamlet.wfx", false},
      {"/c:/hamlet.wfx", "/C:/hamlet.wfx", false},
  };
  for (const Case& c : cases) {
    // Names the pair in a failure, which would otherwise show only two booleans.
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(same_show_path(c.a, c.b), c.same);
  }
}

TEST(MenuRouting, UnknownIdsAndUnparsableRequestingWindowsAreReported) {
  Router r;
  // Neither text is a usable request, but they fail at different points: "garbage" is no
  // identifier at all, while the second is a known global item whose window label cannot be read.
  // Each gets its own message.
  handle_app_menu_event(r.app, "garbage");
  handle_app_menu_event(r.app, "Global:Close:Nowhere-7");
  r.settle();
  auto texts = r.dialog_texts();
  // An ASSERT, because the lines below index both entries. The checks then search for the text
  // within the message, so wording around it does not matter.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("Unknown menu event ID: garbage"), std::string::npos) << texts[0];
  EXPECT_NE(texts[1].find("Error handling menu event: unable to parse window label Nowhere-7. Please report this issue."),
            std::string::npos)
      << texts[1];
  EXPECT_TRUE(r.shell.has_window("Welcome")) << "the window-label error closes nothing";
}

TEST(MenuRouting, GlobalItemsFromShortcutsAndClicks) {
  Router r;
  // The caller's label decides where New goes: the event reaches "Welcome". Update is sent once as
  // a shortcut and once as a click, to show that both ways in end at the same check.
  handle_default_menu_bar_shortcut(r.app, "Global:New", "Welcome");
  handle_default_menu_bar_shortcut(r.app, "Global:Update", "Documentation");
  handle_app_menu_event(r.app, "Global:Update");
  r.settle();
  EXPECT_EQ(r.events_to("Welcome"), std::vector<std::string>{"OpenPdfImport"});
  EXPECT_EQ(r.update_checks, 2) << "both checks are user-initiated";
  // Close closes the focused window, whichever window the shortcut named.
  ASSERT_TRUE(r.shell.focus("Documentation"));
  handle_default_menu_bar_shortcut(r.app, "Global:Close", "Welcome");
  r.settle();
  EXPECT_FALSE(r.shell.has_window("Documentation"));
  EXPECT_TRUE(r.shell.has_window("Welcome"));
}

// A forwarded shortcut gets the caller's label appended: through the default menu bar it is then
// any menu event, "Unknown menu event ID: …" when it does not parse; through the PDF view only
// document and category items count, and a text that does not parse is dropped.
TEST(MenuRouting, ForwardedShortcutsAreMenuEventsOfTheCallingWindow) {
  Router r;
  struct Case {
    bool default_path;
    const char* id;
    const char* caller;
    const char* dialog;  // the one dialog shown, or none
  };
  const Case cases[] = {
      {true, "garbage", "Welcome", "Unknown menu event ID: garbage:Welcome"},
      {true, "Document:Nope", "Document:1-Pdf", "Unknown menu event ID: Document:Nope:Document:1-Pdf"},
      {true, "RecentFile:V2VsY29tZQ", "Document:1-Pdf", "Unknown menu event ID: RecentFile:V2VsY29tZQ:Document:1-Pdf"},
      {true, "Documentation:Find", "Documentation", nullptr},
      {false, "garbage", "Document:1-Pdf", nullptr},
      {false, "Global:Update", "Document:1-Pdf", nullptr},
      {false, "Documentation:Find", "Documentation", nullptr},
  };
  // Settling inside the loop ties a dialog to its own row; sent together, the rows could not be
  // told apart by count.
  for (const auto& c : cases) {
    const auto before = r.dialog_texts().size();
    if (c.default_path) handle_default_menu_bar_shortcut(r.app, c.id, c.caller);
    else handle_document_menu_shortcut(r.app, c.id, c.caller);
    r.settle();
    const auto texts = r.dialog_texts();
    // Only the dialogs added by this row: with 2 shown before and 3 now, the slice holds the
    // third.
    std::vector<std::string> fresh(texts.begin() + std::ptrdiff_t(before), texts.end());
    if (!c.dialog) {
      // fresh.front() is evaluated only when the check fails, and then fresh has an element, so
      // the message is valid for an empty list too.
      EXPECT_TRUE(fresh.empty()) << c.id << " showed " << fresh.front();
      continue;
    }
    ASSERT_EQ(fresh.size(), 1u) << c.id;
    EXPECT_NE(fresh[0].find(c.dialog), std::string::npos) << fresh[0];
  }
  // The same Find text went in by both paths. Exactly one OpenFind shows that the default path
  // delivered it and the PDF view's path dropped it without a dialog.
  EXPECT_EQ(r.events_to("Documentation"), std::vector<std::string>{"OpenFind"}) << "the default path's Find alone";
  EXPECT_EQ(r.update_checks, 0) << "the PDF view forwards no global item";
}

// Save and Save As are held back only by a save known to run: a window without a document, or
// whose document cannot be found, hears the request.
TEST(MenuRouting, SaveRequestsGoOutUnlessASaveRuns) {
  Router r;
  // A window that exists but has no document, a document label with no document behind it, and a
  // label that is no window. No global state actor is set in this test, so no document can be
  // found for any of them.
  for (const char* label : {"Welcome", "Document:9-Pdf", "Nowhere"}) {
    const std::string window = label;
    // App and label are captured by value, so the spawned work does not depend on this iteration's
    // variables. The settle between the two requests fixes their order, which the comparison below
    // relies on.
    r.app->spawn([app = r.app, window] { return app::emit_save_show_file(app, window); });
    r.settle();
    r.app->spawn([app = r.app, window] { return app::emit_save_as_show_file(app, window); });
    r.settle();
    EXPECT_EQ(r.events_to(window), (std::vector<std::string>{"SaveShowFile", "SaveAsShowFile"})) << window;
  }
}

// A show file whose every user is in `mode`; its second category hidden from them.
std::string show_in_mode(ShowViewMode mode, const std::string& name) {
  auto read = read_wfx_file(std::string(WF_SOURCE_DIR) + "/app/files/wfx_file/tests/data/v0_13_0_full.wfx");
  EXPECT_TRUE(read);
  DecodedWfxFile file = std::move(read).value();
  EXPECT_GE(file.show_file.cueCategories.size(), 2u);
  // The menus are under test, not the OSC server: one that listens on loopback only, and is not
  // started, asks nothing when the show opens.
  file.backend_data = default_backend_data();
  // Each user gets the same settings, so the mode and the hidden category hold whichever of them
  // the program takes as the current one.
  for (auto& [_, user] : file.show_file.userSettingsByUsername) {
    user.viewSettings.showViewMode = mode;
    // Index 1 is the category the menus number 2, the one the "AddCue:2" row expects to be
    // refused.
    user.viewSettings.cueCategoryVisibility[file.show_file.cueCategories[1].id] = CueCategoryVisibility::hidden;
  }
  const std::string path = testing::TempDir() + "/" + name + ".wfx";
  EXPECT_TRUE(write_wfx_file(path, std::move(file), "0.13.3"));
  return path;
}

TEST(MenuRouting, DocumentItemsFollowTheDocumentsViewMode) {
  Router r;
  app::GlobalRef global = actor::spawn<app::GlobalStateActor>(r.app->executor, r.app);
  r.app->set_global(global);
  const std::pair<ShowViewMode, const char*> modes[] = {{ShowViewMode::editMode, "edit"},
                                                        {ShowViewMode::performanceMode, "perf"},
                                                        {ShowViewMode::customizeViewMode, "custom"}};
  // Each show is waited for before the next is opened, so the document numbers follow the order of
  // modes: 1 edit, 2 performance, 3 customize view.
  for (const auto& [mode, name] : modes) {
    app::InitializeDocumentInstanceActor open{std::filesystem::path(show_in_mode(mode, std::string("router_") + name))};
    auto opened = global.ask(std::move(open), boost::asio::use_future);
    // Polls instead of blocking on the future, because opening may need the shell, which is run
    // only from this thread. It gives up after 300 rounds of at least 10 ms, about 3 s, and the
    // window check below then fails.
    for (int i = 0; i < 300 && opened.wait_for(0ms) != std::future_status::ready; ++i) {
      std::this_thread::sleep_for(10ms);
      r.shell.run_until_idle();
    }
  }
  r.settle();
  ASSERT_TRUE(r.shell.has_window("Document:3-Pdf")) << "documents 1 (edit), 2 (performance), 3 (customize view)";
  // The identifier is read back from the written edit-mode show, which is document 1. The rows
  // that expect a category all act on that document, the mobile window's included.
  auto first_category = [&] {
    auto read = read_wfx_file(testing::TempDir() + "/router_edit.wfx");
    return read->show_file.cueCategories[0].id.to_string();
  }();

  struct Row {
    const char* id;
    const char* window;
    const char* event;  // nothing: refused
    // When set, the payload must be the first category's identifier as a string; otherwise it must
    // be null. The menu number counts from 1, so "AddCue:1" stands for cueCategories[0].
    bool with_category = false;
  };
  const Row rows[] = {
      {"Document:Undo:Document:1-Pdf", "Document:1-Pdf", "Undo"},
      {"Document:Undo:Document:2-Pdf", "Document:2-Pdf", nullptr},
      {"Document:ToggleEditPerformanceMode:Document:2-Pdf", "Document:2-Pdf", "ToggleEditPerformanceMode"},
      {"Document:ToggleEditPerformanceMode:Document:3-Pdf", "Document:3-Pdf", nullptr},
      {"Document:Find:Document:2-Pdf", "Document:2-Pdf", "OpenFind"},
      {"Document:ZoomIn:Document:3-Pdf", "Document:3-Pdf", "ZoomIn"},
      {"Document:ExportPDF:Document:1-Pdf", "Document:1-Pdf", "ExportPdf"},
      {"Document:Merge:Document:3-Pdf", "Document:3-Pdf", nullptr},
      {"Document:Save:Document:1-Pdf", "Document:1-Pdf", "SaveShowFile"},
      {"Document:AboutShowFile:Document:2-Pdf", "Document:2-Pdf", "OpenAboutShowFile"},
      {"AddCue:1:Document:1-Pdf", "Document:1-Pdf", "AddCue", true},
      {"AddCue:2:Document:1-Pdf", "Document:1-Pdf", nullptr},   // hidden category
      {"AddCue:99:Document:1-Pdf", "Document:1-Pdf", nullptr},  // beyond the list
      {"AddCue:1:Document:2-Pdf", "Document:2-Pdf", nullptr},   // performance mode
      {"RenumberCuesInCategory:1:Document:1-Pdf", "Document:1-Pdf", "OpenRenumberCuesInCategory", true},
      {"RenumberCuesInCategory:1:Document:3-Pdf", "Document:3-Pdf", nullptr},
      {"Document:Undo:MobileMain", "MobileMain", "Undo"},       // the mobile window stands for document 1
      {"AddCue:1:MobileMain", "MobileMain", "AddCue", true},
      {"Document:Undo:Document:7-Pdf", "Document:7-Pdf", nullptr},
      {"Document:Undo:Welcome", "Welcome", nullptr},
      // Forwarded by the PDF view: its own window, whichever the identifier named.
      {"pdf:Document:Undo:Document:2-Pdf", "Document:1-Pdf", "Undo"},
      {"pdf:Document:Undo", "Document:2-Pdf", nullptr},
      {"pdf:AddCue:1", "Document:1-Pdf", "AddCue", true},
      {"default:Document:Redo", "Document:1-Pdf", "Redo"},
  };
  for (const auto& row : rows) {
    // Counts events to every window, so a refused row must have sent nothing anywhere, not just
    // nothing to its own window.
    auto before = r.shell.emitted().size();
    const std::string id = row.id;
    // "pdf:" and "default:" are marks of this table, not parts of an identifier. They choose the
    // handler and are cut off first: "pdf:AddCue:1" reaches the PDF view's handler as "AddCue:1",
    // with the row's window as the caller.
    if (id.starts_with("pdf:")) handle_document_menu_shortcut(r.app, id.substr(4), row.window);
    else if (id.starts_with("default:")) handle_default_menu_bar_shortcut(r.app, id.substr(8), row.window);
    else handle_app_menu_event(r.app, row.id);
    r.settle();
    auto after = r.shell.emitted();
    std::vector<shell::RecordedEvent> fresh(after.begin() + std::ptrdiff_t(before), after.end());
    if (!row.event) {
      EXPECT_TRUE(fresh.empty()) << row.id << " gave " << fresh.front().event;
      continue;
    }
    ASSERT_EQ(fresh.size(), 1u) << row.id;
    EXPECT_EQ(fresh[0].event, row.event) << row.id;
    EXPECT_EQ(fresh[0].target, std::optional<std::string>(row.window)) << row.id;
    if (row.with_category) EXPECT_EQ(fresh[0].payload, boost::json::value(first_category)) << row.id;
    else EXPECT_TRUE(fresh[0].payload.is_null()) << row.id;
  }
  // Refused items are silent: unlike an identifier that does not parse, a disabled item or an
  // absent document shows no dialog.
  for (const auto& text : r.dialog_texts()) ADD_FAILURE() << "unexpected dialog: " << text;

  // The windows the document menu opens: only for a document that exists, and only in a view
  // mode that enables the item.
  struct Opening {
    const char* id;
    const char* window;
    bool opens;
  };
  const Opening openings[] = {
      {"Document:OpenWidgetsWindow:Document:7-Pdf", "Document:7-Widgets", false},
      {"Document:ConnectColab:Document:7-Pdf", "Collaboration:7", false},
      {"Document:OpenWidgetsWindow:Document:2-Pdf", "Document:2-Widgets", true},  // every mode
      {"Document:ConnectColab:Document:2-Pdf", "Collaboration:2", false},         // edit mode only
      {"Document:ConnectColab:Document:1-Pdf", "Collaboration:1", true},
      {"Document:OpenWidgetsWindow:MobileMain", "Document:1-Widgets", true},
  };
  for (const auto& o : openings) {
    handle_app_menu_event(r.app, o.id);
    r.settle();
    EXPECT_EQ(r.shell.has_window(o.window), o.opens) << o.id;
  }
  for (const auto& text : r.dialog_texts()) ADD_FAILURE() << "unexpected dialog: " << text;

  // Events chosen in quick succession reach the page in that order, though a Save asks its
  // document more than an Undo does: a save overtaken by the Undo after it wrote the undone show.
  const auto before = r.events_to("Document:1-Pdf").size();
  for (const char* id : {"Document:Save:Document:1-Pdf", "Document:Undo:Document:1-Pdf", "Document:ZoomIn:Document:1-Pdf",
                         "Document:SaveAs:Document:1-Pdf", "Document:Redo:Document:1-Pdf"})
    handle_app_menu_event(r.app, id);
  r.settle();
  const auto sent = r.events_to("Document:1-Pdf");
  EXPECT_EQ(std::vector<std::string>(sent.begin() + std::ptrdiff_t(before), sent.end()),
            (std::vector<std::string>{"SaveShowFile", "Undo", "ZoomIn", "SaveAsShowFile", "Redo"}));

  // The document's menu state: an equal recent-file list changes nothing, another order refills
  // Open Recent once; SetWindowMenu replaces the bar without touching the stored list.
  auto ask = [&](auto message) {
    auto asked = [&] {
      auto doc = global.ask(app::GetDocumentInstanceActor{1}, boost::asio::use_future).get();
      return doc.value().value().ask(std::move(message), boost::asio::use_future);
    }();
    asked.wait();
    return asked.get();
  };
  std::vector<RecentFileEntry> two{{"/shows/a.wfx", RecentFileStatus::exists}, {"/shows/b.wfx", RecentFileStatus::missing}};
  const std::string script = "Document:1-Pdf";
  EXPECT_TRUE(ask(app::SetRecentFiles{two}));
  // The baseline for the next two checks: the same list must leave the count as it is, and the
  // reordered one must add exactly 4, two removals and two insertions.
  int after_first = r.shell.window(script)->menu_mutations;
  EXPECT_GT(after_first, 0);
  EXPECT_TRUE(ask(app::SetRecentFiles{two}));
  EXPECT_EQ(r.shell.window(script)->menu_mutations, after_first) << "an equal list refreshes nothing";
  std::vector<RecentFileEntry> reordered{two[1], two[0]};
  EXPECT_TRUE(ask(app::SetRecentFiles{reordered}));
  EXPECT_EQ(r.shell.window(script)->menu_mutations, after_first + 4) << "two items out, two in";
  auto bar = r.shell.window(script)->menu;
  // The indexes follow the layout of the script window's bar: bar[0] is File, and its items are
  // New, Open and then Open Recent at 2. Moving Open Recent in that menu means changing them here
  // and below.
  const auto& file = std::get<shell::Submenu>(bar[0].value);
  const auto& recent = std::get<shell::Submenu>(file.items[2].value);
  ASSERT_EQ(recent.items.size(), 2u);
  EXPECT_EQ(std::get<shell::PlainItem>(recent.items[0].value).text, "b.wfx");
  EXPECT_FALSE(std::get<shell::PlainItem>(recent.items[0].value).enabled) << "its file is missing";

  auto set = ask(app::SetWindowMenu{script, {}, DocumentWindowType::Pdf});
  ASSERT_TRUE(set.value());
  // window() returns a copy: keep it named, or references into its menu dangle.
  const auto emptied = r.shell.window(script)->menu;
  const auto& placeholder = std::get<shell::Submenu>(std::get<shell::Submenu>(emptied[0].value).items[2].value);
  EXPECT_EQ(std::get<shell::PlainItem>(placeholder.items[0].value).text, "No Recent Files");
  // This window was opened by the last row of the openings above, through the mobile window, so
  // the call acts on a real window that is not the script window.
  EXPECT_TRUE(ask(app::SetWindowMenu{"Document:1-Widgets", {}, DocumentWindowType::Widgets}).value());
  EXPECT_TRUE(ask(app::SetWindowMenu{"Document:1-Pdf-gone", {}, DocumentWindowType::Pdf}).value())
      << "a window that is not open is skipped";
}

// A show without users has no visibility map: every category counts as not visible, so its Add
// Cue items are disabled, as the shortcut they stand for does nothing.
TEST(MenuRouting, AShowWithoutUsersOffersNoAddCueItThenRefuses) {
  Router r;
  app::GlobalRef global = actor::spawn<app::GlobalStateActor>(r.app->executor, r.app);
  r.app->set_global(global);
  auto read = read_wfx_file(std::string(WF_SOURCE_DIR) + "/app/files/wfx_file/tests/data/v0_13_0_full.wfx");
  ASSERT_TRUE(read);
  DecodedWfxFile file = std::move(read).value();
  file.backend_data = default_backend_data();
  // With no users left there is no visibility map to consult; the default username goes too, as
  // there is no user it could name.
  file.show_file.userSettingsByUsername.clear();
  file.show_file.defaultUsername.reset();
  ASSERT_FALSE(file.show_file.cueCategories.empty());
  const std::string path = testing::TempDir() + "/router_no_users.wfx";
  ASSERT_TRUE(write_wfx_file(path, std::move(file), "0.13.3"));
  auto opened = global.ask(app::InitializeDocumentInstanceActor{std::filesystem::path(path)}, boost::asio::use_future);
  for (int i = 0; i < 300 && opened.wait_for(0ms) != std::future_status::ready; ++i) {
    std::this_thread::sleep_for(10ms);
    r.shell.run_until_idle();
  }
  r.settle();
  const auto window = r.shell.window("Document:1-Pdf");
  ASSERT_TRUE(window);
  const shell::Submenu* add_cue = nullptr;
  // Finds the submenu by its text, since Add Cue is built with an empty identifier. The pointer
  // refers into `window`, the named copy above, and is valid as long as that is.
  for (const auto& top : window->menu)
    if (const auto* menu = std::get_if<shell::Submenu>(&top.value))
      for (const auto& item : menu->items)
        if (const auto* sub = std::get_if<shell::Submenu>(&item.value); sub && sub->text == kAddCueText) add_cue = sub;
  ASSERT_TRUE(add_cue);
  // Without this an empty submenu would pass the loop below with nothing checked.
  ASSERT_FALSE(add_cue->items.empty());
  // Both checks are needed: an item can also be disabled by the view mode, but the " (not
  // visible)" suffix comes from visibility alone.
  for (const auto& item : add_cue->items) {
    const auto& plain = std::get<shell::PlainItem>(item.value);
    EXPECT_FALSE(plain.enabled) << plain.text;
    EXPECT_NE(plain.text.find(" (not visible)"), std::string::npos) << plain.text;
  }
  // Opening the show may itself have sent events to the window, so the count is compared with its
  // earlier value and not with zero.
  const auto before = r.events_to("Document:1-Pdf").size();
  handle_app_menu_event(r.app, "AddCue:1:Document:1-Pdf");
  r.settle();
  EXPECT_EQ(r.events_to("Document:1-Pdf").size(), before) << "the shortcut adds no cue either";
}

}  // namespace
}  // namespace wrenfold::menus
