// Subscriptions: after every change each registered subscription is read again from one
// snapshot of the document and told of a changed value; an item that is gone ends it.
//
// A show or session that cannot be read at the moment skips the round: every item subscription
// would otherwise fail its read and end with a final notice telling its target that the item
// was deleted, which it was not. The next change that leaves the state readable notifies as
// usual.
#include <map>
#include <optional>
#include <vector>

#include "app/osc/document/osc_extension.hpp"
#include "common/json/json_writer.hpp"

namespace wrenfold::osc {

void OscExtension::end_subscription(const OscSubscription& s) {
  const OscEndpoint target = s.destination.value_or(s.subscriber);
  send_subscription_response(target, s.get_address, s.id,
                             boost::json::object{{"deleted", true}, {"subscriptionEnded", true}});
  subscriptions_.erase(s.id);
}

void OscExtension::notify_subscriptions() {
  if (subscriptions_.empty()) return;
  // One snapshot for the whole round: every subscription sees the same state. A state that
  // cannot be read right now skips the round rather than ending every item subscription.
  auto snapshot = read_snapshot();
  if (!snapshot) {
    log(OscLogLevel::Warning, "handle_osc_messages", "Skipped an OSC subscription round: " + snapshot.error());
    return;
  }
  const SnapshotSource source = [&snapshot] { return snapshot; };
  // Many subscriptions watch the same resource (every client the cue list): within a round each
  // address is read, and its value's text made, once.
  struct Read {
    std::optional<OscResult<boost::json::value>> value;
    std::optional<std::string> text;
  };
  std::map<std::string, Read> reads;
  std::vector<OscSubscription> round;
  round.reserve(subscriptions_.size());
  for (const auto& [id, s] : subscriptions_) round.push_back(s);
  for (const auto& s : round) {
    const OscEndpoint target = s.destination.value_or(s.subscriber);
    std::string address = s.get_address;
    const auto route = parse_osc_resource_route(s.get_address);
    const bool item_route = route && route->selector_kind && is_item_resource(route->resource);
    if (item_route && s.item_id)
      address = std::string(kOscRoot) + std::string(resource_word(route->resource)) + "/id/" + *s.item_id + "/get";
    auto [at, first] = reads.try_emplace(address);
    Read& read = at->second;
    if (first) read.value = get_osc_resource(OscMessage{address, {}}, source);
    if (!read.value) continue;
    if (!*read.value) {
      if (item_route) end_subscription(s);
      continue;
    }
    const boost::json::value& value = **read.value;
    if (value == s.last_value) continue;
    if (!read.text) read.text = json::to_compact_text(value);
    if (send_subscription_text(target, s.get_address, s.id, *read.text))
      if (auto live = subscriptions_.find(s.id); live != subscriptions_.end()) live->second.last_value = value;
  }
}

}  // namespace wrenfold::osc
