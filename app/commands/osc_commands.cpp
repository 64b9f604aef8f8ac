// The OSC commands of a document window: both logs, sending a hand-typed message, and the
// server's on/off state, address and port. Each resolves the calling window's document actor
// first and then talks to it through its messages only.
// Where two descriptions differ: a changed interface or port stops the server and starts it on
// the new address also when it was stopped (the settings panel's rule: a stopped server is
// enabled and started), not only when it was running.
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
#include "common/json/record_codec.hpp"

namespace wrenfold::app {

namespace json = boost::json;
using asio::awaitable;
using wrenfold::json::describe;
using wrenfold::json::invalid_type;

namespace {

// The host's addresses as the interface list gives them, each checked as its family's text.
struct InterfaceIpv4Text {
  std::string text;
};
struct InterfaceIpv6Text {
  std::string text;
};

wrenfold::json::JsonStatus read_address(wrenfold::json::ValueIn in, std::string& out, bool v4) {
  WF_TRY(out, in.read_string(v4 ? "IPv4 address" : "IPv6 address"));
  boost::system::error_code ec;
  if (v4) (void)asio::ip::make_address_v4(out, ec);
  else (void)asio::ip::make_address_v6(out, ec);
  if (ec) return base::Err(in.fail_here(v4 ? "invalid IPv4 address syntax" : "invalid IPv6 address syntax"));
  return {};
}

wrenfold::json::JsonStatus read_json(wrenfold::json::ValueIn in, InterfaceIpv4Text& out) {
  return read_address(in, out.text, true);
}
wrenfold::json::JsonStatus read_json(wrenfold::json::ValueIn in, InterfaceIpv6Text& out) {
  return read_address(in, out.text, false);
}

struct NetworkInterfaceInfo {
  std::string name;
  std::vector<InterfaceIpv4Text> ipv4_addrs;
  std::vector<InterfaceIpv6Text> ipv6_addrs;
};

struct SendArguments {
  std::string ip;
  std::uint16_t port = 0;
  std::string osc_string;
};

}  // namespace
}  // namespace wrenfold::app

namespace wrenfold::json {

template <>
struct RecordTraits<app::NetworkInterfaceInfo> {
  static constexpr std::string_view name = "NetworkInterfaceInfo";
  static constexpr auto fields = std::make_tuple(required("name", &app::NetworkInterfaceInfo::name),
                                                 required("ipv4Addrs", &app::NetworkInterfaceInfo::ipv4_addrs),
                                                 required("ipv6Addrs", &app::NetworkInterfaceInfo::ipv6_addrs));
};

template <>
struct RecordTraits<app::SendArguments> {
  static constexpr std::string_view name = "SendOscCommandArguments";
  static constexpr auto fields = std::make_tuple(required("ip", &app::SendArguments::ip),
                                                 required("port", &app::SendArguments::port),
                                                 required("oscString", &app::SendArguments::osc_string));
};

}  // namespace wrenfold::json

namespace wrenfold::app {
namespace {

// Read as every record is: an object by key or an array by position.
wrenfold::json::JsonStatus read_json(wrenfold::json::ValueIn in, NetworkInterfaceInfo& out) {
  return wrenfold::json::read_record_fields(in, out);
}
wrenfold::json::JsonStatus read_json(wrenfold::json::ValueIn in, SendArguments& out) {
  return wrenfold::json::read_record_fields(in, out);
}

struct InterfaceChoice {
  std::optional<std::string> first_ipv4;
};

ArgResult<InterfaceChoice> decode_interface(const json::value& v) {
  WF_TRY(auto info, wrenfold::json::read_json_value<NetworkInterfaceInfo>(v));
  InterfaceChoice choice;
  if (!info.ipv4_addrs.empty()) choice.first_ipv4 = info.ipv4_addrs.front().text;
  return choice;
}

ArgResult<SendArguments> decode_send_arguments(const json::value& v) {
  return wrenfold::json::read_json_value<SendArguments>(v);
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
