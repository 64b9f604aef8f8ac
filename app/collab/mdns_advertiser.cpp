#include "app/collab/mdns_advertiser.hpp"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

#include "app/logging/log_setup.hpp"

namespace wrenfold::app::collab {

namespace {

constexpr auto kMdnsTarget = "app_lib::crdt_backend::mdns";

// Owns the daemon connection and its thread; callbacks run on that thread, or in the
// constructor before the thread starts.
class AvahiRegistration {
 public:
  explicit AvahiRegistration(std::uint16_t port) : port_(port), name_(avahi_strdup(kCollabInstanceName)) {}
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
    if (avahi_threaded_poll_start(poll_) < 0) return base::Err(std::string("Failed to start the mDNS event loop"));
    return {};
  }

 private:
  static void on_client(AvahiClient* client, AvahiClientState state, void* self) {
    auto* r = static_cast<AvahiRegistration*>(self);
    if (state == AVAHI_CLIENT_S_RUNNING) r->publish(client);
    else if (state == AVAHI_CLIENT_FAILURE) r->failure_ = avahi_strerror(avahi_client_errno(client));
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
      int added = avahi_entry_group_add_service(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AvahiPublishFlags(0), name_,
                                                kCollabServiceType, nullptr, nullptr, port_, "path=/", nullptr);
      if (added == AVAHI_ERR_COLLISION) {  // another service of this machine holds the name
        rename();
        continue;
      }
      if (added < 0 || avahi_entry_group_commit(group_) < 0) failure_ = avahi_strerror(avahi_client_errno(client));
      return;
    }
  }

  std::uint16_t port_;
  char* name_;
  AvahiThreadedPoll* poll_ = nullptr;
  AvahiClient* client_ = nullptr;
  AvahiEntryGroup* group_ = nullptr;
  std::optional<std::string> failure_;
};

}  // namespace

base::Result<std::shared_ptr<void>, std::string> register_collaboration_service(std::uint16_t port) {
  auto registration = std::make_shared<AvahiRegistration>(port);
  WF_TRY_VOID(registration->start());
  return std::shared_ptr<void>(std::move(registration));
}

}  // namespace wrenfold::app::collab
