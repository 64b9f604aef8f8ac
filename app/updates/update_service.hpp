// The update check as the application runs it: when it starts (at start-up, from the menu, from
// the page), what the user is asked, the updates window and its progress events, and the install
// of a verified package once an exit has been agreed.
//
// One update task runs at a time: a check asked for while one runs (or while the updates window
// is open) only focuses the window, if there is one.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/state/app_handle.hpp"
#include "app/updates/updater.hpp"

namespace wrenfold::updates {

inline constexpr const char* kUpdateWindowLabel = "Update";

class UpdateService : public std::enable_shared_from_this<UpdateService> {
 public:
  // Replaces the installed build with the package; the error text is shown by no one (the
  // process is ending), only logged.
  using Installer = std::function<base::Result<void, std::string>(const VerifiedPackage&)>;

  UpdateService(std::shared_ptr<app::App> app, UpdaterSettings settings, Installer installer);

  // Focuses an open updates window, or starts the update task; returns at once.
  void check_updates(bool user_initiated);
  // Reads `auto_update` from the settings file; only the boolean true starts a check.
  void check_updates_at_startup();
  // Called once the exit handshake agreed: installs the package verified in this run, once.
  // False when there was none or the install failed.
  bool install_pending();
  bool has_pending_install() const;
  // Whether an update task is under way.
  bool busy() const { return running_.load(); }

 private:
  boost::asio::awaitable<void> run_task(bool user_initiated);
  // By reference: both live in run_task's frame while this runs.
  boost::asio::awaitable<void> offer_update(const std::shared_ptr<const Updater>& updater, const UpdateOffer& offer);
  boost::asio::awaitable<bool> ask(const shell::MessageDialog& dialog);
  boost::asio::awaitable<void> report_check_failure(const UpdateError& error);
  boost::asio::awaitable<void> report_install_failure(const UpdateError& error);

  std::shared_ptr<app::App> app_;
  UpdaterSettings settings_;
  Installer installer_;
  std::atomic<bool> running_{false};
  mutable std::mutex mutex_;
  std::optional<VerifiedPackage> pending_;
};

// The updates window: "update.html?changelog=..." (form-encoded), "Update Wrenfold", 500 x 400,
// at least 400 x 300; an open one is focused and keeps its changelog.
shell::ShellResult<void> open_updates_window(app::App& app, const std::string& changelog);

// application/x-www-form-urlencoded: spaces as "+", everything but letters, digits and "*-._"
// percent-encoded.
std::string form_encode(std::string_view text);

// Unpacks a .tar.gz package next to `install_dir`, checks that it holds the program, and swaps
// it in for the folder; the old folder is restored when the swap fails.
base::Result<void, std::string> install_into_folder(const VerifiedPackage& package, const std::string& install_dir,
                                                    const std::string& program_name);

}  // namespace wrenfold::updates
