// The collaboration commands: hosting the calling window's document, stopping, the state the
// interface shows, and joining a host from the welcome window. Each turns one call into messages
// to a document actor. The two hosting commands take the address to listen on ("address", IPv4
// text, "0.0.0.0" for every interface) beside their other arguments, since the window offers a
// choice of interface; without it they listen on every interface, and the address they report
// is the one bound (app/collab/host_start.cpp says why).
#include "app/collab/client_join.hpp"
#include "app/collab/mdns_browser.hpp"
#include "app/collab/session_support.hpp"
#include "app/commands/command_table.hpp"
#include "app/logging/log_setup.hpp"
#include "app/state/event_emitters.hpp"
#include "app/state/file_url.hpp"
#include "app/state/global_state_actor.hpp"

namespace wrenfold::app {

namespace json = boost::json;
using asio::awaitable;

namespace {

constexpr auto kCommandsTarget = "app_lib::commands::collaboration_commands";

// Sends one message to the calling window's document actor and turns its reply into JSON.
template <class M, class ToJson>
AsyncBody ask_document(ToJson to_json) {
  return [to_json](CommandCall call) -> awaitable<CommandResult> {
    WF_CO_TRY(auto document, co_await get_window_document_instance_actor(*call.app, call.window_label));
    auto reply = co_await document.ask(M{});
    if (!reply) co_return failed(reply.error().text);
    co_return CommandResult(to_json(*reply));
  };
}

json::value address_or_null(const std::optional<std::string>& text) { return text ? json::value(*text) : json::value(nullptr); }

// The IPv4 address the host listens on, as the window chose it ("address"); every interface
// when the call names none.
ArgResult<std::string> listen_address(const Args& args) {
  WF_TRY(auto chosen, args.optional<Ipv4Text>("address", decode_ipv4));
  return chosen ? std::move(chosen->text) : std::string(kEveryInterface);
}

awaitable<CommandResult> start_server(CommandCall call) {
  Args args(call);
  WF_CO_TRY(std::string address, listen_address(args));
  WF_CO_TRY(std::string username, collab::get_collaboration_username(*call.app));
  WF_CO_TRY(auto document, co_await get_window_document_instance_actor(*call.app, call.window_label));
  StartCollaborationServer start{std::move(username), std::move(address)};
  auto started = co_await document.ask(std::move(start));
  if (!started) co_return failed(started.error().text);
  if (!*started) co_return failed(started->error().text());
  logging::target(kCommandsTarget)->info("Successfully started server");
  emit_collab_server_socket_change(*call.app, call.window_label, **started);
  co_return ok_null();
}

awaitable<CommandResult> save_and_start_server(CommandCall call) {
  Args args(call);
  WF_CO_TRY(ShowFile show, args.required<ShowFile>("showFile", decode_show_file));
  WF_CO_TRY(std::string pdf, args.required<std::string>("pdfData", decode_bytes));
  WF_CO_TRY(std::string address, listen_address(args));
  WF_CO_TRY(std::string username, collab::get_collaboration_username(*call.app));
  WF_CO_TRY(auto document, co_await get_window_document_instance_actor(*call.app, call.window_label));
  auto known = co_await document.ask(GetFilePath{});
  if (!known) co_return failed(known.error().text);
  std::optional<fs::path> target = *known;
  const bool ask = !target;
  if (ask) {
    auto suggestion = co_await document.ask(GetSaveDialogSuggestion{});
    if (!suggestion) co_return failed(suggestion.error().text);
    shell::FileDialog dialog;
    dialog.default_path = (suggestion->directory ? *suggestion->directory / suggestion->file_name
                                                 : fs::path(suggestion->file_name))
                              .string();
    auto app = call.app;
    // Named first: a closure that owns memory must not be built inside the co_await (GCC 12).
    auto ask_path = [app, dialog](std::function<void(std::optional<std::string>)> done) {
      app->shell.show_save_dialog(dialog, done);
    };
    auto chosen = co_await await_callback<std::optional<std::string>>(std::move(ask_path));
    if (!chosen) co_return ok_null();
    // A "file:" URL names a local path too; any other URL does not.
    const bool url = chosen->starts_with("file:") || chosen->find("://") != std::string::npos;
    std::optional<fs::path> local = url ? file_url_to_path(*chosen) : std::optional<fs::path>(fs::path(*chosen));
    if (!local) co_return failed("A local save path is required");
    target = std::move(local);
  }
  target = ensure_wfx_extension(*target);
  if (ask) call.app->remember_chosen_path(*target);
  SaveAndStartCollaborationServer request{std::move(show), std::move(pdf), *target, std::move(username), std::move(address)};
  auto started = co_await document.ask(std::move(request));
  if (!started) co_return failed(started.error().text);
  if (!*started) co_return failed(started->error());
  emit_collab_server_socket_change(*call.app, call.window_label, **started);
  co_return CommandResult(json::value(**started));
}

awaitable<CommandResult> stop_server(CommandCall call) {
  WF_CO_TRY(auto document, co_await get_window_document_instance_actor(*call.app, call.window_label));
  auto stopped = co_await document.ask(StopCollaborationServer{});
  if (!stopped) co_return failed(stopped.error().text);
  emit_collab_server_socket_change(*call.app, call.window_label, std::nullopt);
  co_return ok_null();
}

awaitable<CommandResult> effective_username(CommandCall call) {
  auto document = co_await get_window_document_instance_actor(*call.app, call.window_label);
  if (document) {
    auto name = co_await document->ask(GetEffectiveCollaborationUsername{});
    if (name && *name) co_return CommandResult(json::value(**name));
  }
  auto saved = collab::get_collaboration_username(*call.app);
  co_return CommandResult(saved ? json::value(*saved) : json::value(nullptr));
}

awaitable<CommandResult> join_server(CommandCall call) {
  Args args(call);
  WF_CO_TRY(Ipv4Text address, args.required<Ipv4Text>("address", decode_ipv4));
  WF_CO_TRY(std::uint16_t port, args.required<std::uint16_t>("port", decode_u16));
  WF_CO_TRY(std::string username, collab::get_collaboration_username(*call.app));
  auto joining = collab::join_collaboration_server(call.app, std::move(username), address.text, port);
  auto joined = co_await std::move(joining);
  if (!joined) co_return failed(joined.error());
  logging::target(kCommandsTarget)->info("Successfully joined collaboration server");
  (void)call.app->shell.close_window(call.window_label);
  co_return ok_null();
}

}  // namespace

void add_collaboration_commands(CommandTable& t) {
  t["start_collaboration_server_command"] = AsyncBody(start_server);
  t["save_and_start_collaboration_server_command"] = AsyncBody(save_and_start_server);
  t["stop_collaboration_server_command"] = AsyncBody(stop_server);
  t["join_collaboration_server_command"] = AsyncBody(join_server);
  t["get_effective_username_command"] = AsyncBody(effective_username);
  t["find_mdns_servers_command"] = AsyncBody([](CommandCall call) -> awaitable<CommandResult> {
    auto browsing = collab::find_mdns_servers(call.app);
    co_await std::move(browsing);
    co_return ok_null();
  });
  t["get_collaboration_role_command"] = ask_document<GetCollaborationRole>(
      [](CollaborationRole role) { return json::value(collaboration_role_name(role)); });
  t["get_collaboration_client_count_command"] =
      ask_document<GetCollaborationClientCount>([](std::uint64_t count) { return json::value(count); });
  t["get_collab_server_socket_address_command"] =
      ask_document<GetCollaborationServerSocketAddress>([](const std::optional<std::string>& a) { return address_or_null(a); });
  t["get_active_collaboration_usernames_command"] =
      ask_document<GetActiveCollaborationUsernames>([](const std::vector<std::string>& names) {
        json::array out;
        for (const auto& name : names) out.emplace_back(name);
        return json::value(out);
      });
}

}  // namespace wrenfold::app
