/*
 * Holds the App's shared state, its native dialogs and the helpers that name show files. The small
 * builders fill in a MessageDialog, which is either handed to the shell with an empty callback, so
 * that the caller goes on at once, or turned into an awaitable through await_callback, so that a
 * coroutine resumes with the answer. One mutex guards the application-state reference and the
 * chosen paths, and it is not held while a dialog is shown.
 */
#include "app/state/app_handle.hpp"

#include <algorithm>
#include <cctype>

#include "common/unicode/utf8.hpp"

namespace wrenfold::app {

namespace fs = std::filesystem;

// The shell is kept by reference and must outlive the App.
App::App(shell::Shell& shell_, asio::any_io_executor executor_, AppConfig config_)
    : shell(shell_), executor(std::move(executor_)), config(std::move(config_)) {}

void App::set_global(GlobalRef global) {
  std::lock_guard lock(mutex_);
  global_ = std::move(global);
}

// Returns a copy made under the lock, so a later set_global cannot change it in the caller's
// hands.
std::optional<GlobalRef> App::global() const {
  std::lock_guard lock(mutex_);
  return global_;
}

base::Result<std::shared_ptr<SettingsStore>, std::string> App::open_store() const {
  return SettingsStore::open(config.settings_file);
}

// Stores the absolute form with "." and ".." folded away by text alone: "/shows/old/../a.wfx" is
// kept as "/shows/a.wfx". Symbolic links are not resolved. When no absolute form can be made, the
// path goes in as given.
void App::remember_chosen_path(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec).lexically_normal();
  std::lock_guard lock(mutex_);
  chosen_paths_.insert(ec ? path : absolute);
}

// Must normalise exactly as remember_chosen_path does, or a chosen path would not be found again.
// The match is on the whole path: a remembered folder does not cover the files in it.
bool App::was_chosen(const fs::path& path) const {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec).lexically_normal();
  std::lock_guard lock(mutex_);
  return chosen_paths_.contains(ec ? path : absolute);
}

namespace {

shell::MessageDialog two_button_warning(const std::string& title, const std::string& text, const std::string& ok,
                                        const std::string& cancel) {
  return {title, text, shell::MessageKind::Warning, shell::MessageButtons::OkCancel, ok, cancel};
}

shell::MessageDialog one_button(std::string title, std::string text, shell::MessageKind kind) {
  shell::MessageDialog dialog;
  dialog.title = std::move(title);
  dialog.message = std::move(text);
  dialog.kind = kind;
  return dialog;
}

}  // namespace

namespace {

shell::MessageDialog reported_error(const std::string& support_address, const std::string& text) {
  return one_button("Unexpected error", "Please report this error to " + support_address + ": " + text,
                    shell::MessageKind::Error);
}

}  // namespace

void App::error_message(const std::string& text) {
  shell.show_message(reported_error(config.support_address, text), [](bool) {});
}

// Takes the dialog by value because the coroutine's body starts only when awaited, when a
// reference to a caller's temporary could be dangling. The answer is dropped; only the closing
// matters.
asio::awaitable<void> App::until_closed(shell::MessageDialog dialog) {
  // Named first: GCC 12 destroys twice a closure that owns memory when it is built inside the
  // co_await (a double free at the first error dialog of start-up).
  auto show = [this, dialog = std::move(dialog)](std::function<void(bool)> done) {
    shell.show_message(dialog, std::move(done));
  };
  (void)co_await await_callback<bool>(std::move(show));
}

// Not a coroutine itself: the dialog is built from `text` before this returns, so the text need
// not live until the await.
asio::awaitable<void> App::error_message_until_closed(const std::string& text) {
  return until_closed(reported_error(config.support_address, text));
}

asio::awaitable<void> App::titled_error_until_closed(const std::string& title, const std::string& text) {
  return until_closed(one_button(title, text, shell::MessageKind::Error));
}

void App::error_notice(const std::string& text) {
  shell.show_message(one_button("Unexpected error", text, shell::MessageKind::Error), [](bool) {});
}

void App::titled_error(const std::string& title, const std::string& text) {
  shell.show_message(one_button(title, text, shell::MessageKind::Error), [](bool) {});
}

void App::info_message(const std::string& title, const std::string& text) {
  shell.show_message(one_button(title, text, shell::MessageKind::Info), [](bool) {});
}

asio::awaitable<void> App::info_message_until_closed(const std::string& title, const std::string& text) {
  return until_closed(one_button(title, text, shell::MessageKind::Info));
}

// Neither is a coroutine, and their texts come by reference. GCC 12 destroys twice a braced
// aggregate that owns memory when it is built inside a co_await expression (bound by value or by
// reference); callers name their texts before the co_await all the same.
asio::awaitable<bool> App::confirm(const std::string& title, const std::string& text, const std::string& ok,
                                   const std::string& cancel) {
  shell::MessageDialog dialog = two_button_warning(title, text, ok, cancel);
  // The closure owns its dialog but points to this App, which must therefore still exist when the
  // operation starts.
  return await_callback<bool>([this, dialog = std::move(dialog)](std::function<void(bool)> done) {
    shell.show_message(dialog, std::move(done));
  });
}

asio::awaitable<shell::MessageAnswer> App::choose(const std::string& title, const std::string& text,
                                                  const std::string& ok, const std::string& cancel) {
  shell::MessageDialog dialog = two_button_warning(title, text, ok, cancel);
  return await_callback<shell::MessageAnswer>(
      [this, dialog = std::move(dialog)](std::function<void(shell::MessageAnswer)> done) {
        shell.show_choice(dialog, std::move(done));
      });
}

bool is_valid_text(std::string_view text) { return unicode::is_valid_utf8(text); }

std::string path_text(const fs::path& path) { return unicode::to_valid_utf8(path.native()); }

namespace {

std::string lower_ascii(std::string text) {
  // The unsigned char parameter matters: passing std::tolower a negative char, as bytes above 127
  // can be, is undefined.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::string default_script_name(const fs::path& path) {
  fs::path name = path.filename();
  std::string text = name.string();
  // A path ending in a slash has an empty file name and gets the fallback, as do names that are
  // not valid UTF-8. An extension is kept: "shows/a.wfx" gives "a.wfx".
  if (text.empty() || text == "." || text == ".." || !is_valid_text(text)) return "Script 1";
  return text;
}

std::string three_letter_extension(const fs::path& path) {
  std::string name = path.filename().string();
  auto dot = name.rfind('.');
  // A dot in first place marks a hidden file and not an extension, so ".wfx" gives an empty
  // result, while "a.WFX" gives "wfx".
  if (dot == std::string::npos || dot == 0) return {};
  std::string extension = name.substr(dot + 1);
  if (extension.size() != 3 || !is_valid_text(extension)) return {};
  return lower_ascii(extension);
}

fs::path ensure_wfx_extension(fs::path path) {
  if (three_letter_extension(path) == "wfx") return path;
  // Replaces what follows the last dot only: "a.b.pdf" becomes "a.b.wfx".
  path.replace_extension(".wfx");
  return path;
}

fs::path with_wfx_suffix(fs::path name) {
  if (three_letter_extension(name) == "wfx") return name;
  // += joins the text to the name itself, where /= would add a new path component.
  name += ".wfx";
  return name;
}

}  // namespace wrenfold::app
