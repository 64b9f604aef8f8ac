/*
 * Plays a windowing system in memory: windows, menus and dialogs are plain data, and changes go to
 * an observer as JSON records. Posted tasks run one at a time on the thread that calls run() or
 * run_until_idle(); dialog answers, menu clicks and ordinary page calls pass through that queue.
 * The answer to a page_invoke call comes back in deliver_to_page, which completes the caller's
 * future. mutex_ guards the shared state and is released before observers, the answer source or
 * tasks are called, so these can query the shell.
 */
#include "app/shell/headless_shell.hpp"

#include <algorithm>

#include <boost/json/serialize.hpp>
#include <utility>

namespace wrenfold::shell {

namespace json = boost::json;

namespace {

std::string no_window(const std::string& label) { return "No window with label " + label; }

// Whole logical pixels as integers, so records read as the sizes were given.
json::value pixels(double v) {
  // 800.0 is recorded as the integer 800, while 800.5 changes in the round trip through the
  // integer and stays a double.
  return v == static_cast<double>(static_cast<std::int64_t>(v)) ? json::value(static_cast<std::int64_t>(v)) : json::value(v);
}

json::value size_record(const std::optional<Size>& size) {
  if (!size) return nullptr;
  return json::object{{"width", pixels(size->width)}, {"height", pixels(size->height)}};
}

json::value window_record(std::string_view op, const std::string& label) {
  return json::object{{"kind", "window"}, {"op", op}, {"label", label}};
}

json::value menu_record(std::string_view op, const std::string& label) {
  return json::object{{"kind", "menu"}, {"op", op}, {"label", label}};
}

// Absent labels and an absent default path are written as null, but parent is added only when set,
// so a reader has to check for that key.
json::value dialog_record(const RecordedDialog& dialog) {
  if (const auto* message = std::get_if<MessageDialog>(&dialog)) {
    auto optional = [](const std::optional<std::string>& t) { return t ? json::value(*t) : json::value(nullptr); };
    return json::object{{"kind", "dialog"},
                        {"dialog", "message"},
                        {"title", message->title},
                        {"message", message->message},
                        {"messageKind", message->kind == MessageKind::Error     ? "error"
                                        : message->kind == MessageKind::Warning ? "warning"
                                                                                : "info"},
                        {"buttons", message->buttons == MessageButtons::Ok ? "ok" : "okCancel"},
                        {"okLabel", optional(message->ok_label)},
                        {"cancelLabel", optional(message->cancel_label)}};
  }
  const FileDialog& file = std::holds_alternative<OpenDialogShown>(dialog) ? std::get<OpenDialogShown>(dialog).dialog
                                                                           : std::get<SaveDialogShown>(dialog).dialog;
  json::array filters;
  for (const auto& filter : file.filters) {
    json::array extensions;
    for (const auto& e : filter.extensions) extensions.emplace_back(e);
    filters.push_back(json::object{{"name", filter.name}, {"extensions", extensions}});
  }
  json::object record{{"kind", "dialog"},
                      {"dialog", std::holds_alternative<OpenDialogShown>(dialog) ? "open" : "save"},
                      {"title", file.title},
                      {"filters", filters},
                      {"defaultPath", file.default_path ? json::value(*file.default_path) : json::value(nullptr)}};
  if (file.parent) record["parent"] = *file.parent;
  return record;
}

}  // namespace

void HeadlessShell::set_observer(Observer observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

// Governs emitted_ and the page inboxes; dialogs are kept either way. Switching it off leaves what
// was already collected, and lets the event text observers take over.
void HeadlessShell::keep_records(bool keep) {
  std::lock_guard lock(mutex_);
  keep_records_ = keep;
}

void HeadlessShell::set_answer_source(AnswerSource source) {
  std::lock_guard lock(mutex_);
  answer_source_ = std::move(source);
}

// Calls a copy with mutex_ released, so the observer can query the shell. A thread that already
// holds its copy may still call the old observer just after set_observer replaced it.
void HeadlessShell::observe(const json::value& record) {
  Observer observer;
  {
    std::lock_guard lock(mutex_);
    observer = observer_;
  }
  if (observer) observer(record);
}

namespace {

// The answer as a dialog of kind T takes it; none when it is of another kind.
template <class T>
std::optional<T> answer_as(DialogAnswer& answer) {
  // A bool may stand for a message answer, true for Ok and false for Cancel; Closed has to be
  // given as a MessageAnswer.
  if constexpr (std::is_same_v<T, MessageAnswer>) {
    if (const bool* ok = std::get_if<bool>(&answer)) return *ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
  }
  // For file dialogs T is itself an optional, so the result has two layers: an empty outer one
  // means an answer of another kind, an empty inner one a real answer that nothing was chosen. The
  // value is moved out only on a match, which leaves other answers whole.
  if (T* value = std::get_if<T>(&answer)) return std::move(*value);
  return std::nullopt;
}

}  // namespace

// Scripted answers come before the answer source. An answer of the wrong kind from the source
// counts as none, so the dialog then gets the fallback or stays held.
template <class T>
std::optional<T> HeadlessShell::find_answer(const RecordedDialog& dialog) {
  if (auto scripted = take_answer<T>()) return scripted;
  AnswerSource source;
  {
    std::lock_guard lock(mutex_);
    source = answer_source_;
  }
  if (source) {
    if (auto answer = source(dialog)) return answer_as<T>(*answer);
  }
  return std::nullopt;
}

// Without holding, the dialog takes an answer or the fallback at once. With holding, a closure is
// queued that returns true once it has found an answer, and the fallback is not used.
template <class T>
void HeadlessShell::answer(const RecordedDialog& dialog, T fallback, std::function<void(T)> done) {
  // done is posted, not called, so it runs from the task loop and not inside the show call, even
  // when the answer was already there.
  auto finish = [this, done = std::move(done)](T answer) { post([done, answer = std::move(answer)] { done(answer); }); };
  bool held = false;
  {
    std::lock_guard lock(mutex_);
    held = hold_dialogs_;
    if (held) {
      held_dialogs_.push_back([this, dialog, finish] {
        auto answer = find_answer<T>(dialog);
        if (answer) finish(std::move(*answer));
        return answer.has_value();
      });
    }
  }
  if (held) return answer_held_dialogs();
  auto answer = find_answer<T>(dialog);
  finish(answer ? std::move(*answer) : std::move(fallback));
}

// Applies to dialogs shown from now on; switching it off does not release those already held.
void HeadlessShell::hold_unanswered_dialogs(bool hold) {
  std::lock_guard lock(mutex_);
  hold_dialogs_ = hold;
}

// Goes from the oldest held dialog on and stops at the first without an answer. With an open
// dialog held before a message dialog and no answer source, a scripted true fits only the second,
// so it stays in answers_ and both remain held.
void HeadlessShell::answer_held_dialogs() {
  // One pass at a time, so held dialogs take their answers in the order they were shown.
  std::lock_guard serial(held_mutex_);
  for (;;) {
    std::function<bool()> oldest;
    {
      std::lock_guard lock(mutex_);
      if (held_dialogs_.empty()) return;
      oldest = held_dialogs_.front();
    }
    // The closure locks mutex_ itself through find_answer and post, so it runs with mutex_
    // released. Meanwhile new dialogs are only appended and held_mutex_ keeps other passes out, so
    // the front popped below is the one just answered.
    if (!oldest()) return;
    std::lock_guard lock(mutex_);
    held_dialogs_.pop_front();
  }
}

// Runs f under mutex_, so no other thread can erase the window while f uses the reference. For an
// unknown label f is not called.
template <class T, class F>
ShellResult<T> HeadlessShell::with_window(const std::string& label, F&& f) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return base::Err(no_window(label));
  if constexpr (std::is_void_v<T>) {
    f(it->second);
    return {};
  } else {
    return f(it->second);
  }
}

// Checks and insertion share one lock, so two threads cannot both create the same label. A refusal
// returns before the other windows lose focus and leaves no record or event.
ShellResult<void> HeadlessShell::create_window(const WindowOptions& options) {
  {
    std::lock_guard lock(mutex_);
    if (windows_.contains(options.label))
      return base::Err("A window with label " + options.label + " already exists");
    if (refused_windows_.contains(options.label))
      return base::Err("The window system refused the window " + options.label);
    for (auto& [_, other] : windows_) other.focused = false;
    HeadlessWindow window;
    window.options = options;
    window.title = options.title;
    window.focused = true;
    // A window without a menu stores an empty one; only the record below tells the two apart, with
    // null.
    window.menu = options.menu.value_or(Menu{});
    window.initialization_scripts = initialization_scripts();
    windows_.emplace(options.label, std::move(window));
  }
  json::value record = window_record("create", options.label);
  record.get_object()["page"] = options.page;
  record.get_object()["title"] = options.title;
  record.get_object()["innerSize"] = size_record(options.inner_size);
  record.get_object()["minInnerSize"] = size_record(options.min_inner_size);
  record.get_object()["position"] =
      options.position ? json::value(json::object{{"x", pixels(options.position->x)}, {"y", pixels(options.position->y)}})
                       : json::value(nullptr);
  record.get_object()["decorations"] = options.decorations;
  record.get_object()["menu"] = options.menu ? menu_to_json(*options.menu) : json::value(nullptr);
  observe(record);
  notify_window_event(WindowEventKind::Focused, options.label);
  return {};
}

void HeadlessShell::refuse_windows(std::set<std::string> labels) {
  std::lock_guard lock(mutex_);
  refused_windows_ = std::move(labels);
}

bool HeadlessShell::has_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  return windows_.contains(label);
}

std::vector<std::string> HeadlessShell::window_labels() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, _] : windows_) labels.push_back(label);
  return labels;
}

// Success does not mean the window is gone: when keep_open_after_close_request returns true, it
// stays open. destroy_window does not ask.
ShellResult<void> HeadlessShell::close_window(const std::string& label) {
  if (!has_window(label)) return base::Err(no_window(label));
  if (keep_open_after_close_request(label)) return {};
  return destroy_window(label);
}

// The window is erased before anyone is told, so the observer and the Destroyed handler find the
// label free and can open a new window under it.
ShellResult<void> HeadlessShell::destroy_window(const std::string& label) {
  {
    std::lock_guard lock(mutex_);
    if (!windows_.erase(label)) return base::Err(no_window(label));
  }
  observe(window_record("destroy", label));
  notify_window_event(WindowEventKind::Destroyed, label);
  after_window_closed();
  return {};
}

// Looks for remaining windows now and again in the posted task, because one may be opened in
// between. exit_allowed is asked only if there are still none, and a refusal leaves the loop
// running without windows.
void HeadlessShell::after_window_closed() {
  if (!window_labels().empty()) return;
  post([this] {
    if (window_labels().empty() && exit_allowed(std::nullopt)) quit(0);
  });
}

ShellResult<void> HeadlessShell::set_title(const std::string& label, const std::string& title) {
  auto set = with_window<void>(label, [&](HeadlessWindow& w) { w.title = title; });
  if (set) {
    json::value record = window_record("title", label);
    record.get_object()["title"] = title;
    observe(record);
  }
  return set;
}
ShellResult<std::string> HeadlessShell::title(const std::string& label) {
  return with_window<std::string>(label, [](HeadlessWindow& w) { return w.title; });
}
// One pass gives this window the focus and takes it from the others. Focusing also restores a
// minimized window, and the record and event are sent even if it already had the focus.
ShellResult<void> HeadlessShell::focus(const std::string& label) {
  {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(label)) return base::Err(no_window(label));
    for (auto& [other_label, other] : windows_) other.focused = other_label == label;
    windows_[label].minimized = false;
  }
  observe(window_record("focus", label));
  notify_window_event(WindowEventKind::Focused, label);
  return {};
}
ShellResult<bool> HeadlessShell::is_focused(const std::string& label) {
  return with_window<bool>(label, [](HeadlessWindow& w) { return w.focused; });
}
ShellResult<void> HeadlessShell::set_maximized(const std::string& label, bool maximized) {
  auto set = with_window<void>(label, [&](HeadlessWindow& w) { w.maximized = maximized; });
  if (set) observe(window_record(maximized ? "maximize" : "unmaximize", label));
  return set;
}
ShellResult<bool> HeadlessShell::is_maximized(const std::string& label) {
  return with_window<bool>(label, [](HeadlessWindow& w) { return w.maximized; });
}
ShellResult<void> HeadlessShell::minimize(const std::string& label) {
  return with_window<void>(label, [](HeadlessWindow& w) { w.minimized = true; });
}
ShellResult<bool> HeadlessShell::is_decorated(const std::string& label) {
  return with_window<bool>(label, [](HeadlessWindow& w) { return w.options.decorations; });
}
// n is the first request to refuse, counted from 1: with 3 the counter starts at 2, two requests
// pass, and the third and later ones fail. An empty n lifts the refusal.
void HeadlessShell::refuse_geometry_after(std::optional<int> n) {
  std::lock_guard lock(mutex_);
  geometry_requests_left_ = n ? std::optional(*n - 1) : std::nullopt;
}

ShellResult<WindowGeometry> HeadlessShell::geometry(const std::string& label) {
  {
    std::lock_guard lock(mutex_);
    // The counter goes down before the label is looked up, so requests for unknown labels count
    // too. A refusal reads the same as a missing window.
    if (geometry_requests_left_ && (*geometry_requests_left_)-- <= 0) return base::Err(no_window(label));
  }
  return with_window<WindowGeometry>(label, [](HeadlessWindow& w) {
    return WindowGeometry{w.options.position.value_or(Position{}),
                          w.options.inner_size.value_or(Size{800, 600}), 1.0};
  });
}
ShellResult<WindowState> HeadlessShell::window_state(const std::string& label) {
  return with_window<WindowState>(label, [this](HeadlessWindow& w) {
    WindowState state;
    state.dark_theme = app_theme_ == AppTheme::Dark;
    state.minimized = w.minimized;
    state.inner_position = w.options.position.value_or(Position{});
    state.outer_size = w.options.inner_size.value_or(Size{800, 600});  // no frame to add
    return state;
  });
}
// Labels are collected under the lock and messages sent after it, because deliver_to_page takes
// mutex_ itself. The system theme is recorded as "system" but reaches the page as "light", in line
// with window_state, where only Dark is dark.
void HeadlessShell::set_app_theme(AppTheme theme) {
  std::vector<std::string> labels;
  {
    std::lock_guard lock(mutex_);
    app_theme_ = theme;
    for (const auto& [label, _] : windows_) labels.push_back(label);
  }
  const char* name = theme == AppTheme::Dark ? "dark" : theme == AppTheme::Light ? "light" : "system";
  for (const auto& label : labels) {
    json::value record = window_record("theme", label);
    record.get_object()["theme"] = name;
    observe(record);
    deliver_to_page(label, bridge_event_message("wrenfold://window/theme-changed",
                                                json::string(theme == AppTheme::Dark ? "dark" : "light"), label));
  }
}
ShellResult<void> HeadlessShell::request_user_attention(const std::string& label) {
  return with_window<void>(label, [](HeadlessWindow& w) { ++w.attention_requests; });
}
ShellResult<void> HeadlessShell::start_dragging(const std::string& label) {
  return with_window<void>(label, [](HeadlessWindow& w) { ++w.drags; });
}

std::vector<MonitorArea> HeadlessShell::monitors() {
  std::lock_guard lock(mutex_);
  return monitors_;
}

void HeadlessShell::set_monitors(std::vector<MonitorArea> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

// Shared path of the menu changes: edit works on the stored menu under the lock, and only a
// successful edit raises menu_mutations and is recorded. The fields of change follow kind, op and
// label in the record.
ShellResult<void> HeadlessShell::edit_menu(const std::string& label, json::object change,
                                           const std::function<ShellResult<void>(Menu&)>& edit) {
  ShellResult<void> edited;
  {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return base::Err(no_window(label));
    edited = edit(it->second.menu);
    if (edited) ++it->second.menu_mutations;
  }
  if (edited) {
    json::object record = menu_record("change", label).as_object();
    for (auto& field : change) record[field.key()] = std::move(field.value());
    observe(record);
  }
  return edited;
}

namespace {

// The path {0, 2} becomes [0,2], the third item of the first submenu.
json::value path_json(const MenuPath& path) {
  json::array out;
  for (auto index : path) out.emplace_back(static_cast<std::uint64_t>(index));
  return out;
}

}  // namespace

ShellResult<void> HeadlessShell::set_window_menu(const std::string& label, const Menu& menu) {
  return edit_menu(label, {{"change", "set"}, {"menu", menu_to_json(menu)}}, [&](Menu& m) -> ShellResult<void> {
    m = menu;
    return {};
  });
}
ShellResult<Menu> HeadlessShell::window_menu(const std::string& label) {
  return with_window<Menu>(label, [](HeadlessWindow& w) { return w.menu; });
}
ShellResult<void> HeadlessShell::set_menu_item_text(const std::string& label, const MenuPath& path,
                                                    const std::string& text) {
  return edit_menu(label, {{"change", "text"}, {"path", path_json(path)}, {"text", text}},
                   [&](Menu& m) { return set_item_text(m, path, text); });
}
ShellResult<void> HeadlessShell::set_menu_item_enabled(const std::string& label,
                                                       const MenuPath& path, bool enabled) {
  return edit_menu(label, {{"change", "enabled"}, {"path", path_json(path)}, {"enabled", enabled}},
                   [&](Menu& m) { return set_item_enabled(m, path, enabled); });
}
ShellResult<void> HeadlessShell::remove_menu_item(const std::string& label, const MenuPath& path) {
  return edit_menu(label, {{"change", "remove"}, {"path", path_json(path)}},
                   [&](Menu& m) { return remove_item(m, path); });
}
ShellResult<void> HeadlessShell::append_menu_item(const std::string& label, const MenuPath& submenu,
                                                  const MenuItem& item) {
  return edit_menu(label, {{"change", "append"}, {"path", path_json(submenu)}, {"item", menu_item_to_json(item)}},
                   [&](Menu& m) { return append_item(m, submenu, item); });
}

// Takes the oldest answer that fits T and passes over the others. With true and then a path
// queued, a save dialog takes the path, and true waits for a message dialog. answer_as may have
// moved the value out, so the entry is erased.
template <class T>
std::optional<T> HeadlessShell::take_answer() {
  std::lock_guard lock(mutex_);
  for (auto it = answers_.begin(); it != answers_.end(); ++it) {
    if (auto value = answer_as<T>(*it)) {
      answers_.erase(it);
      return value;
    }
  }
  return std::nullopt;
}

// The dialog is stored and observed before an answer is sought, so the observer can still script
// the answer to this very dialog. With no answer and holding off, the result is Cancel.
void HeadlessShell::show_choice(const MessageDialog& dialog, std::function<void(MessageAnswer)> done) {
  {
    std::lock_guard lock(mutex_);
    dialogs_.push_back(dialog);
  }
  observe(dialog_record(dialog));
  answer<MessageAnswer>(dialog, MessageAnswer::Cancel, std::move(done));
}

void HeadlessShell::show_open_dialog(
    const FileDialog& dialog, std::function<void(std::optional<std::vector<std::string>>)> done) {
  {
    std::lock_guard lock(mutex_);
    dialogs_.push_back(OpenDialogShown{dialog});
  }
  observe(dialog_record(OpenDialogShown{dialog}));
  answer<std::optional<std::vector<std::string>>>(OpenDialogShown{dialog}, std::nullopt, std::move(done));
}

void HeadlessShell::show_save_dialog(const FileDialog& dialog,
                                     std::function<void(std::optional<std::string>)> done) {
  {
    std::lock_guard lock(mutex_);
    dialogs_.push_back(SaveDialogShown{dialog});
  }
  observe(dialog_record(SaveDialogShown{dialog}));
  answer<std::optional<std::string>>(SaveDialogShown{dialog}, std::nullopt, std::move(done));
}

void HeadlessShell::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_all();
}

int HeadlessShell::run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return exit_code_ || !tasks_.empty(); });
      // An exit goes before waiting tasks, which stay queued. Taking the code out of exit_code_
      // lets run() be called again, and it then goes on with those tasks.
      if (exit_code_) return *std::exchange(exit_code_, std::nullopt);
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

// Also runs the tasks that tasks post, so one that keeps posting itself would never let it return.
// It does not look at exit_code_: a quit during it ends the next run() at once.
void HeadlessShell::run_until_idle() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

void HeadlessShell::quit(int code) {
  {
    std::lock_guard lock(mutex_);
    exit_code_ = code;
  }
  wake_.notify_all();
}

// Sends the call as text, as a page would. Unless the command runs on arrival, it needs the task
// loop, so waiting on the future in the thread that is to run the tasks would block.
std::future<CommandResult> HeadlessShell::page_invoke(const std::string& label,
                                                      const std::string& command,
                                                      json::object args) {
  std::int64_t id;
  std::future<CommandResult> answer;
  {
    std::lock_guard lock(mutex_);
    // Registered before the message is posted, because a command that runs on arrival may be
    // answered before page_post returns. Ids count down, one for each call.
    id = next_call_id_--;
    answer = page_calls_[id].get_future();
  }
  json::object message{{"kind", "invoke"}, {"id", id}, {"command", command}, {"args", std::move(args)}};
  page_post(label, json::serialize(message));
  return answer;
}

// Read where it arrives, so that an arrival command (a Go's OSC send) runs at once instead of
// after the tasks queued for the main thread; every other call runs there in its turn.
void HeadlessShell::page_post(const std::string& label, std::string text) {
  auto fields = page_invocation(text);
  // Text that page_invocation does not accept is dropped without an answer.
  if (!fields) return;
  if (runs_on_arrival(*fields)) return handle_page_invocation(label, *fields);
  post([this, label, fields = std::move(*fields)] { handle_page_invocation(label, fields); });
}

void HeadlessShell::set_page_observer(PageObserver observer) {
  std::lock_guard lock(mutex_);
  page_observer_ = std::move(observer);
}

// A result whose id waits in page_calls_ completes that call; a result with another id goes to the
// page observer like an ordinary message. The message must be an object with a kind.
void HeadlessShell::deliver_to_page(const std::string& label, const json::value& message) {
  std::optional<std::promise<CommandResult>> call;
  CommandResult result = json::value(nullptr);
  PageObserver page_observer;
  {
    std::lock_guard lock(mutex_);
    auto window = windows_.find(label);
    // A page closed meanwhile is gone, but the caller still hears the answer of its call.
    if (window != windows_.end()) {
      if (keep_records_) window->second.page_inbox.push_back(message);
      page_observer = page_observer_;
    }
    const json::object& fields = message.get_object();
    // An answer to a call of page_invoke is the caller's; every other message is the page's.
    if (fields.at("kind") == "result" && fields.at("id").is_int64()) {
      auto pending = page_calls_.find(fields.at("id").get_int64());
      if (pending != page_calls_.end()) {
        call = std::move(pending->second);
        // Erased under the lock, so a promise is fulfilled once; a second result with the same id
        // finds no call here.
        page_calls_.erase(pending);
        if (fields.at("ok").as_bool()) result = fields.at("value");
        else result = base::Err(std::string(fields.at("error").as_string()));
      }
    }
  }
  if (call) call->set_value(std::move(result));
  else if (page_observer) page_observer(label, message);
}

// Picks the events out of the inbox and leaves out results. A closed window gives an empty list,
// as its inbox was erased with it.
std::vector<RecordedEvent> HeadlessShell::page_events(const std::string& label) {
  std::lock_guard lock(mutex_);
  std::vector<RecordedEvent> events;
  auto window = windows_.find(label);
  if (window == windows_.end()) return events;
  for (const auto& message : window->second.page_inbox) {
    const json::object& fields = message.get_object();
    if (fields.at("kind") != "event") continue;
    const json::value& target = fields.at("target");
    events.push_back({target.is_string() ? std::optional<std::string>(target.get_string())
                                         : std::nullopt,
                      std::string(fields.at("event").as_string()), fields.at("payload")});
  }
  return events;
}

namespace {

// An item counts only if it and the submenus above it are enabled. The search goes on past a
// disabled match, so an enabled item with the same id is still found.
bool has_enabled_item(const Menu& menu, const std::string& id) {
  for (const auto& item : menu) {
    if (const auto* plain = std::get_if<PlainItem>(&item.value)) {
      if (plain->id == id && plain->enabled) return true;
    } else if (const auto* submenu = std::get_if<Submenu>(&item.value)) {
      if (submenu->enabled && has_enabled_item(submenu->items, id)) return true;
    }
  }
  return false;
}

}  // namespace

// The item is checked at the click, not when the task runs, and true means the event is queued,
// not yet handled.
bool HeadlessShell::activate_menu_item(const std::string& label, const std::string& id) {
  {
    std::lock_guard lock(mutex_);
    auto window = windows_.find(label);
    if (window == windows_.end() || !has_enabled_item(window->second.menu, id)) return false;
  }
  post([this, label, id] { notify_menu_event(label, id); });
  return true;
}

// The answer is queued and the lock released first, as answer_held_dialogs takes mutex_ itself. An
// answer that fits no held dialog waits for a later one.
void HeadlessShell::script_dialog_answer(DialogAnswer answer) {
  {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
  }
  answer_held_dialogs();
}

void HeadlessShell::on_emit(const std::optional<std::string>& target, const std::string& event,
                            const json::value& payload) {
  {
    std::lock_guard lock(mutex_);
    if (keep_records_) emitted_.push_back({target, event, payload});
  }
  observe(json::object{{"kind", "event"},
                       {"event", event},
                       {"target", target ? json::value(*target) : json::value(nullptr)},
                       {"payload", payload}});
}

void HeadlessShell::set_event_text_observers(EventTextObserver emitted, EventTextObserver delivered) {
  std::lock_guard lock(mutex_);
  emitted_text_observer_ = std::move(emitted);
  delivered_text_observer_ = std::move(delivered);
}

// which selects one of the two text observers, so both follow one rule: none while records are
// kept or the observer is empty. The copy lets the caller run it without the lock.
std::optional<HeadlessShell::EventTextObserver> HeadlessShell::unkept_text_observer(
    EventTextObserver HeadlessShell::*which) {
  std::lock_guard lock(mutex_);
  if (keep_records_ || !(this->*which)) return std::nullopt;
  return this->*which;
}

// Where records are kept or no one takes the text, the text is read back into a tree.
void HeadlessShell::on_emit_json_text(const std::string& target, const std::string& event,
                                      const std::shared_ptr<const std::string>& payload_json) {
  // With a text observer the event stops here: neither emitted_ nor observer_ gets it from this
  // method.
  if (auto observer = unkept_text_observer(&HeadlessShell::emitted_text_observer_))
    return (*observer)(target, event, *payload_json);
  Shell::on_emit_json_text(target, event, payload_json);
}

void HeadlessShell::deliver_event_text_to_page(const std::string& label, const std::string& event,
                                               const std::shared_ptr<const std::string>& payload_json) {
  auto observer = unkept_text_observer(&HeadlessShell::delivered_text_observer_);
  if (!observer) return Shell::deliver_event_text_to_page(label, event, payload_json);
  if (has_window(label)) (*observer)(label, event, *payload_json);  // not closed meanwhile
}

std::vector<RecordedEvent> HeadlessShell::emitted() {
  std::lock_guard lock(mutex_);
  return emitted_;
}

std::vector<RecordedDialog> HeadlessShell::dialogs() {
  std::lock_guard lock(mutex_);
  return dialogs_;
}

// The copy is taken under the lock, so later changes to the window do not show in it.
std::optional<HeadlessWindow> HeadlessShell::window(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

}  // namespace wrenfold::shell
