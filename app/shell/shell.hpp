// The window shell: windows with web pages, native menus, dialogs, the bridge between pages and
// the core, and the main loop. Two backends implement it: the desktop one (GTK and WebKitGTK)
// and a headless one for tests, which records what happens.
//
// Every operation may be called from any thread; the desktop backend carries it to the main
// thread and waits for the answer. Handlers are called on the main thread. The blocking dialog
// forms wait for the user and so must not be called on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "app/shell/command_responder.hpp"
#include "app/shell/dialogs.hpp"
#include "app/shell/menu.hpp"
#include "app/shell/state_registry.hpp"
#include "app/shell/monitors.hpp"
#include "app/shell/permissions.hpp"
#include "app/shell/window.hpp"
#include "base/result.hpp"
#include "common/frontend_events/frontend_event.hpp"

namespace wrenfold::shell {

template <class T>
using ShellResult = base::Result<T, std::string>;

// A command a page called: its name, its arguments and the label of the calling window.
struct Invocation {
  std::string window_label;
  std::string command;
  boost::json::object args;
};

enum class ExitDecision { Allow, Prevent };

enum class FileDragPhase { Enter, Over, Leave, Drop };

// The theme every window of the application is drawn in: the desktop's own, or fixed.
enum class AppTheme { System, Light, Dark };

// The handler name pages post to: window.webkit.messageHandlers.wrenfold.
inline constexpr const char* kBridgeHandlerName = "wrenfold";
// The scheme the embedded pages are served from: wrenfold://localhost/welcome.html.
inline constexpr const char* kAssetScheme = "wrenfold";

class Shell {
 public:
  using CommandHandler = std::function<void(Invocation, CommandResponder)>;
  using MenuEventHandler = std::function<void(const std::string& label, const std::string& id)>;
  // Returns true to keep a window open after its close request; ignored for other events.
  using WindowEventHandler = std::function<bool(const WindowEvent&)>;
  // Asked for every exit request: the last window closed (no code) or request_exit(code).
  using ExitRequestHandler = std::function<ExitDecision(std::optional<int> code)>;
  // Told of every path the user picked in a file dialog that a page opened, before the page
  // hears it: the core may then read or write that path on the page's behalf.
  using ChosenPathHandler = std::function<void(const std::string& path)>;

  virtual ~Shell() = default;

  // Install before run().
  void set_command_handler(CommandHandler handler);
  void set_menu_event_handler(MenuEventHandler handler);
  void set_window_event_handler(WindowEventHandler handler);
  void set_exit_request_handler(ExitRequestHandler handler);
  void set_chosen_path_handler(ChosenPathHandler handler);
  // The commands a backend may run on the thread their page's message arrives on, ahead of
  // whatever waits for the main thread: bodies that touch no state of the main thread and must
  // not wait behind it (a Go's OSC send). Messages of one page keep their order among these.
  void set_arrival_commands(std::set<std::string, std::less<>> commands);
  // The grants that decide which shell operations a page may call: the application context's
  // record, which must outlive the shell. Until one is set, the desktop build's grants apply.
  void set_permissions(const PermissionAuthority& permissions);

  // Shared application state, by type.
  StateRegistry& state() { return state_; }

  // A script run in every page created afterwards, before the page's own scripts.
  void add_initialization_script(std::string script);
  std::vector<std::string> initialization_scripts();

  // Windows, by label.
  virtual ShellResult<void> create_window(const WindowOptions& options) = 0;
  virtual bool has_window(const std::string& label) = 0;
  virtual std::vector<std::string> window_labels() = 0;
  // As if the user closed it: the window event handler may keep it open.
  virtual ShellResult<void> close_window(const std::string& label) = 0;
  // Forced: no close request is raised.
  virtual ShellResult<void> destroy_window(const std::string& label) = 0;
  virtual ShellResult<void> set_title(const std::string& label, const std::string& title) = 0;
  virtual ShellResult<std::string> title(const std::string& label) = 0;
  virtual ShellResult<void> focus(const std::string& label) = 0;
  virtual ShellResult<bool> is_focused(const std::string& label) = 0;
  virtual ShellResult<void> set_maximized(const std::string& label, bool maximized) = 0;
  virtual ShellResult<bool> is_maximized(const std::string& label) = 0;
  virtual ShellResult<void> minimize(const std::string& label) = 0;
  virtual ShellResult<bool> is_decorated(const std::string& label) = 0;
  virtual ShellResult<WindowGeometry> geometry(const std::string& label) = 0;
  // One measure of the geometry each: a window may go between two of these requests.
  ShellResult<Position> outer_position(const std::string& label);
  ShellResult<Size> inner_size(const std::string& label);
  ShellResult<double> scale_factor(const std::string& label);
  virtual ShellResult<void> request_user_attention(const std::string& label) = 0;
  virtual ShellResult<void> start_dragging(const std::string& label) = 0;
  // The work areas of the connected monitors, in logical pixels; empty when none is known.
  virtual std::vector<MonitorArea> monitors() { return {}; }
  // By default what the geometry tells: shown, not minimised, the frame adding nothing.
  virtual ShellResult<WindowState> window_state(const std::string& label);
  // Every window of the application, and every window made later, takes `theme`; the pages
  // hear "wrenfold://window/theme-changed" with the theme they are drawn in now.
  virtual void set_app_theme(AppTheme theme) = 0;
  // The pointer's position on the screen (physical pixels).
  virtual ShellResult<Position> cursor_position() { return base::Err(std::string("The cursor position is not known")); }

  // Menu bars, read and changed in place.
  virtual ShellResult<void> set_window_menu(const std::string& label, const Menu& menu) = 0;
  virtual ShellResult<Menu> window_menu(const std::string& label) = 0;
  virtual ShellResult<void> set_menu_item_text(const std::string& label, const MenuPath& path,
                                               const std::string& text) = 0;
  virtual ShellResult<void> set_menu_item_enabled(const std::string& label, const MenuPath& path,
                                                  bool enabled) = 0;
  virtual ShellResult<void> remove_menu_item(const std::string& label, const MenuPath& path) = 0;
  // Appends to the submenu at `submenu` (the bar itself for an empty path).
  virtual ShellResult<void> append_menu_item(const std::string& label, const MenuPath& submenu,
                                             const MenuItem& item) = 0;

  // Events to the pages: to every window, or to the one window with `label` (none: nothing).
  void emit(const std::string& event, const boost::json::value& payload);
  void emit_to(const std::string& label, const std::string& event,
               const boost::json::value& payload);
  // The same for the events of the closed list, which senders name by their enumerator.
  void emit(FrontendEvent event, const boost::json::value& payload);
  void emit_to(const std::string& label, FrontendEvent event, const boost::json::value& payload);
  // Files dragged from the desktop over a window's page: the page hears
  // "wrenfold://window/drag-enter", "-over", "-leave" and "-drop" with {paths, position}. The
  // paths of a drop count as chosen by the user, so the core may read them for the page.
  void file_drag(const std::string& label, FileDragPhase phase, const std::vector<std::string>& paths,
                 Position position);
  // The same with a payload that is JSON text already, made once and shared: every window and
  // record takes the text as it is, so a large payload (a log holding whole replies) is neither
  // copied into a tree nor serialized again per window.
  void emit_json_text_to(const std::string& label, const std::string& event,
                         const std::shared_ptr<const std::string>& payload_json);

  // Dialogs. The callbacks run once, on the main thread.
  // The answer tells the Cancel button from a dialog closed without a button.
  virtual void show_choice(const MessageDialog& dialog, std::function<void(MessageAnswer)> done) = 0;
  // True for the OK button only.
  void show_message(const MessageDialog& dialog, std::function<void(bool ok)> done);
  virtual void show_open_dialog(const FileDialog& dialog,
                                std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
  virtual void show_save_dialog(const FileDialog& dialog,
                                std::function<void(std::optional<std::string>)> done) = 0;
  bool message(const MessageDialog& dialog);
  std::optional<std::vector<std::string>> open_dialog(const FileDialog& dialog);
  std::optional<std::string> save_dialog(const FileDialog& dialog);

  // The main loop: returns the exit code once an exit request has been let through.
  virtual int run() = 0;
  // Runs `task` on the main thread.
  virtual void post(std::function<void()> task) = 0;
  // Raises an exit request with `code`; the exit request handler may hold it back.
  void request_exit(int code);

 protected:
  // What a page posted to the bridge handler, from the window `label`.
  void handle_page_message(const std::string& label, std::string_view text);
  // The same in two steps, for a backend that reads a message where it arrives: its call to a
  // command (nothing for a message that is not one: a page cannot make the core fail), and
  // the call carried out.
  static std::optional<boost::json::object> page_invocation(std::string_view text);
  void handle_page_invocation(const std::string& label, const boost::json::object& fields);
  // Whether the call is one of the arrival commands.
  bool runs_on_arrival(const boost::json::object& fields);
  // Sends one bridge message to the page of `label`; the backend runs the page's receive.
  virtual void deliver_to_page(const std::string& label, const boost::json::value& message) = 0;
  // Ends run() with `code`, from the main thread.
  virtual void quit(int code) = 0;
  // Called for every emit, before delivery, whether or not a window receives it.
  virtual void on_emit(const std::optional<std::string>& target, const std::string& event,
                       const boost::json::value& payload) {}
  // The two for an event whose payload is JSON text. By default the text is read back into a
  // tree and takes the paths above; backends that can use the text as it is override them.
  virtual void on_emit_json_text(const std::string& target, const std::string& event,
                                 const std::shared_ptr<const std::string>& payload_json);
  virtual void deliver_event_text_to_page(const std::string& label, const std::string& event,
                                          const std::shared_ptr<const std::string>& payload_json);

  // For backends, on the main thread.
  bool exit_allowed(std::optional<int> code);
  bool keep_open_after_close_request(const std::string& label);
  void notify_window_event(WindowEventKind kind, const std::string& label);
  void notify_menu_event(const std::string& label, const std::string& id);

 private:
  void handle_shell_command(const Invocation& invocation, const CommandResponder& responder);
  // from_core: false for an event a page emits (the pages tell the two apart).
  void broadcast(const std::optional<std::string>& target, const std::string& event,
                 const boost::json::value& payload, bool from_core = true);

  StateRegistry state_;
  std::mutex handlers_mutex_;
  std::vector<std::string> initialization_scripts_;
  CommandHandler command_handler_;
  MenuEventHandler menu_event_handler_;
  WindowEventHandler window_event_handler_;
  ExitRequestHandler exit_request_handler_;
  ChosenPathHandler chosen_path_handler_;
  std::set<std::string, std::less<>> arrival_commands_;
  const PermissionAuthority* permissions_ = nullptr;
};

// The text the bridge module on the page receives for an event; "fromCore" marks the events
// the core sent (a page's own emits carry false), since some events are the core's alone.
boost::json::value bridge_event_message(const std::string& event,
                                        const boost::json::value& payload,
                                        const std::optional<std::string>& target, bool from_core = true);

// Events that only the core may send: the replicas' updates ("crdt_update_" and the document
// number). A page's emit of one is refused.
bool is_core_only_event(std::string_view event);

// The same message around a payload that is JSON text (always the core's): `head` + payload +
// `tail`.
struct BridgeEventText {
  std::string head;
  std::string tail;
};
BridgeEventText bridge_event_message_text(const std::string& event, const std::optional<std::string>& target);

}  // namespace wrenfold::shell
