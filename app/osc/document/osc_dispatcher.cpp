// The OSC API dispatcher: resource reads, subscribe, the fixed addresses (test, version,
// unsubscribe, timer controls, mode and view) and resource writes; anything else is handed
// back unhandled for the UI behaviours.
//
// Any endpoint may end any subscription by its id, and one client may hold as many of the
// show's 256 subscriptions as are free: OSC carries no identity (a client may send from a new
// port, or a new host, with every message), the same peers may write and delete the cues
// themselves, and the show's cap already bounds the memory, so refusing either guarded nothing.
#include <array>
#include <chrono>

#include "app/osc/api/osc_resolve.hpp"
#include "app/osc/document/osc_extension.hpp"
#include "app/osc/document/osc_log_target.hpp"
#include "common/json/json_writer.hpp"
#include "common/transforms/session_transforms.hpp"
#include "common/transforms/show_commands.hpp"
#include "common/frontend_events/frontend_event.hpp"

namespace wrenfold::osc {

namespace {

// Gives the stored mode name for a number or a word, or nothing when neither fits. The views
// returned point at string literals, so they outlive the local array.
std::optional<std::string_view> mode_of_value(const boost::json::value& v) {
  constexpr std::array<std::string_view, 3> kModes{"editMode", "performanceMode", "customizeViewMode"};
  if (v.is_number()) {
    const double d = v.to_number<double>();
    // The comparison is exact: 1.0 gives performanceMode, while 1.5, 3 and NaN match nothing.
    for (std::size_t i = 0; i < kModes.size(); ++i)
      if (d == static_cast<double>(i)) return kModes[i];
    return std::nullopt;
  }
  if (!v.is_string()) return std::nullopt;
  std::string word;
  // Keeps ASCII letters and digits, lowers the letters and drops everything else, so "Customize
  // View-Mode" becomes "customizeviewmode". A digit sent as a string, such as "1", stays a word
  // and is not taken as a mode number.
  for (char c : v.get_string()) {
    if (c >= 'A' && c <= 'Z') word += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) word += c;
  }
  if (word == "edit" || word == "editmode") return kModes[0];
  if (word == "performance" || word == "performancemode") return kModes[1];
  if (word == "customize" || word == "customizemode" || word == "customizeviewmode") return kModes[2];
  return std::nullopt;
}

// Unlike the mode words, nothing is skipped here: "PDF" equals "pdf", but "p-d-f" does not. The
// length test also keeps b[i] in range.
bool equals_ascii_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// The order of the tests decides who answers: cached reads, reads, subscribe, the fixed addresses,
// resource writes, then timer, mode and view controls. The last three are reached only when the
// address parses as no resource route.
OscOutcome OscExtension::handle_osc_messages(const OscMessage& message, const OscEndpoint& sender) {
  const std::string& address = message.address;
  // Cached texts are stored by address alone, so a message with arguments must not be answered
  // from them.
  if (message.args.empty()) {
    if (const std::string* text = cached_read(address)) {
      send_api_response(sender, address, *text);
      return OscOutcome::handled();
    }
  }
  // Holds the snapshot the read really used, so its text is remembered with that state. It stays
  // null when the read never asks for one, and remember_read then stores nothing.
  std::shared_ptr<const OscReadSnapshot> read_from;
  auto source = [this, &read_from] {
    auto snapshot = read_snapshot();
    if (snapshot) read_from = *snapshot;
    return snapshot;
  };
  // The outer optional says whether the address is a read at all, the inner result whether the
  // read worked. A failed read ends here and does not fall through to the writes.
  if (auto read = get_osc_resource(message, source)) {
    if (!*read) return OscOutcome::failed(read->error());
    std::string text = json::to_compact_text(**read);
    remember_read(read_from, address, text);
    send_api_response(sender, address, std::move(text));
    return OscOutcome::handled();
  }
  const auto route = parse_osc_resource_route(address);
  if (route && route->verb == "subscribe") return subscribe(message, *route, sender);
  if (address == "/wrenfold/test") {
    host_.emit_to_document_windows(frontend_event_name(FrontendEvent::Message), boost::json::value("Test OSC message received: " +
                                                                 describe_osc_arguments(message.args)));
    return OscOutcome::handled();
  }
  if (address == "/wrenfold/version") return version(message, sender);
  if (address == "/wrenfold/unsubscribe") return unsubscribe(message, sender);
  if (route) return resource_write(message, *route);

  std::string_view control = address;
  // "/wrenfold/timer/start/index" is matched as "/wrenfold/timer/start" with the index flag set.
  // The size test keeps the subtraction from wrapping.
  const bool index_form = control.size() >= 6 && control.substr(control.size() - 6) == "/index";
  if (index_form) control.remove_suffix(6);
  constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kTimerControls{
      {{"/wrenfold/timer/start", "startTimer"}, {"/wrenfold/timer/stop", "stopTimer"}, {"/wrenfold/timer/reset", "resetTimer"}}};
  for (const auto& [timer_address, transform] : kTimerControls)
    if (control == timer_address) return timer_control(message, transform, index_form);

  constexpr std::array<std::string_view, 4> kModeAddresses{"/wrenfold/mode", "/wrenfold/mode/edit",
                                                           "/wrenfold/mode/performance", "/wrenfold/mode/customize"};
  constexpr std::array<std::string_view, 4> kViewAddresses{"/wrenfold/view", "/wrenfold/view/pdf", "/wrenfold/view/table",
                                                           "/wrenfold/view/next"};
  // Compares the whole address and not the shortened control, so "/wrenfold/mode/index" is left
  // unhandled.
  for (auto a : kModeAddresses)
    if (address == a) return mode_or_view(message, true);
  for (auto a : kViewAddresses)
    if (address == a) return mode_or_view(message, false);
  return OscOutcome::not_handled();
}

// A reply that cannot be sent is only logged and the request still counts as handled, whereas
// unsubscribe reports it as a failure.
OscOutcome OscExtension::version(const OscMessage& message, const OscEndpoint& sender) {
  if (!message.args.empty()) return OscOutcome::failed(expected_arguments_text(0));
  auto outcome = send_message(sender, OscMessage{"/wrenfold/version", {OscArg{host_.version_text()}}});
  if (!outcome) log(OscLogLevel::Error, kOscLogTarget, "Failed to send OSC version response: " + outcome.error().text);
  return OscOutcome::handled();
}

OscOutcome OscExtension::unsubscribe(const OscMessage& message, const OscEndpoint& sender) {
  // A missing first argument and one that is not a string get the same error. Further arguments
  // are ignored.
  const auto* id = message.args.empty() ? nullptr : std::get_if<std::string>(&message.args[0].value);
  if (id == nullptr) return OscOutcome::failed("Subscription ID is required");
  auto it = subscriptions_.find(*id);
  if (it == subscriptions_.end()) return OscOutcome::failed("Subscription ID was not found");
  // The subscription is gone before the reply goes out, so a failed send does not bring it back.
  subscriptions_.erase(it);
  auto outcome = send_message(sender, OscMessage{osc_reply_address(message.address), {OscArg{*id}}});
  if (!outcome) return OscOutcome::failed(outcome.error().text);
  return OscOutcome::handled();
}

// Nothing is stored until the arguments, the destination and a first read have all succeeded, so a
// refused request leaves no subscription behind.
OscOutcome OscExtension::subscribe(const OscMessage& message, const OscResourceRoute& route, const OscEndpoint& sender) {
  const auto& args = message.args;
  if (args.size() != 1 && args.size() != 2) return OscOutcome::failed("Expected 1 or 2 argument(s)");
  const auto* id = std::get_if<std::string>(&args[0].value);
  if (id == nullptr || id->empty()) return OscOutcome::failed("A non-empty subscription ID is required");
  // IDs are unique across the show and not per sender, because the map is keyed by ID alone.
  if (subscriptions_.contains(*id)) return OscOutcome::failed("Subscription ID is already in use by this show");
  if (subscriptions_.size() >= kMaxOscSubscriptions)
    return OscOutcome::failed("The maximum number of OSC subscriptions has been reached");

  std::optional<OscEndpoint> destination;
  // The show is read here just to resolve the optional second argument; without it, destination
  // stays empty.
  if (args.size() == 2) {
    auto show = read_typed_show();
    if (!show) return OscOutcome::failed("Could not read show state: " + show.error());
    auto resolved = resolve_subscription_destination(*show, args[1]);
    if (!resolved) return OscOutcome::failed(resolved.error());
    destination = *resolved;
  }
  constexpr std::string_view kSuffix = "/subscribe";
  const std::string& address = message.address;
  // The size test must come first, or the subtraction would wrap and substr would throw.
  if (address.size() < kSuffix.size() || address.substr(address.size() - kSuffix.size()) != kSuffix)
    return OscOutcome::failed("Unknown OSC subscription resource");
  // Swaps the ten characters of "/subscribe" for "/get", so the subscription reads the same
  // resource that a plain get of that address would.
  const std::string get_address = address.substr(0, address.size() - kSuffix.size()) + "/get";
  auto read = get_osc_resource(OscMessage{get_address, {}}, [this] { return read_snapshot(); });
  if (!read) return OscOutcome::failed("Unknown OSC subscription resource");
  if (!*read) return OscOutcome::failed(read->error());

  // The value just read becomes last_value and is also what the first response carries.
  OscSubscription subscription{*id, get_address, std::nullopt, **read, sender, destination};
  // The item ID is taken from the value read and not from the address.
  if (route.selector_kind && is_item_resource(route.resource))
    subscription.item_id = osc_item_id_of_value(route.resource, **read);
  subscriptions_.emplace(*id, subscription);
  send_subscription_response(sender, address, *id, subscription.last_value);
  // When the destination is the sender itself, one response is enough. Send failures are logged by
  // the helper and do not undo the subscription.
  if (destination && *destination != sender) send_subscription_response(*destination, address, *id, subscription.last_value);
  return OscOutcome::handled();
}

// The timer is looked up in the show's settings, but the change is made to the session document,
// so the commit carries a session and no show.
OscOutcome OscExtension::timer_control(const OscMessage& message, std::string_view transform, bool index_form) {
  auto show = read_typed_show();
  if (!show) return OscOutcome::failed(show.error());
  if (message.args.empty()) return OscOutcome::failed("Timer reference is required");
  auto ref = resolve_item_reference(message.args[0], index_form);
  if (!ref) return OscOutcome::failed(ref.error());
  auto timer = find_timer_by_reference(show->settings.timers, *ref);
  if (!timer) return OscOutcome::failed(timer.error());
  auto session = read_state_value(CrdtDocKind::Session, "");
  if (!session) return OscOutcome::failed(session.error());
  // The transform is given the timer's own ID, however the message referred to it, and the host's
  // clock time in milliseconds.
  auto next = transforms::dispatch_session_transform(
      std::move(*session), transform, boost::json::array{boost::json::value((*timer)->id.to_string()), epoch_ms(host_.now())});
  if (!next) return OscOutcome::failed(next.error());
  return commit({std::nullopt, std::move(*next), false, false});
}

// Serves both address families: mode selects which setting is filled in, and the rest is shared.
// The show is read twice, typed to find the active user and as raw JSON for the command to change.
OscOutcome OscExtension::mode_or_view(const OscMessage& message, bool mode) {
  auto show = read_typed_show();
  if (!show) return OscOutcome::failed(show.error());
  auto show_value = read_state_value(CrdtDocKind::Show, "");
  if (!show_value) return OscOutcome::failed(show_value.error());
  const std::string user = active_osc_username(user_sources(), *show);
  const std::string& address = message.address;
  boost::json::object settings;
  if (mode) {
    std::optional<std::string_view> chosen;
    // The addresses that name a mode ignore any arguments; only plain "/wrenfold/mode" needs
    // exactly one.
    if (address == "/wrenfold/mode/edit") chosen = "editMode";
    else if (address == "/wrenfold/mode/performance") chosen = "performanceMode";
    else if (address == "/wrenfold/mode/customize") chosen = "customizeViewMode";
    else {
      if (message.args.size() != 1) return OscOutcome::failed(expected_arguments_text(1));
      chosen = mode_of_value(osc_args_to_json(message.args[0]));
      if (!chosen)
        return OscOutcome::failed(
            "Invalid mode. Must be 0 (edit mode), 1 (performance mode), 2 (customize view mode), or \"edit\", "
            "\"performance\", or \"customize\"");
    }
    settings["showViewMode"] = *chosen;
  } else {
    // Stays "pdf" when any level of the user's saved settings is missing or of another type, so
    // "next" then leads to the table. It is a copy because show_value is moved from below.
    std::string current = "pdf";
    if (const auto* users = show_value->as_object().if_contains("userSettingsByUsername"); users && users->is_object())
      if (const auto* entry = users->as_object().if_contains(user); entry && entry->is_object())
        if (const auto* view = entry->as_object().if_contains("viewSettings"); view && view->is_object())
          if (const auto* window = view->as_object().if_contains("currentWindow"); window && window->is_string())
            current = std::string(window->get_string());
    std::string window;
    if (address == "/wrenfold/view/pdf") window = "pdf";
    else if (address == "/wrenfold/view/table") window = "table";
    else if (address == "/wrenfold/view/next") window = current == "pdf" ? "table" : "pdf";
    else {
      if (message.args.size() != 1) return OscOutcome::failed(expected_arguments_text(1));
      const auto v = osc_args_to_json(message.args[0]);
      // Numbers must be exactly 0 or 1; a value such as 0.5 ends in the error below.
      if (v.is_number() && v.to_number<double>() == 0.0) window = "pdf";
      else if (v.is_number() && v.to_number<double>() == 1.0) window = "table";
      else if (v.is_string() && equals_ascii_ignoring_case(v.get_string(), "pdf")) window = "pdf";
      else if (v.is_string() && equals_ascii_ignoring_case(v.get_string(), "table")) window = "table";
      else return OscOutcome::failed("View must be 0 (PDF view), 1 (table view), \"pdf\", or \"table\"");
    }
    settings["currentWindow"] = window;
  }
  // The settings object holds just the one key chosen above.
  auto next = transforms::apply_osc_set_command("setDisplaySettingsForUser", std::move(*show_value),
                                                boost::json::array{boost::json::value(user), std::move(settings)});
  if (!next) return OscOutcome::failed(next.error());
  return commit({std::move(*next), std::nullopt, false, true});
}

}  // namespace wrenfold::osc
