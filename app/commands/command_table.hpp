// The command bodies by area, each entered into the one table of the dispatcher.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "app/commands/command_call.hpp"

namespace wrenfold::app {

using SyncBody = std::function<CommandResult(CommandCall&)>;
using AsyncBody = std::function<boost::asio::awaitable<CommandResult>(CommandCall)>;
using CommandBody = std::variant<SyncBody, AsyncBody>;
using CommandTable = std::map<std::string, CommandBody, std::less<>>;

void add_document_commands(CommandTable& table);
void add_app_commands(CommandTable& table);
void add_menu_commands(CommandTable& table);
void add_osc_commands(CommandTable& table);
void add_pdf_commands(CommandTable& table);
void add_crdt_sync_commands(CommandTable& table);
void add_collaboration_commands(CommandTable& table);

const CommandTable& command_table();

// Shorthands for bodies.
inline CommandResult ok_null() { return boost::json::value(nullptr); }
inline CommandResult failed(std::string text) { return base::Err(std::move(text)); }
boost::json::value bytes_json(const std::string& bytes);

// Whether a path given by a page is one the user chose (a dialog of this run, the recent files):
// the only paths a page may have read, written or deleted on the user's behalf.
asio::awaitable<bool> user_chose(const App& app, const std::filesystem::path& path);
inline constexpr std::string_view kNotChosen = "This file was not chosen in a file dialog or the recent files: ";

// WF_TRY for command coroutines: a failure ends the body with its error text.
#define WF_CO_TRY(var, expr) WF_CO_TRY_IMPL(var, expr, WF_TRY_CONCAT(wf_co_try_tmp_, __LINE__))
#define WF_CO_TRY_IMPL(var, expr, tmp)                           \
  auto tmp = (expr);                                             \
  if (!tmp) co_return CommandResult(base::Err(std::move(tmp).error())); \
  var = std::move(tmp).value()
#define WF_CO_TRY_VOID(expr) WF_CO_TRY_VOID_IMPL(expr, WF_TRY_CONCAT(wf_co_try_tmp_, __LINE__))
#define WF_CO_TRY_VOID_IMPL(expr, tmp) \
  auto tmp = (expr);                   \
  if (!tmp) co_return CommandResult(base::Err(std::move(tmp).error()))

}  // namespace wrenfold::app
