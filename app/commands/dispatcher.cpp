#include "app/commands/dispatcher.hpp"

#include "app/commands/command_table.hpp"
#include "app/resource_shortage/resource_shortage.hpp"

namespace wrenfold::app {

namespace json = boost::json;

json::value bytes_json(const std::string& bytes) {
  json::array out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) out.emplace_back(static_cast<std::uint64_t>(b));
  return out;
}

const CommandTable& command_table() {
  static const CommandTable table = [] {
    CommandTable t;
    add_document_commands(t);
    add_app_commands(t);
    add_menu_commands(t);
    add_osc_commands(t);
    add_pdf_commands(t);
    add_crdt_sync_commands(t);
    add_collaboration_commands(t);
    return t;
  }();
  return table;
}

namespace {

asio::awaitable<void> answer_when_done(asio::awaitable<CommandResult> task, shell::CommandResponder responder) {
  responder.answer(co_await std::move(task));
}

}  // namespace

bool dispatch_command(CommandCall call, const shell::CommandResponder& responder) {
  const auto& table = command_table();
  auto it = table.find(call.command);
  if (it == table.end()) return false;
  if (const auto* sync = std::get_if<SyncBody>(&it->second)) {
    responder.answer((*sync)(call));
    return true;
  }
  // The body is called here and its task run on the runtime: a coroutine body starts only there,
  // but a body that does an urgent part before its first suspension (an OSC send of a Go) does it
  // on this thread at once, not after whatever the runtime's workers are busy with.
  const AsyncBody& body = std::get<AsyncBody>(it->second);
  auto app = call.app;
  asio::co_spawn(app->executor, answer_when_done(body(std::move(call)), responder), rethrow_resource_shortage_token);
  return true;
}

std::set<std::string, std::less<>> arrival_commands() {
  // A Go's OSC send (its datagram leaves before its body's first suspension).
  return {"send_osc_command"};
}

shell::Shell::CommandHandler command_handler(std::shared_ptr<App> app) {
  return [app](shell::Invocation invocation, shell::CommandResponder responder) {
    CommandCall call{app, std::move(invocation.window_label), std::move(invocation.command),
                     std::move(invocation.args)};
    std::string name = call.command;
    if (!dispatch_command(std::move(call), responder)) responder.reject("Command " + name + " not found");
  };
}

}  // namespace wrenfold::app
