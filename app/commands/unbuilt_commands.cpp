// Commands of parts of the application that are not built yet. Each decodes its declared
// arguments like any command, then answers an error naming what is missing; none pretends to
// have done its work.
#include <functional>
#include <vector>

#include "app/commands/command_table.hpp"

namespace wrenfold::app {

namespace json = boost::json;

namespace {

struct ArgSpec {
  const char* key;
  std::function<ArgResult<bool>(const Args&, std::string_view)> check;
};

template <class T, class Decode>
ArgSpec required(const char* key, Decode decode) {
  return {key, [decode](const Args& a, std::string_view k) -> ArgResult<bool> {
            auto v = a.required<T>(k, decode);
            if (!v) return base::Err(v.error());
            return true;
          }};
}
template <class T, class Decode>
ArgSpec optional(const char* key, Decode decode) {
  return {key, [decode](const Args& a, std::string_view k) -> ArgResult<bool> {
            auto v = a.optional<T>(k, decode);
            if (!v) return base::Err(v.error());
            return true;
          }};
}

void add(CommandTable& t, const char* name, std::vector<ArgSpec> specs, std::string missing) {
  t[name] = SyncBody([specs = std::move(specs), missing = std::move(missing)](CommandCall& call) -> CommandResult {
    Args args(call);
    for (const auto& spec : specs) {
      auto checked = spec.check(args, spec.key);
      if (!checked) return failed(checked.error());
    }
    return failed(missing);
  });
}

const std::string kCollab = "Live collaboration is not built yet";

}  // namespace

void add_unbuilt_commands(CommandTable& t) {
  auto bytes = [](const char* k) { return required<std::string>(k, decode_bytes); };
  auto u16 = [](const char* k) { return required<std::uint16_t>(k, decode_u16); };

  add(t, "start_collaboration_server_command", {}, kCollab);
  add(t, "save_and_start_collaboration_server_command",
      {required<ShowFile>("showFile", decode_show_file), bytes("pdfData")}, kCollab);
  add(t, "stop_collaboration_server_command", {}, kCollab);
  add(t, "find_mdns_servers_command", {}, kCollab);
  add(t, "join_collaboration_server_command", {required<Ipv4Text>("address", decode_ipv4), u16("port")}, kCollab);
  add(t, "get_collaboration_role_command", {}, kCollab);
  add(t, "get_collaboration_client_count_command", {}, kCollab);
  add(t, "get_active_collaboration_usernames_command", {}, kCollab);
  add(t, "get_effective_username_command", {}, kCollab);
  add(t, "get_collab_server_socket_address_command", {}, kCollab);
}

}  // namespace wrenfold::app
