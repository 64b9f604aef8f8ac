// The OSC commands of a document window: both logs, sending a hand-typed message, and the
// server's on/off state, address and port. Each resolves the calling window's document actor
// first and then talks to it through its messages only.
#include <chrono>
#include <type_traits>

#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include "app/commands/command_table.hpp"
#include "app/osc/document/osc_commands.hpp"
#include "app/state/global_state_actor.hpp"
#include "common/json/messages.hpp"

namespace wrenfold::app {

namespace json = boost::json;
using asio::awaitable;
using wrenfold::json::describe;
using wrenfold::json::invalid_type;
using wrenfold::json::missing_field;

namespace {

struct InterfaceChoice {
  std::optional<std::string> first_ipv4;
};

struct SendArguments {
  std::string ip;
  std::uint16_t port = 0;
  std::string osc_string;
};

// The field of a record argument, read by `decode`; the reason text on a mismatch.
template <class T, class Decode>
ArgResult<T> field(const json::object& record, std::string_view key, Decode decode) {
  auto it = record.find(key);
  if (it == record.end()) return base::Err(missing_field(key));
  return decode(it->value());
}

// A list of address texts of one family; `v4` chooses the family.
ArgResult<std::vector<std::string>> address_list(const json::value& v, bool v4) {
  if (!v.is_array()) return base::Err(invalid_type(describe(v), "a sequence"));
  std::vector<std::string> out;
  for (const auto& item : v.get_array()) {
    const char* expected = v4 ? "IPv4 address" : "IPv6 address";
    if (!item.is_string()) return base::Err(invalid_type(describe(item), expected));
    boost::system::error_code ec;
    if (v4) (void)asio::ip::make_address_v4(std::string(item.get_string()), ec);
    else (void)asio::ip::make_address_v6(std::string(item.get_string()), ec);
    if (ec) return base::Err(std::string(v4 ? "invalid IPv4 address syntax" : "invalid IPv6 address syntax"));
    out.emplace_back(item.get_string());
  }
  return out;
}

ArgResult<InterfaceChoice> decode_interface(const json::value& v) {
  if (!v.is_object()) return base::Err(invalid_type(describe(v), "struct NetworkInterfaceInfo"));
  const auto& record = v.get_object();
  WF_TRY_VOID(field<std::string>(record, "name", decode_text));
  WF_TRY(auto v4, field<std::vector<std::string>>(record, "ipv4Addrs", [](const json::value& a) { return address_list(a, true); }));
  WF_TRY_VOID(field<std::vector<std::string>>(record, "ipv6Addrs", [](const json::value& a) { return address_list(a, false); }));
  InterfaceChoice choice;
  if (!v4.empty()) choice.first_ipv4 = v4.front();
  return choice;
}

ArgResult<SendArguments> decode_send_arguments(const json::value& v) {
  if (!v.is_object()) return base::Err(invalid_type(describe(v), "struct SendOscCommandArguments"));
  const auto& record = v.get_object();
  SendArguments out;
  WF_TRY(out.ip, field<std::string>(record, "ip", decode_text));
  WF_TRY(out.port, field<std::uint16_t>(record, "port", decode_u16));
  WF_TRY(out.osc_string, field<std::string>(record, "oscString", decode_text));
  return out;
}

enum class ServerToggle { Enabled, Disabled };

ArgResult<ServerToggle> decode_toggle(const json::value& v) {
  if (!v.is_string()) return base::Err(invalid_type(describe(v), "enum OscServerToggleEnabledResult"));
  std::string_view text(v.get_string());
  if (text == "enabled") return ServerToggle::Enabled;
  if (text == "disabled") return ServerToggle::Disabled;
  static constexpr std::string_view names[] = {"enabled", "disabled"};
  return base::Err(wrenfold::json::unknown_variant(text, names));
}

// Asks the document `message`, a named object of the caller (GCC 12 mishandles objects that own
// memory built inside a co_await expression); the reply or the actor framework's text.
template <class M0, class M = std::remove_cvref_t<M0>>
awaitable<base::Result<typename M::Reply, std::string>> ask(const DocumentRef& document, M0&& message) {
  auto reply = co_await document.ask(std::move(message));
  if (!reply) co_return base::Err(reply.error().text);
  if constexpr (std::is_void_v<typename M::Reply>) co_return base::Result<void, std::string>{};
  else co_return std::move(reply).value();
}

awaitable<base::Result<DocumentRef, std::string>> calling_document(const CommandCall& call) {
  return get_window_document_instance_actor(*call.app, call.window_label);
}

// A command without arguments asking one message, whose reply becomes the JSON result.
template <class M, class ToJson>
AsyncBody asking(ToJson to_json) {
  return [to_json](CommandCall call) -> awaitable<CommandResult> {
    WF_CO_TRY(auto document, co_await calling_document(call));
    M message{};
    auto reply = co_await ask(document, std::move(message));
    if (!reply) co_return failed(reply.error());
    if constexpr (std::is_void_v<typename M::Reply>) co_return to_json();
    else co_return to_json(std::move(reply).value());
  };
}

awaitable<CommandResult> set_osc_server_enabled(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto toggle, args.required<ServerToggle>("enabled", decode_toggle));
  WF_CO_TRY(auto document, co_await calling_document(call));
  base::Result<void, std::string> asked;
  if (toggle == ServerToggle::Enabled) {
    StartOscServerThread start;
    asked = co_await ask(document, std::move(start));
  } else {
    TerminateOscServer stop;
    asked = co_await ask(document, std::move(stop));
  }
  if (!asked) co_return failed(asked.error());
  co_return json::value(toggle == ServerToggle::Enabled ? "enabled" : "disabled");
}

// Stores the new address and port; a change restarts the server there, once the old one ended.
awaitable<CommandResult> set_osc_network_settings(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto port, args.required<std::uint16_t>("port", decode_u16));
  WF_CO_TRY(auto choice, args.required<InterfaceChoice>("interface", decode_interface));
  if (!choice.first_ipv4) co_return failed("The chosen network interface has no IPv4 address");
  WF_CO_TRY(auto document, co_await calling_document(call));
  SetBackendDataOscNetworkSettings settings{*choice.first_ipv4, port};
  WF_CO_TRY(auto update, co_await ask(document, std::move(settings)));
  if (update == OscNetworkSettingsUpdate::Unchanged) co_return ok_null();
  if (update == OscNetworkSettingsUpdate::InvalidAddress) co_return failed("Invalid IP address");
  TerminateOscServer stop;
  WF_CO_TRY_VOID(co_await ask(document, std::move(stop)));
  asio::steady_timer timer(co_await asio::this_coro::executor);
  while (true) {
    GetOscServerActiveStatus read;
    WF_CO_TRY(auto status, co_await ask(document, std::move(read)));
    // A server that failed to bind never reports Offline: it has ended all the same.
    if (status.kind != osc::OscServerStatus::Kind::Online) break;
    timer.expires_after(std::chrono::milliseconds(100));
    co_await timer.async_wait(asio::use_awaitable);
  }
  StartOscServerThread start;
  WF_CO_TRY_VOID(co_await ask(document, std::move(start)));
  co_return ok_null();
}

awaitable<CommandResult> answered(CommandResult result) { co_return result; }

// Told once the record of a send is in its document's log (or was not to be made).
using SendRecorded = asio::experimental::concurrent_channel<void(boost::system::error_code)>;

awaitable<CommandResult> answered_once_recorded(std::shared_ptr<SendRecorded> recorded, CommandResult result) {
  co_await recorded->async_receive(asio::use_awaitable);
  co_return result;
}

// Has the document record a message that was sent, behind the records of the sends before it
// (records taken apart reach the log in either order: the runtime has several workers). The
// answer is always the send's text, given once the record is made, so that a log read after it
// holds the message; a window whose document cannot be reached still sent, its message is only
// not in a log.
awaitable<CommandResult> record_send(CommandCall call, osc::SendOscCommandResult outcome) {
  auto recorded = std::make_shared<SendRecorded>(call.app->executor, 1);
  json::value result(outcome.result);
  if (!outcome.sent) {
    recorded->try_send(boost::system::error_code{});
    return answered_once_recorded(std::move(recorded), std::move(result));
  }
  auto app = call.app;
  app->ordered_tasks.queue(app->executor, "OSC sends", [call = std::move(call), outcome = std::move(outcome), recorded]() -> awaitable<void> {
    if (auto document = co_await calling_document(call)) {
      RecordOscSend record{*outcome.sent, outcome.failure, outcome.destination};
      (void)co_await ask(*document, std::move(record));
    }
    recorded->try_send(boost::system::error_code{});
  });
  return answered_once_recorded(std::move(recorded), std::move(result));
}

// Sends one hand-typed message before it returns its task (not a coroutine itself): the datagram
// leaves on the thread the command arrived on, before the document is looked up, so that a Go's
// message waits for neither the runtime's workers nor the document actor. It is an arrival
// command (dispatcher.hpp): that thread may be the one the page's message came in on.
awaitable<CommandResult> send_osc_command(CommandCall call) {
  auto send = Args(call).required<SendArguments>("args", decode_send_arguments);
  if (!send) return answered(base::Err(std::move(send).error()));
  osc::SendOscCommandResult outcome = osc::send_osc_command(call.app->osc_sender, send->ip, send->port, send->osc_string);
  return record_send(std::move(call), std::move(outcome));
}

}  // namespace

void add_osc_commands(CommandTable& t) {
  t["get_osc_message_log_command"] = asking<GetOscMessageLog>([](json::array log) { return CommandResult(json::value(std::move(log))); });
  t["clear_osc_message_log_command"] = asking<ClearOscMessageLog>([] { return ok_null(); });
  t["get_osc_send_log_command"] = asking<GetOscSendLog>([](json::array log) { return CommandResult(json::value(std::move(log))); });
  t["clear_osc_send_log_command"] = asking<ClearOscSendLog>([] { return ok_null(); });
  t["get_server_status"] = asking<GetOscServerActiveStatus>([](osc::OscServerStatus status) {
    return CommandResult(json::value(status.kind == osc::OscServerStatus::Kind::Online));
  });
  t["get_osc_server_enabled"] = asking<GetOscServerEnabled>([](bool enabled) { return CommandResult(json::value(enabled)); });
  t["get_osc_network_settings"] = asking<GetBackendData>([](BackendData data) {
    return CommandResult(json::value(socket_address_text(data.networking.osc_server_socket)));
  });
  t["set_osc_server_enabled"] = AsyncBody(set_osc_server_enabled);
  t["set_osc_network_settings"] = AsyncBody(set_osc_network_settings);
  t["send_osc_command"] = AsyncBody(send_osc_command);
}

}  // namespace wrenfold::app
