/*
 * Binds NetworkDestination to its JSON form through a field table that the record codec reads, and
 * builds the destination used by the default settings. The checking function runs the same codec
 * over a JSON value and reports only whether it reads.
 */
#include "common/settings/network_destination.hpp"

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct RecordTraits<NetworkDestination> {
  static constexpr std::string_view name = "NetworkDestination";
  // Table order is also element order in the array form, so moving an entry changes which element
  // fills which member.
  static constexpr auto fields = std::make_tuple(
      required("id", &NetworkDestination::id), defaulted("name", &NetworkDestination::name),
      nullable("ipAddress", &NetworkDestination::ipAddress), nullable("port", &NetworkDestination::port));
};
}  // namespace wrenfold::json

namespace wrenfold {

WF_JSON_RECORD(NetworkDestination)

std::string default_network_destination_name() { return "Device 1"; }

NetworkDestination default_network_destination() {
  NetworkDestination d;
  // Name, address and port keep their member initialisers.
  d.id = Uuid::from_literal("00000000-0000-4000-8000-000000000002");
  return d;
}

base::Result<void, std::string> deserialize_network_destination(const boost::json::value& value, std::string_view kind,
                                                                std::string_view id) {
  return json::check_json_value<NetworkDestination>(kind, id, value);
}

}  // namespace wrenfold
