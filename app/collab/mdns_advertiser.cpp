#include "app/collab/mdns_advertiser.hpp"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/defs.h>
#include <avahi-common/domain.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "app/logging/log_setup.hpp"

namespace wrenfold::app::collab {

namespace {

constexpr auto kMdnsTarget = "app_lib::crdt_backend::mdns";
// The time to live of every record we publish. Avahi's add_service gives its own (75 min for the
// service records), so the records are published one by one.
constexpr std::uint32_t kRecordTtl = 60;
constexpr const char* kServiceEnumeration = "_services._dns-sd._udp.local";

// A name in DNS wire form from its labels (each at most 63 bytes, which service and host names
// are).
std::string wire_name(const std::vector<std::string_view>& labels) {
  std::string out;
  for (auto label : labels) {
    out.push_back(static_cast<char>(label.size()));
    out.append(label);
  }
  out.push_back('\0');
  return out;
}

// The labels of a dotted name without escapes (a host name, a service type).
std::vector<std::string_view> labels_of(std::string_view name) {
  std::vector<std::string_view> labels;
  for (std::size_t start = 0; start < name.size();) {
    const std::size_t dot = std::min(name.find('.', start), name.size());
    labels.push_back(name.substr(start, dot - start));
    start = dot + 1;
  }
  return labels;
}

std::string big_endian16(std::uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xff)}; }

// Owns the daemon connection and its thread; callbacks run on that thread, or in the
// constructor before the thread starts.
class AvahiRegistration {
 public:
  AvahiRegistration(std::uint16_t port, std::optional<unsigned> interface)
      : port_(port), interface_(interface), name_(avahi_strdup(kCollabInstanceName)) {}
  ~AvahiRegistration() {
    if (poll_) avahi_threaded_poll_stop(poll_);
    if (client_) avahi_client_free(client_);  // frees the entry group too
    if (poll_) avahi_threaded_poll_free(poll_);
    avahi_free(name_);
  }
  AvahiRegistration(const AvahiRegistration&) = delete;
  AvahiRegistration& operator=(const AvahiRegistration&) = delete;

  base::Result<void, std::string> start() {
    poll_ = avahi_threaded_poll_new();
    if (!poll_) return base::Err(std::string("Failed to create the mDNS event loop"));
    int error = 0;
    client_ = avahi_client_new(avahi_threaded_poll_get(poll_), AvahiClientFlags(0),
                               &AvahiRegistration::on_client, this, &error);
    if (!client_) return base::Err(std::string(avahi_strerror(error)));
    if (failure_) return base::Err(*failure_);
    // From here on a failure has no caller to return to: it is logged. Set before the thread
    // starts, which is what orders it before the thread's reads.
    advertising_ = true;
    if (avahi_threaded_poll_start(poll_) < 0) return base::Err(std::string("Failed to start the mDNS event loop"));
    return {};
  }

 private:
  // The SRV record names the daemon's host. When that name changes (set anew, or renamed after a
  // collision with another host) the daemon registers it again: our records are withdrawn
  // meanwhile and published again, naming the new host, once it runs.
  static void on_client(AvahiClient* client, AvahiClientState state, void* self) {
    auto* r = static_cast<AvahiRegistration*>(self);
    switch (state) {
      case AVAHI_CLIENT_S_RUNNING: r->publish(client); break;
      case AVAHI_CLIENT_S_REGISTERING:
      case AVAHI_CLIENT_S_COLLISION:
        if (r->group_) avahi_entry_group_reset(r->group_);
        break;
      case AVAHI_CLIENT_FAILURE: r->failure_ = avahi_strerror(avahi_client_errno(client)); break;
      case AVAHI_CLIENT_CONNECTING: break;
    }
  }

  static void on_group(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self) {
    auto* r = static_cast<AvahiRegistration*>(self);
    if (state == AVAHI_ENTRY_GROUP_COLLISION) {
      r->rename();
      avahi_entry_group_reset(group);
      r->publish(avahi_entry_group_get_client(group));
    } else if (state == AVAHI_ENTRY_GROUP_FAILURE) {
      logging::target(kMdnsTarget)->warn("mDNS advertisement failed: {}",
                                         avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group))));
    }
  }

  void rename() {
    char* next = avahi_alternative_service_name(name_);
    avahi_free(name_);
    name_ = next;
    logging::target(kMdnsTarget)->info("mDNS service name taken; advertising as {}", name_);
  }

  void publish(AvahiClient* client) {
    if (!group_) group_ = avahi_entry_group_new(client, &AvahiRegistration::on_group, this);
    if (!group_) {
      failure_ = avahi_strerror(avahi_client_errno(client));
      return;
    }
    for (;;) {
      avahi_entry_group_reset(group_);
      int added = add_records(client);
      if (added == AVAHI_ERR_COLLISION) {  // another service of this machine holds the name
        rename();
        continue;
      }
      if (added < 0 || avahi_entry_group_commit(group_) < 0) {
        failure_ = avahi_strerror(avahi_client_errno(client));
        if (advertising_) logging::target(kMdnsTarget)->warn("mDNS advertisement failed: {}", *failure_);
      } else {
        logging::target(kMdnsTarget)->debug("mDNS service {} advertised on {}", name_, avahi_client_get_host_name_fqdn(client));
      }
      return;
    }
  }

  // What add_service would publish: the type's PTR to the instance, the instance's SRV (to this
  // host) and TXT, and the type in the service enumeration. The instance's records are unique,
  // so the daemon probes them and reports a collision.
  int add_records(AvahiClient* client) {
    char instance[AVAHI_DOMAIN_NAME_MAX];
    if (int joined = avahi_service_name_join(instance, sizeof instance, name_, kCollabServiceType, "local"); joined < 0)
      return joined;
    const std::string type = std::string(kCollabServiceType) + ".local";
    std::vector<std::string_view> instance_labels = labels_of(type);
    instance_labels.insert(instance_labels.begin(), name_);
    const char* host = avahi_client_get_host_name_fqdn(client);
    if (!host) return avahi_client_errno(client);
    const std::string srv = big_endian16(0) + big_endian16(0) + big_endian16(port_) + wire_name(labels_of(host));
    const std::string txt = std::string(1, '\6') + "path=/";
    const std::string to_instance = wire_name(instance_labels), to_type = wire_name(labels_of(type));
    struct Record {
      AvahiPublishFlags flags;
      const char* name;
      std::uint16_t type;
      const std::string& rdata;
    };
    const Record records[] = {
        {AvahiPublishFlags(0), type.c_str(), AVAHI_DNS_TYPE_PTR, to_instance},
        {AVAHI_PUBLISH_UNIQUE, instance, AVAHI_DNS_TYPE_SRV, srv},
        {AVAHI_PUBLISH_UNIQUE, instance, AVAHI_DNS_TYPE_TXT, txt},
        {AvahiPublishFlags(0), kServiceEnumeration, AVAHI_DNS_TYPE_PTR, to_type},
    };
    const AvahiIfIndex interface = interface_ ? AvahiIfIndex(*interface_) : AVAHI_IF_UNSPEC;
    for (const auto& r : records) {
      int added = avahi_entry_group_add_record(group_, interface, AVAHI_PROTO_INET, r.flags, r.name,
                                               AVAHI_DNS_CLASS_IN, r.type, kRecordTtl, r.rdata.data(), r.rdata.size());
      if (added < 0) return added;
    }
    return 0;
  }

  std::uint16_t port_;
  std::optional<unsigned> interface_;  // none: every interface
  char* name_;
  AvahiThreadedPoll* poll_ = nullptr;
  AvahiClient* client_ = nullptr;
  AvahiEntryGroup* group_ = nullptr;
  std::optional<std::string> failure_;
  bool advertising_ = false;
};

}  // namespace

std::optional<std::optional<unsigned>> advertised_interface(const boost::asio::ip::address_v4& bound) {
  if (bound.is_unspecified()) return std::optional<unsigned>();
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::optional<unsigned>> found;
  for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    const auto& in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
    if (ntohl(in.s_addr) != bound.to_uint()) continue;
    if (unsigned index = ::if_nametoindex(entry->ifa_name); index != 0)
      found = index;
  }
  ::freeifaddrs(list);
  return found;
}

base::Result<std::shared_ptr<void>, std::string> register_collaboration_service(std::uint16_t port,
                                                                                 const boost::asio::ip::address_v4& bound) {
  auto where = advertised_interface(bound);
  if (!where) return base::Err("No network interface holds the address " + bound.to_string());
  auto registration = std::make_shared<AvahiRegistration>(port, *where);
  WF_TRY_VOID(registration->start());
  return std::shared_ptr<void>(std::move(registration));
}

}  // namespace wrenfold::app::collab
