// The window shell without a display, for tests: windows, menus and pages are records; dialogs
// are answered from a script; what the core emits and shows is kept for inspection. A test plays
// the page's part through page_invoke, which goes through the same bridge protocol as a real
// page, and reads what reached a page with page_events.
#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <set>
#include <variant>

#include "app/shell/shell.hpp"

namespace wrenfold::shell {

struct RecordedEvent {
  std::optional<std::string> target;  // none: sent to every window
  std::string event;
  boost::json::value payload;
};

struct OpenDialogShown {
  FileDialog dialog;
};
struct SaveDialogShown {
  FileDialog dialog;
};
using RecordedDialog = std::variant<MessageDialog, OpenDialogShown, SaveDialogShown>;

// A scripted answer, taken in order by the next dialog of its kind. A message dialog takes a
// bool (OK or Cancel) or a MessageAnswer (also Closed). With none left, a message dialog answers
// Cancel and a file dialog answers cancelled.
using DialogAnswer = std::variant<bool, std::optional<std::vector<std::string>>,
                                  std::optional<std::string>, MessageAnswer>;

struct HeadlessWindow {
  WindowOptions options;
  std::string title;
  bool maximized = false;
  bool minimized = false;
  bool focused = false;
  int attention_requests = 0;
  int drags = 0;
  Menu menu;
  int menu_mutations = 0;  // every change of the menu since the window was made
  std::vector<std::string> initialization_scripts;  // what would run before the page's own
  std::vector<boost::json::value> page_inbox;  // every bridge message delivered to the page
};

class HeadlessShell final : public Shell {
 public:
  HeadlessShell() = default;

  ShellResult<void> create_window(const WindowOptions& options) override;
  bool has_window(const std::string& label) override;
  std::vector<std::string> window_labels() override;
  ShellResult<void> close_window(const std::string& label) override;
  ShellResult<void> destroy_window(const std::string& label) override;
  ShellResult<void> set_title(const std::string& label, const std::string& title) override;
  ShellResult<std::string> title(const std::string& label) override;
  ShellResult<void> focus(const std::string& label) override;
  ShellResult<bool> is_focused(const std::string& label) override;
  ShellResult<void> set_maximized(const std::string& label, bool maximized) override;
  ShellResult<bool> is_maximized(const std::string& label) override;
  ShellResult<void> minimize(const std::string& label) override;
  ShellResult<bool> is_decorated(const std::string& label) override;
  ShellResult<WindowGeometry> geometry(const std::string& label) override;
  ShellResult<void> request_user_attention(const std::string& label) override;
  ShellResult<void> start_dragging(const std::string& label) override;
  // One 1920 x 1080 monitor unless a test sets others.
  std::vector<MonitorArea> monitors() override;
  ShellResult<WindowState> window_state(const std::string& label) override;
  // Recorded as {"kind":"window","op":"theme","label":...,"theme":"system"|"light"|"dark"} per
  // window; the windows read dark only under AppTheme::Dark (the headless desktop is light).
  void set_app_theme(AppTheme theme) override;
  void set_monitors(std::vector<MonitorArea> monitors);
  // Windows with these labels are refused, as by a desktop that cannot make a window.
  void refuse_windows(std::set<std::string> labels);
  // Geometry requests succeed n - 1 more times, then fail as for a window that is gone; nothing:
  // they never fail.
  void refuse_geometry_after(std::optional<int> n);

  ShellResult<void> set_window_menu(const std::string& label, const Menu& menu) override;
  ShellResult<Menu> window_menu(const std::string& label) override;
  ShellResult<void> set_menu_item_text(const std::string& label, const MenuPath& path,
                                       const std::string& text) override;
  ShellResult<void> set_menu_item_enabled(const std::string& label, const MenuPath& path,
                                          bool enabled) override;
  ShellResult<void> remove_menu_item(const std::string& label, const MenuPath& path) override;
  ShellResult<void> append_menu_item(const std::string& label, const MenuPath& submenu,
                                     const MenuItem& item) override;

  void show_choice(const MessageDialog& dialog, std::function<void(MessageAnswer)> done) override;
  void show_open_dialog(const FileDialog& dialog,
                        std::function<void(std::optional<std::vector<std::string>>)> done) override;
  void show_save_dialog(const FileDialog& dialog,
                        std::function<void(std::optional<std::string>)> done) override;

  int run() override;
  void post(std::function<void()> task) override;

  // Runs every queued task, including those they queue, then returns.
  void run_until_idle();

  // Playing the page and the user.
  std::future<CommandResult> page_invoke(const std::string& label, const std::string& command,
                                         boost::json::object args = {});
  // Posts raw text to the bridge as the page of `label` would, well-formed or not. A call of
  // an arrival command runs on the calling thread before this returns.
  void page_post(const std::string& label, std::string text);
  std::vector<RecordedEvent> page_events(const std::string& label);
  // Chooses the enabled plain item `id` in the window's menu; false when there is none.
  bool activate_menu_item(const std::string& label, const std::string& id);
  void script_dialog_answer(DialogAnswer answer);

  // Told of every window, menu and dialog operation and every emitted event, as one JSON record
  // each ({"kind":"window","op":"create","label":...}); called outside the shell's lock.
  using Observer = std::function<void(const boost::json::value&)>;
  void set_observer(Observer observer);
  // Told of every message delivered to an open window's page (events, and the answers to what
  // was posted with page_post), outside the shell's lock: a real page stands behind it.
  using PageObserver = std::function<void(const std::string& label, const boost::json::value& message)>;
  void set_page_observer(PageObserver observer);
  // For events whose payload is JSON text already: told of the event as emitted and as delivered
  // to an open window's page, with the payload's text, so that a writer can pass it on as it is.
  // While records are kept, or without them, such an event is read back into a tree and takes the
  // paths above.
  using EventTextObserver =
      std::function<void(const std::string& label, const std::string& event, const std::string& payload_json)>;
  void set_event_text_observers(EventTextObserver emitted, EventTextObserver delivered);
  // Off, emitted events and the messages delivered to pages are not kept in memory (emitted(),
  // page_events()): an observer that writes every record out is then the whole record, and a long
  // run does not grow by every event it sent. On by default.
  void keep_records(bool keep);
  // Asked for a dialog's answer when no scripted answer of its kind waits; nothing: the default.
  using AnswerSource = std::function<std::optional<DialogAnswer>(const RecordedDialog&)>;
  void set_answer_source(AnswerSource source);
  // While on, a dialog that finds no answer stays open, as a user who has not decided yet, until
  // answer_held_dialogs() finds one for it; off, it takes the default answer at once.
  void hold_unanswered_dialogs(bool hold);
  // Offers the waiting answers to the held dialogs, oldest first; stops at the first left without.
  void answer_held_dialogs();

  // What happened.
  std::vector<RecordedEvent> emitted();
  std::vector<RecordedDialog> dialogs();
  std::optional<HeadlessWindow> window(const std::string& label);

 private:
  void deliver_to_page(const std::string& label, const boost::json::value& message) override;
  void quit(int code) override;
  void on_emit(const std::optional<std::string>& target, const std::string& event,
               const boost::json::value& payload) override;
  void on_emit_json_text(const std::string& target, const std::string& event,
                         const std::shared_ptr<const std::string>& payload_json) override;
  void deliver_event_text_to_page(const std::string& label, const std::string& event,
                                  const std::shared_ptr<const std::string>& payload_json) override;

  // Runs `f` on the window under the lock, or answers that there is no such window.
  template <class T, class F>
  ShellResult<T> with_window(const std::string& label, F&& f);
  template <class T>
  std::optional<T> take_answer();
  // `change` describes the edit in the observer's record.
  ShellResult<void> edit_menu(const std::string& label, boost::json::object change,
                              const std::function<ShellResult<void>(Menu&)>& edit);
  void after_window_closed();
  // The text observer `which`, unless records are kept.
  std::optional<EventTextObserver> unkept_text_observer(EventTextObserver HeadlessShell::*which);
  void observe(const boost::json::value& record);
  template <class T>
  std::optional<T> find_answer(const RecordedDialog& dialog);
  template <class T>
  void answer(const RecordedDialog& dialog, T fallback, std::function<void(T)> done);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::optional<int> exit_code_;
  std::map<std::string, HeadlessWindow> windows_;
  std::set<std::string> refused_windows_;
  AppTheme app_theme_ = AppTheme::System;
  std::optional<int> geometry_requests_left_;
  std::vector<RecordedEvent> emitted_;
  std::vector<RecordedDialog> dialogs_;
  std::deque<DialogAnswer> answers_;
  std::map<std::int64_t, std::promise<CommandResult>> page_calls_;
  // Negative, so that they never meet the ids a real page numbers its own calls with (1, 2, ...).
  std::int64_t next_call_id_ = -1;
  Observer observer_;
  PageObserver page_observer_;
  EventTextObserver emitted_text_observer_;
  EventTextObserver delivered_text_observer_;
  AnswerSource answer_source_;
  bool hold_dialogs_ = false;
  bool keep_records_ = true;
  std::deque<std::function<bool()>> held_dialogs_;
  std::mutex held_mutex_;
  std::vector<MonitorArea> monitors_{MonitorArea{{0, 0}, {1920, 1080}}};
};

}  // namespace wrenfold::shell
