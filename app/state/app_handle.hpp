// What every actor, command and task of the application reaches: the window shell, the async
// runtime, the configuration, the exit-allowed flag, the application-state actor's reference, the
// settings store and the native dialogs. One `App` per process, shared by reference count.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/actor/actor.hpp"
#include "app/resource_shortage/resource_shortage.hpp"
#include "app/files/settings_store/settings_store.hpp"
#include "app/osc/net/udp_osc.hpp"
#include "app/shell/shell.hpp"
#include "app/shell/shell_context.hpp"
#include "app/state/ordered_tasks.hpp"
#include "app/state/save_hold.hpp"
#include "app/state/window_close_reports.hpp"
#include "common/events/recent_files.hpp"
#include "common/preferences/theme_preference.hpp"

namespace wrenfold::app {

namespace asio = boost::asio;

class GlobalStateActor;
class DocumentInstanceActor;
using GlobalRef = actor::ActorRef<GlobalStateActor>;
using DocumentRef = actor::ActorRef<DocumentInstanceActor>;

struct AppConfig {
  std::string app_version = shell::application_version();
  std::string support_address = "support@wrenfold.app";
  std::string website = "https://wrenfold.app";
  std::string settings_file = "wrenfold-settings.json";
};

class App {
 public:
  App(shell::Shell& shell, asio::any_io_executor executor, AppConfig config = {});

  shell::Shell& shell;
  asio::any_io_executor executor;
  const AppConfig config;
  // Set once every document has agreed to an exit; the shell's exit request handler takes it.
  std::atomic<bool> exit_allowed{false};
  // Set by an agreed restart: the process starts itself again once the loop has ended.
  std::atomic<bool> restart_requested{false};

  void set_global(GlobalRef global);
  // The application-state actor, once the set-up task has started it.
  std::optional<GlobalRef> global() const;

  base::Result<std::shared_ptr<SettingsStore>, std::string> open_store() const;

  // Paths the user chose in this run's native dialogs, or that the recent-files list held: the
  // only paths that pages may have read, written or deleted on their behalf.
  void remember_chosen_path(const std::filesystem::path& path);
  bool was_chosen(const std::filesystem::path& path) const;

  // Dialogs that do not wait: "Unexpected error" asking to report the text; the same title with
  // the text alone; an information message with one OK button.
  void error_message(const std::string& text);
  // The same dialog, waited for until the user closes it.
  asio::awaitable<void> error_message_until_closed(const std::string& text);
  void error_notice(const std::string& text);
  void info_message(const std::string& title, const std::string& text);
  asio::awaitable<void> info_message_until_closed(const std::string& title, const std::string& text);
  // An error with a title of its own, no request to report it; and waited for.
  void titled_error(const std::string& title, const std::string& text);
  asio::awaitable<void> titled_error_until_closed(const std::string& title, const std::string& text);
  // The settings file could not be opened or written: "Error: Could not read from settings on
  // disk" with the store's text.
  void store_error(const std::string& text) { titled_error("Error: Could not read from settings on disk", text); }
  // Every window of the application takes the theme (system: the desktop's).
  void apply_theme(UserThemePreference theme) {
    shell.set_app_theme(theme == UserThemePreference::dark    ? shell::AppTheme::Dark
                        : theme == UserThemePreference::light ? shell::AppTheme::Light
                                                              : shell::AppTheme::System);
  }
  // A confirmation with two labelled buttons; true for the confirm button.
  asio::awaitable<bool> confirm(const std::string& title, const std::string& text, const std::string& ok,
                                const std::string& cancel);
  // The same dialog, telling the cancel button from a dialog closed without a button.
  asio::awaitable<shell::MessageAnswer> choose(const std::string& title, const std::string& text, const std::string& ok,
                                               const std::string& cancel);

  // Desktop services, set by the process entry: show a file in the file manager, open a link
  // with the system's default handler.
  std::function<base::Result<void, std::string>(const std::filesystem::path&)> reveal_in_folder;
  std::function<base::Result<void, std::string>(const std::string&)> open_url;
  // Set by the process entry once menus and updates are installed: the two shortcut paths of the
  // pages (identifier, calling window) and the update check.
  std::function<void(const std::string&, const std::string&)> default_menu_bar_shortcut;
  std::function<void(const std::string&, const std::string&)> document_menu_shortcut;
  std::function<void(bool user_initiated)> check_updates;
  // Where a started save waits before it writes while a test holds saves (headless mode).
  SaveHold save_hold;
  // The document windows' last geometry reports, which their closes wait for.
  WindowCloseReports close_reports;
  // Menu events, one queue per document, so that each reaches its page in the order chosen.
  OrderedTasks ordered_tasks;
  // Sends the pages' hand-typed OSC messages (a Go's among them): each message gets a socket of
  // its own, made from this sender's I/O context, which is made once per process, not per send.
  osc::UdpOscSender osc_sender;

  // Runs `make()`'s coroutine as a task of its own on the runtime. A task that fails ends alone,
  // except for want of memory or threads: that reaches the runtime's worker, which ends the
  // program with a message (swallowed, a set-up task that ran short left a program that could
  // neither start nor exit).
  template <class F>
  void spawn(F make) {
    asio::co_spawn(executor, std::move(make), rethrow_resource_shortage_token);
  }

 private:
  asio::awaitable<void> until_closed(shell::MessageDialog dialog);

  mutable std::mutex mutex_;
  std::optional<GlobalRef> global_;
  std::set<std::filesystem::path> chosen_paths_;
};

// Waits for a callback-style operation: `start` receives the function to call once with the
// result, from any thread; the waiting coroutine resumes on its own executor.
template <class T, class Start>
asio::awaitable<T> await_callback(Start start) {
  return asio::async_initiate<const asio::use_awaitable_t<>, void(T)>(
      [start = std::move(start)](auto handler) mutable {
        using Handler = decltype(handler);
        auto held = std::make_shared<std::optional<Handler>>(std::move(handler));
        start([held](T value) {
          if (!held->has_value()) return;
          auto executor = asio::get_associated_executor(**held);
          asio::post(executor, [held, value = std::move(value)]() mutable {
            Handler h = std::move(**held);
            held->reset();
            std::move(h)(std::move(value));
          });
        });
      },
      asio::use_awaitable);
}

bool is_valid_text(std::string_view text);  // valid UTF-8
// A path as text, every invalid sequence of its bytes as U+FFFD.
std::string path_text(const std::filesystem::path& path);
// The last component of a path as text, or "Script 1" when there is none.
std::string default_script_name(const std::filesystem::path& path);
// The extension of a path's file name (text after the last dot), lower-cased when it is exactly
// three characters; otherwise empty.
std::string three_letter_extension(const std::filesystem::path& path);
// A path chosen to save a show in: one ending in .wfx (any letter case) stays; any other
// extension is replaced by .wfx, and a path without one gets it ("notes.pdf" -> "notes.wfx").
std::filesystem::path ensure_wfx_extension(std::filesystem::path path);
// A name offered in the save dialog: ".wfx" is appended unless it ends in .wfx already (the
// name is a display name, whose dots are its own: "Act 1.v2" -> "Act 1.v2.wfx").
std::filesystem::path with_wfx_suffix(std::filesystem::path name);

}  // namespace wrenfold::app
