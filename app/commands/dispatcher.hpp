// The command dispatcher: every named command a page calls, its arguments decoded in declared
// order, run at once (sync) or as a task of its own (async), answered once with JSON or an error
// text. Commands of parts of the application that are not built yet answer an error that names
// what is missing.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "app/commands/command_call.hpp"
#include "app/shell/shell.hpp"

namespace wrenfold::app {

// Takes the call when its name is a command (answering it now or later); false for any other name.
bool dispatch_command(CommandCall call, const shell::CommandResponder& responder);

// The commands whose calls the shell may carry out where a page's message arrives (its arrival
// commands): bodies whose part before their first suspension touches no main-thread state.
std::set<std::string, std::less<>> arrival_commands();

// The shell's one command handler: dispatches, and rejects unknown names with "Command NAME not found".
shell::Shell::CommandHandler command_handler(std::shared_ptr<App> app);

}  // namespace wrenfold::app
