// Start-up of the application on any shell: the command-line files, the handlers the shell
// calls (commands, close requests, exit requests), and the set-up task that starts the
// application-state actor, loads the recent files and opens the first windows.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/about.hpp"
#include "app/shell/shell_context.hpp"
#include "app/state/app_handle.hpp"

namespace wrenfold::app {

// A command-line argument as a file to open: a path as it is (made absolute), or the local path
// of a file:// URL. Other URLs name no local file: nothing.
std::optional<std::filesystem::path> startup_file(std::string_view argument);

// What the About item shows: the product's name and the application's version, the publisher as
// the one author and the copyright text when the configuration has them.
shell::AboutMetadata default_about_metadata(const App& app, const shell::AppConfiguration& config);

// Installs the command dispatcher, the window-close routing of document windows and the exit
// request handling on the app's shell, and registers the About information.
void install_shell_handlers(const std::shared_ptr<App>& app);

// The set-up task. `on_done(ok)`: false when no window could be opened at all.
void start_setup(const std::shared_ptr<App>& app, std::vector<std::filesystem::path> files,
                 std::function<void(bool)> on_done);

}  // namespace wrenfold::app
