// The mDNS datagrams of collaboration discovery: the one PTR query the program sends itself,
// and the reading of responses into the servers they announce.
//
// A response is read as the chain it announces (the PTR of the collaboration service, the SRV
// of that instance, the A records of its host), not as "every A record of any response, with
// the port of its first SRV record whatever service that names": the browse hears all mDNS
// traffic of the network, and that rule would offer every printer and speaker that answers
// anything as a collaboration server, at the port of whatever service it announced first.
// Each server is reported once per response.
//
//   std::string query = build_mdns_query("_wrenfold_collaboration._tcp.local");
//   auto records = parse_mdns_response(datagram);              // none: malformed
//   for (auto& server : collaboration_servers(*records, "_wrenfold_collaboration._tcp.local")) ...
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wrenfold {

// A PTR question (type 12, class IN, unicast bit clear) for `name`, id 0, no other records.
std::string build_mdns_query(std::string_view name);

struct MdnsRecord {
  std::string name;  // dotted, without the final dot
  std::uint16_t type = 0;
  std::string target;                 // PTR: the instance; SRV: the host
  std::uint16_t port = 0;             // SRV
  std::array<std::uint8_t, 4> ipv4{};  // A
};
inline constexpr std::uint16_t kMdnsTypeA = 1, kMdnsTypePtr = 12, kMdnsTypeSrv = 33;

// Every answer, authority and additional record, in that order; none for a datagram that is not
// a well-formed DNS message (names that point forward or loop, lengths past the end).
std::optional<std::vector<MdnsRecord>> parse_mdns_response(std::string_view datagram);

struct FoundServer {
  std::string name;  // the host name of the address record
  std::string ip;
  std::uint16_t port = 0;
  friend bool operator==(const FoundServer&, const FoundServer&) = default;
};
// The servers of `service` that a response announces: each PTR for the service names an
// instance, whose SRV record gives the port and host, whose A records give the addresses.
// Records of other services (printers and the like) yield nothing.
std::vector<FoundServer> collaboration_servers(const std::vector<MdnsRecord>& records, std::string_view service);

}  // namespace wrenfold
