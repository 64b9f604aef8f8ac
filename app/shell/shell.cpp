// The window shell's shared part: invocations from pages, events to them, window state.
//
// A page's emit is relayed unchanged, except for the names of the replicas' update streams
// ("crdt_update_" and a document number), which only the core sends: a page never sends them
// (its edits go to the core as commands), and one relayed from a page would show every window
// of the show an edit the show's document never had.
#include "app/shell/shell.hpp"

#include "app/shell/permissions.hpp"
#include "app/shell/window_queries.hpp"

#include <future>
#include <utility>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace wrenfold::shell {

namespace json = boost::json;

namespace {

// A missing key and a value of another type both give an empty string, so use this only where the
// caller need not tell them from real empty text.
std::string string_arg(const json::object& args, std::string_view key) {
  auto it = args.find(key);
  return it != args.end() && it->value().is_string() ? std::string(it->value().get_string())
                                                     : std::string();
}

// Keeps absence apart from empty text: an "okLabel" of "" gives an empty label, while a missing or
// non-string one gives nullopt.
std::optional<std::string> optional_string_arg(const json::object& args, std::string_view key) {
  auto it = args.find(key);
  if (it == args.end() || !it->value().is_string()) return std::nullopt;
  return std::string(it->value().get_string());
}

MessageDialog message_dialog_from(const json::object& args) {
  MessageDialog dialog;
  dialog.message = string_arg(args, "message");
  dialog.title = string_arg(args, "title");
  std::string kind = string_arg(args, "kind");
  // Unknown or missing words fall back instead of failing the call: any other kind shows as Info,
  // and any other button set as a single Ok.
  dialog.kind = kind == "error" ? MessageKind::Error
                : kind == "warning" ? MessageKind::Warning
                                    : MessageKind::Info;
  dialog.buttons = string_arg(args, "buttons") == "okCancel" ? MessageButtons::OkCancel
                                                             : MessageButtons::Ok;
  dialog.ok_label = optional_string_arg(args, "okLabel");
  dialog.cancel_label = optional_string_arg(args, "cancelLabel");
  return dialog;
}

FileDialog file_dialog_from(const json::object& args) {
  FileDialog dialog;
  dialog.title = string_arg(args, "title");
  dialog.default_path = optional_string_arg(args, "defaultPath");
  if (auto it = args.find("filters"); it != args.end() && it->value().is_array()) {
    for (const auto& entry : it->value().get_array()) {
      // Malformed parts are dropped one by one and the dialog still opens. An entry that is not an
      // object is skipped, a non-string extension is left out, and a filter without an extension
      // list is kept with an empty one.
      if (!entry.is_object()) continue;
      FileFilter filter{string_arg(entry.get_object(), "name"), {}};
      if (auto ext = entry.get_object().find("extensions");
          ext != entry.get_object().end() && ext->value().is_array()) {
        for (const auto& e : ext->value().get_array())
          if (e.is_string()) filter.extensions.emplace_back(e.get_string());
      }
      dialog.filters.push_back(std::move(filter));
    }
  }
  return dialog;
}

// A success without a value becomes JSON null, so the page's call still gets a reply; an error
// passes through unchanged as its text. The type check must be made at compile time because a void
// result has no value to convert.
template <class T>
CommandResult to_command_result(ShellResult<T> result) {
  if (!result) return base::Err(std::move(result).error());
  if constexpr (std::is_void_v<T>) {
    return json::value(nullptr);
  } else {
    return json::value(std::move(result).value());
  }
}

}  // namespace

// The target is written as an explicit null for a broadcast, not left out. Any change to these
// fields must also be made in bridge_event_message_text, which spells out the same message as
// text.
json::value bridge_event_message(const std::string& event, const json::value& payload,
                                 const std::optional<std::string>& target, bool from_core) {
  return json::object{{"kind", "event"},
                      {"event", event},
                      {"payload", payload},
                      {"target", target ? json::value(*target) : json::value(nullptr)},
                      {"fromCore", from_core}};
}

// The event name and target go through the serializer, so quotes in them are escaped, but the
// payload is placed between the two parts as it is and must be valid JSON. For the event "log"
// without a target, the head ends in "event":"log","payload": and the tail is
// ,"target":null,"fromCore":true}.
BridgeEventText bridge_event_message_text(const std::string& event, const std::optional<std::string>& target) {
  return {R"({"kind":"event","event":)" + json::serialize(json::value(event)) + R"(,"payload":)",
          R"(,"target":)" + (target ? json::serialize(json::value(*target)) : std::string("null")) +
              R"(,"fromCore":true})"};
}

// A plain prefix test: "crdt_update_7" is reserved, while "crdt_update" without the last
// underscore is not.
bool is_core_only_event(std::string_view event) { return event.starts_with("crdt_update_"); }

ShellResult<WindowState> Shell::window_state(const std::string& label) {
  auto live = geometry(label);
  if (!live) return base::Err(live.error());
  WindowState state;
  // The names cross over because the frame is taken to add nothing: the inner corner is then the
  // outer corner, and the outer size the inner size. The fields not set here keep the defaults of
  // WindowState.
  state.inner_position = live->outer_position;
  state.outer_size = live->inner_size;
  return state;
}

// The mutex covers only the stored handlers, not their calls. Each caller copies the handler under
// the lock and runs the copy after releasing it; a handler run under the lock would deadlock as
// soon as it called one of these setters, since std::mutex is not recursive.
void Shell::set_command_handler(CommandHandler handler) {
  std::lock_guard lock(handlers_mutex_);
  command_handler_ = std::move(handler);
}
void Shell::set_menu_event_handler(MenuEventHandler handler) {
  std::lock_guard lock(handlers_mutex_);
  menu_event_handler_ = std::move(handler);
}
void Shell::set_window_event_handler(WindowEventHandler handler) {
  std::lock_guard lock(handlers_mutex_);
  window_event_handler_ = std::move(handler);
}
void Shell::set_exit_request_handler(ExitRequestHandler handler) {
  std::lock_guard lock(handlers_mutex_);
  exit_request_handler_ = std::move(handler);
}

void Shell::set_chosen_path_handler(ChosenPathHandler handler) {
  std::lock_guard lock(handlers_mutex_);
  chosen_path_handler_ = std::move(handler);
}

void Shell::set_permissions(const PermissionAuthority& permissions) {
  std::lock_guard lock(handlers_mutex_);
  // Only the address is kept, and handle_shell_command reads through it after releasing the lock,
  // so the record must not change while pages are calling.
  permissions_ = &permissions;
}

void Shell::add_initialization_script(std::string script) {
  std::lock_guard lock(handlers_mutex_);
  initialization_scripts_.push_back(std::move(script));
}

std::vector<std::string> Shell::initialization_scripts() {
  std::lock_guard lock(handlers_mutex_);
  // Returns a copy made under the lock, so the caller can go through the list while another thread
  // adds a script.
  return initialization_scripts_;
}

void Shell::emit(const std::string& event, const json::value& payload) {
  // The default from_core of true marks the event as the core's. Names are not checked on this
  // path; the core-only check belongs to the page's emit in handle_shell_command.
  broadcast(std::nullopt, event, payload);
}

ShellResult<Position> Shell::outer_position(const std::string& label) {
  WF_TRY(auto live, geometry(label));
  return live.outer_position;
}
ShellResult<Size> Shell::inner_size(const std::string& label) {
  WF_TRY(auto live, geometry(label));
  return live.inner_size;
}
ShellResult<double> Shell::scale_factor(const std::string& label) {
  WF_TRY(auto live, geometry(label));
  return live.scale_factor;
}

void Shell::emit_to(const std::string& label, const std::string& event,
                    const json::value& payload) {
  broadcast(label, event, payload);
}

void Shell::emit(FrontendEvent event, const json::value& payload) {
  emit(std::string(frontend_event_name(event)), payload);
}

void Shell::emit_to(const std::string& label, FrontendEvent event, const json::value& payload) {
  emit_to(label, std::string(frontend_event_name(event)), payload);
}

void Shell::file_drag(const std::string& label, FileDragPhase phase,
                      const std::vector<std::string>& paths, Position position) {
  // Indexed by the enumerator's number, so the order must follow FileDragPhase: Drop is 3 and
  // gives "drag-drop".
  static constexpr const char* kNames[] = {"drag-enter", "drag-over", "drag-leave", "drag-drop"};
  // Only a drop reports its paths as chosen; files merely dragged across the window are not. This
  // comes before the event below, so a page that asks for a dropped file at once finds its path
  // already reported.
  if (phase == FileDragPhase::Drop) {
    ChosenPathHandler chosen;
    {
      std::lock_guard lock(handlers_mutex_);
      chosen = chosen_path_handler_;
    }
    if (chosen)
      for (const auto& path : paths) chosen(path);
  }
  json::array listed;
  for (const auto& path : paths) listed.emplace_back(path);
  emit_to(label, std::string("wrenfold://window/") + kNames[int(phase)],
          json::object{{"paths", std::move(listed)},
                       {"position", json::object{{"x", position.x}, {"y", position.y}}}});
}

void Shell::emit_json_text_to(const std::string& label, const std::string& event,
                              const std::shared_ptr<const std::string>& payload_json) {
  // The hook runs even when no open window has this label; in that case nothing is delivered and
  // no error is raised.
  on_emit_json_text(label, event, payload_json);
  for (const auto& open : window_labels())
    if (open == label) deliver_event_text_to_page(label, event, payload_json);
}

void Shell::on_emit_json_text(const std::string& target, const std::string& event,
                              const std::shared_ptr<const std::string>& payload_json) {
  // This form of parse throws on malformed text, so bad JSON leaves emit_json_text_to here, before
  // any delivery. With both defaults in use, the text is parsed once here and again for the page.
  on_emit(target, event, json::parse(*payload_json));
}

void Shell::deliver_event_text_to_page(const std::string& label, const std::string& event,
                                       const std::shared_ptr<const std::string>& payload_json) {
  deliver_to_page(label, bridge_event_message(event, json::parse(*payload_json), label));
}

void Shell::broadcast(const std::optional<std::string>& target, const std::string& event,
                      const json::value& payload, bool from_core) {
  // The hook comes before the window list is read, so it sees every event passed to broadcast,
  // including one whose target is not open.
  on_emit(target, event, payload);
  // One message serves every window, because its target field holds the requested target and not
  // the receiving window.
  json::value message = bridge_event_message(event, payload, target, from_core);
  for (const auto& label : window_labels())
    if (!target || *target == label) deliver_to_page(label, message);
}

void Shell::show_message(const MessageDialog& dialog, std::function<void(bool)> done) {
  // Cancel and closing the dialog without a button both become false; a caller that must tell them
  // apart needs show_choice.
  show_choice(dialog, [done = std::move(done)](MessageAnswer answer) { done(answer == MessageAnswer::Ok); });
}

bool Shell::message(const MessageDialog& dialog) {
  // The callback refers to this local promise, which stays alive because get() blocks until the
  // answer is set. The callback must therefore run exactly once: without it the wait never ends,
  // and a second call would reach a promise already gone. On the main thread the wait would block
  // the very thread that has to run the callback.
  std::promise<bool> answer;
  show_message(dialog, [&answer](bool ok) { answer.set_value(ok); });
  return answer.get_future().get();
}

std::optional<std::vector<std::string>> Shell::open_dialog(const FileDialog& dialog) {
  std::promise<std::optional<std::vector<std::string>>> answer;
  // Waits in the same way as message(). The paths go only to the caller; this method does not pass
  // them to the chosen-path handler, which serves dialogs opened by pages.
  show_open_dialog(dialog, [&answer](auto paths) { answer.set_value(std::move(paths)); });
  return answer.get_future().get();
}

std::optional<std::string> Shell::save_dialog(const FileDialog& dialog) {
  std::promise<std::optional<std::string>> answer;
  show_save_dialog(dialog, [&answer](auto path) { answer.set_value(std::move(path)); });
  return answer.get_future().get();
}

void Shell::request_exit(int code) {
  // Posted because both the exit handler and quit() belong on the main thread. The caller is not
  // told whether the exit was held back.
  post([this, code] {
    if (exit_allowed(code)) quit(code);
  });
}

bool Shell::exit_allowed(std::optional<int> code) {
  ExitRequestHandler handler;
  {
    std::lock_guard lock(handlers_mutex_);
    handler = exit_request_handler_;
  }
  // Without a handler every exit is allowed. The code is nullopt when the last window closed, so a
  // handler can tell that from request_exit(0).
  return !handler || handler(code) == ExitDecision::Allow;
}

// True means the window stays; without a handler the answer is false and the close goes on. The
// page is told before the decision, so it also hears of a close that is then held back. The
// message skips broadcast, so on_emit does not see it.
bool Shell::keep_open_after_close_request(const std::string& label) {
  // The page hears it first: its window-state tracker reports the window as closed.
  deliver_to_page(label, bridge_event_message("wrenfold://window/close-requested", nullptr, label));
  WindowEventHandler handler;
  {
    std::lock_guard lock(handlers_mutex_);
    handler = window_event_handler_;
  }
  return handler && handler(WindowEvent{WindowEventKind::CloseRequested, label});
}

void Shell::notify_window_event(WindowEventKind kind, const std::string& label) {
  WindowEventHandler handler;
  {
    std::lock_guard lock(handlers_mutex_);
    handler = window_event_handler_;
  }
  if (handler) handler(WindowEvent{kind, label});
}

void Shell::notify_menu_event(const std::string& label, const std::string& id) {
  MenuEventHandler handler;
  {
    std::lock_guard lock(handlers_mutex_);
    handler = menu_event_handler_;
  }
  if (handler) handler(label, id);
}

void Shell::set_arrival_commands(std::set<std::string, std::less<>> commands) {
  std::lock_guard lock(handlers_mutex_);
  // Replaces the whole set; commands from an earlier call are not kept.
  arrival_commands_ = std::move(commands);
}

void Shell::handle_page_message(const std::string& label, std::string_view text) {
  if (auto fields = page_invocation(text)) handle_page_invocation(label, *fields);
}

std::optional<json::object> Shell::page_invocation(std::string_view text) {
  // With an error code parse reports malformed text instead of throwing, so a bad message from a
  // page is simply dropped.
  boost::system::error_code ec;
  json::value message = json::parse(text, ec);
  if (ec || !message.is_object()) return std::nullopt;  // not ours
  json::object& fields = message.get_object();
  if (string_arg(fields, "kind") != "invoke") return std::nullopt;
  // An id of 7 is accepted, while "7" and 7.0 are not, since they parse as a string and a double.
  // Such a call is dropped without a reply.
  auto id_field = fields.find("id");
  // The bridge numbers its calls with integers; anything else cannot be answered.
  if (id_field == fields.end() || !id_field->value().is_int64()) return std::nullopt;
  // The object lives inside the local message, so it is moved out; a plain return would copy all
  // the arguments.
  return std::move(fields);
}

bool Shell::runs_on_arrival(const json::object& fields) {
  std::lock_guard lock(handlers_mutex_);
  return arrival_commands_.contains(string_arg(fields, "command"));
}

void Shell::handle_page_invocation(const std::string& label, const json::object& fields) {
  // at() throws when the field is missing, so pass only fields that page_invocation accepted. The
  // id is copied because the answer may come after the fields are gone.
  json::value id = fields.at("id");

  // A missing command becomes an empty name, which takes the command handler's route, and
  // arguments that are not an object are treated as none.
  Invocation invocation{label, string_arg(fields, "command"), {}};
  if (auto args = fields.find("args"); args != fields.end() && args->value().is_object())
    invocation.args = args->value().get_object();

  // Holds copies of the label and id but only a bare pointer to the shell, so the shell must
  // outlive every pending answer. For id 7 the page receives "kind":"result", "id":7 and "ok",
  // with "value" on success or "error" on failure.
  CommandResponder responder([this, label, id](CommandResult result) {
    json::object reply{{"kind", "result"}, {"id", id}, {"ok", result.ok()}};
    if (result) reply["value"] = std::move(result).value();
    else reply["error"] = std::move(result).error();
    deliver_to_page(label, reply);
  });

  // The prefix alone decides the route: an unknown "plugin:" command is rejected by the shell and
  // never reaches the command handler.
  if (invocation.command.starts_with("plugin:")) {
    handle_shell_command(invocation, responder);
    return;
  }
  CommandHandler handler;
  {
    std::lock_guard lock(handlers_mutex_);
    handler = command_handler_;
  }
  if (!handler) {
    // The page is waiting on its id, so even this case needs a reply.
    responder.reject("No command handler is installed");
    return;
  }
  handler(std::move(invocation), std::move(responder));
}

// The shell's own operations that a page may call: on its own window, events and two dialogs.
void Shell::handle_shell_command(const Invocation& invocation, const CommandResponder& responder) {
  const std::string& key = invocation.command;
  const std::string& label = invocation.window_label;
  const json::object& args = invocation.args;
  const PermissionAuthority* permissions;
  {
    std::lock_guard lock(handlers_mutex_);
    permissions = permissions_ ? permissions_ : &PermissionAuthority::desktop();
  }
  // This check stands before every operation below, so a new branch also needs a grant in the
  // permission table, or it is never reached.
  if (!permissions->allows(key, label))
    return responder.reject("Command " + key + " not allowed");

  // The window operations from here to the geometry answers use the caller's own label, not an
  // argument, so a page cannot name another window in them.
  if (key == "plugin:window|title") return responder.answer(to_command_result(title(label)));
  if (key == "plugin:window|is_maximized")
    return responder.answer(to_command_result(is_maximized(label)));
  if (key == "plugin:window|is_focused")
    return responder.answer(to_command_result(is_focused(label)));
  if (key == "plugin:window|is_decorated")
    return responder.answer(to_command_result(is_decorated(label)));
  if (key == "plugin:window|toggle_maximize" || key == "plugin:window|internal_toggle_maximize") {
    // set_maximized takes the wanted state, so the present one is read first; if that fails, its
    // error is the answer and nothing is changed.
    auto maximized = is_maximized(label);
    if (!maximized) return responder.reject(maximized.error());
    return responder.answer(to_command_result(set_maximized(label, !*maximized)));
  }
  if (key == "plugin:window|minimize") return responder.answer(to_command_result(minimize(label)));
  if (key == "plugin:window|close") return responder.answer(to_command_result(close_window(label)));
  if (key == "plugin:window|start_dragging")
    return responder.answer(to_command_result(start_dragging(label)));
  if (key == "plugin:window|inner_size" || key == "plugin:window|outer_position" ||
      key == "plugin:window|scale_factor") {
    auto live = geometry(label);
    if (!live) return responder.reject(live.error());
    if (key == "plugin:window|inner_size") return responder.resolve(size_json(live->inner_size));
    if (key == "plugin:window|outer_position")
      return responder.resolve(position_json(live->outer_position));
    return responder.resolve(live->scale_factor);
  }
  // True ends the dispatch here; false lets the command go on to the branches below.
  if (answer_window_query(*this, invocation, responder)) return;
  if (key == "plugin:event|emit" || key == "plugin:event|emit_to") {
    const std::string event = string_arg(args, "event");
    // Checked before the broadcast, so a refused event reaches neither on_emit nor any window.
    if (is_core_only_event(event)) return responder.reject("Event " + event + " is sent by the core only");
    std::optional<std::string> target;
    // A missing target becomes an empty label, not nullopt, so a faulty emit_to does not turn into
    // a broadcast to every window.
    if (key == "plugin:event|emit_to") target = string_arg(args, "target");
    // The final false marks the event as a page's own. A missing payload is sent as null, and the
    // sending window receives the event too if the target includes it.
    broadcast(target, event, args.contains("payload") ? args.at("payload") : nullptr, false);
    return responder.resolve(nullptr);
  }
  if (key == "plugin:event|listen" || key == "plugin:event|unlisten")
    return responder.resolve(nullptr);  // listening is kept on the page
  if (key == "plugin:dialog|message") {
    // The callback keeps its own copy of the responder, because the user may answer after this
    // method has returned.
    return show_message(message_dialog_from(args),
                        [responder](bool ok) { responder.resolve(ok); });
  }
  if (key == "plugin:dialog|save") {
    return show_save_dialog(file_dialog_from(args), [this, responder](std::optional<std::string> path) {
      if (path) {
        // The handler is looked up when the user answers, not when the dialog opens, and is told
        // of the path before the page gets its reply, so the page's next command can already use
        // it. A cancelled dialog reports no path and resolves to null.
        ChosenPathHandler chosen;
        {
          std::lock_guard lock(handlers_mutex_);
          chosen = chosen_path_handler_;
        }
        if (chosen) chosen(*path);
      }
      responder.resolve(path ? json::value(*path) : json::value(nullptr));
    });
  }
  // Granted, but this shell has no such operation: its own error, not the permission refusal.
  responder.reject("Command " + key + " is not supported by this window shell");
}

}  // namespace wrenfold::shell
