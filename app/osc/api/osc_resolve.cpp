/*
 * Turns the references in OSC messages into items of the show. A finder switches on the selector
 * kind and returns either a pointer into the container it was given, valid only while that
 * container lives unchanged, or an error text. Cues have their own finder because their names are
 * computed from the category; categories, timers and destinations share one template. The
 * functions built on these reduce a find to its id text, resolve whole argument lists or produce a
 * UDP endpoint. The last two pick the acting user and the view mode through fallbacks.
 */
#include "app/osc/api/osc_resolve.hpp"

#include <charconv>
#include <cmath>

#include <boost/asio/ip/address.hpp>

#include "common/unicode/lower_case.hpp"
#include "common/unicode/white_space.hpp"

namespace wrenfold::osc {
namespace {

// An optional sign and digits only, within the signed 64-bit range.
std::optional<std::int64_t> parse_i64(std::string_view text) {
  // from_chars accepts a minus but no plus, so the plus is removed by hand: "+7" reads as 7.
  const bool plus = !text.empty() && text[0] == '+';
  if (plus) text.remove_prefix(1);
  // One sign at most: "+-2" is no number.
  if (text.empty() || text[0] == '+' || (text[0] == '-' && (plus || text.size() == 1))) return std::nullopt;
  std::int64_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up: "12x" stops at the x and fails, as does a number past the
  // 64-bit range.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

// Drops case, hyphens and spaces, so "LX-1.1", "lx 1.1" and "LX1.1" all become "lx1.1". Both sides
// of a comparison must pass through here.
std::string normalize_cue_name(std::string_view text) {
  const std::string lower = unicode::to_lower(unicode::trim_white_space(text));
  std::string out;
  for (char c : lower)
    if (c != ' ' && c != '-') out += c;
  return out;
}

// Unlike cue names, these keep their hyphens: "Front Light" equals "frontlight" but not
// "front-light".
std::string normalize_item_name(std::string_view text) { return unicode::to_lower(unicode::remove_white_space(text)); }

// What differs between the item lists that share the template: the wording of the errors and
// whether short names count.
struct ListLookup {
  std::string_view label;
  // Appended directly to the label, so it has to begin with a space.
  std::string_view empty_reference;
  bool shorthands = false;
};

// The first match in list order wins. name_of and short_of supply the texts to compare, which lets
// one body serve item types with different fields.
template <class T, class NameOf, class ShortOf>
OscResult<const T*> find_by_reference(const std::vector<T>& items, const ItemReference& ref, const ListLookup& lookup,
                                      NameOf name_of, ShortOf short_of) {
  const std::string label(lookup.label);
  switch (ref.kind) {
    case OscSelectorKind::Id: {
      // White space around the id is ignored, while the not-found text quotes the reference as it
      // was given.
      auto id = Uuid::parse(unicode::trim_white_space(ref.text));
      if (!id) return osc_fail(label + " id must be a valid UUID");
      for (const auto& item : items)
        if (item.id == *id) return &item;
      return osc_fail(label + " " + ref.text + " was not found");
    }
    case OscSelectorKind::Index: {
      const auto index = parse_i64(ref.text);
      if (!index || *index <= 0) return osc_fail(label + " index must be a positive integer (1-based)");
      // The sign was tested above, so the cast keeps the value. With three items, index 3 gives
      // items[2] and index 4 is out of range.
      if (static_cast<std::uint64_t>(*index) > items.size())
        return osc_fail(label + " index " + std::to_string(*index) + " is out of range");
      return &items[static_cast<std::size_t>(*index - 1)];
    }
    case OscSelectorKind::Name:
    case OscSelectorKind::Shorthand: {
      if (ref.text.empty()) return osc_fail(label + std::string(lookup.empty_reference));
      // Name and Shorthand take the same path: either kind may match a full name or, where the
      // list allows it, a short one.
      const std::string wanted = normalize_item_name(ref.text);
      for (const auto& item : items)
        if (normalize_item_name(name_of(item)) == wanted) return &item;
      // A second pass, so a full name anywhere in the list beats a short name earlier in it.
      if (lookup.shorthands)
        for (const auto& item : items)
          if (normalize_item_name(short_of(item)) == wanted) return &item;
      return osc_fail(label + " \"" + ref.text + "\" was not found");
    }
  }
  return osc_fail(label + " was not found");
}

// Fills the template's last parameter for lists without short names; their false flag keeps it
// from being called.
constexpr auto kNoShorthand = [](const auto&) { return std::string(); };

}  // namespace

// Category "LX" and number "1.1" give "LX-1.1". A cue whose category is not in the show is named
// by its number alone.
std::string cue_display_name(const ShowFile& show, const CueState& cue) {
  for (const auto& category : show.cueCategories)
    if (category.id == cue.cueCategory) return category.shortHand + "-" + cue.cueNumber;
  return cue.cueNumber;
}

// Follows the same rules as the template, but needs the whole show because a cue's name depends on
// its category.
OscResult<const CueState*> resolve_cue_reference(const ShowFile& show, const ItemReference& ref) {
  switch (ref.kind) {
    case OscSelectorKind::Id: {
      auto id = Uuid::parse(unicode::trim_white_space(ref.text));
      if (!id) return osc_fail("Cue id must be a valid UUID");
      for (const auto& cue : show.cues)
        if (cue.id == *id) return &cue;
      return osc_fail("Cue " + ref.text + " was not found");
    }
    case OscSelectorKind::Index: {
      const auto index = parse_i64(ref.text);
      if (!index || *index < 1) return osc_fail("Cue index must be a positive integer (1-based)");
      if (static_cast<std::uint64_t>(*index) > show.cues.size())
        return osc_fail("Cue index " + std::to_string(*index) + " is out of range");
      // Counts the cues as they are stored in this show, so the caller must have them in cue order
      // for the index to mean the position a user sees.
      return &show.cues[static_cast<std::size_t>(*index - 1)];
    }
    case OscSelectorKind::Name:
    case OscSelectorKind::Shorthand: {
      if (ref.text.empty())
        return osc_fail("Cue reference must be a UUID, a cue name (e.g. \"LX-1.1\"), or a 1-based index");
      const std::string wanted = normalize_cue_name(ref.text);
      // The display name is rebuilt for each cue compared, so a renamed category takes effect at
      // once. The first match wins.
      for (const auto& cue : show.cues)
        if (normalize_cue_name(cue_display_name(show, cue)) == wanted) return &cue;
      return osc_fail("Cue \"" + ref.text + "\" was not found");
    }
  }
  return osc_fail("Cue was not found");
}

OscResult<const CueCategory*> find_cue_category_by_reference(const std::vector<CueCategory>& items,
                                                             const ItemReference& ref) {
  return find_by_reference(items, ref, {"Cue category", " reference must be a UUID, full name, or shorthand", true},
                           [](const CueCategory& c) { return c.fullName; },
                           [](const CueCategory& c) { return c.shortHand; });
}

OscResult<const TimerDefinition*> find_timer_by_reference(const std::vector<TimerDefinition>& items,
                                                          const ItemReference& ref) {
  return find_by_reference(items, ref, {"Timer", " reference must be a UUID or full name", false},
                           [](const TimerDefinition& t) { return t.name; }, kNoShorthand);
}

OscResult<const NetworkDestination*> find_network_destination_by_reference(
    const std::vector<NetworkDestination>& items, const ItemReference& ref) {
  return find_by_reference(items, ref, {"Network destination", " reference must be a UUID or full name", false},
                           [](const NetworkDestination& d) { return d.name; }, kNoShorthand);
}

// Returns the id as text instead of a pointer, so the result can outlive the show.
OscResult<std::string> resolve_osc_item(const ShowFile& show, OscResourceKind kind, const ItemReference& ref) {
  // Generic because each finder returns a pointer to a different type; all of these types have an
  // id.
  auto id_of = [](const auto& found) -> OscResult<std::string> {
    if (!found) return found.failure();
    return (*found)->id.to_string();
  };
  switch (kind) {
    case OscResourceKind::Cue: return id_of(resolve_cue_reference(show, ref));
    case OscResourceKind::CueCategory: return id_of(find_cue_category_by_reference(show.cueCategories, ref));
    case OscResourceKind::Timer: return id_of(find_timer_by_reference(show.settings.timers, ref));
    case OscResourceKind::NetworkDestination:
      return id_of(find_network_destination_by_reference(show.settings.networkDestinations, ref));
    // List resources and the like have no single item to resolve.
    default: return osc_fail("Unknown OSC resource: " + std::string(resource_variant_name(kind)));
  }
}

// Works in two passes: each argument is first checked and turned into reference texts, then the
// texts are resolved in order. The first failure in either pass ends the call without ids.
// Repeated references give repeated ids.
OscResult<std::vector<std::string>> resolve_cue_reference_args(const OscArgs& args, OscSelectorKind kind,
                                                               const ShowFile& show) {
  // No arguments at all is a success with an empty list, unlike arguments that turn out to hold no
  // reference, which fail below.
  if (args.empty()) return std::vector<std::string>{};
  std::vector<std::string> refs;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    const std::string what = kind == OscSelectorKind::Id     ? "a cue UUID"
                             : kind == OscSelectorKind::Name ? "a cue name"
                                                             : "a 1-based integer cue index";
    const std::string error_a = "Argument " + n + " must be a cue UUID string";
    const std::string error_b = "Argument " + n + " must be " + what;
    // An integer is taken as text for a name as well: 5 can match a cue whose display name is "5".
    // Only an id cannot be given as a number.
    auto integer = [&](std::int64_t v) -> OscStatus {
      if (kind == OscSelectorKind::Id) return osc_fail(error_a);
      refs.push_back(std::to_string(v));
      return {};
    };
    auto floating = [&](double v) -> OscStatus {
      // Accepts whole values only, so 2.0 passes and 2.5 fails. The finite test is needed for
      // infinities, which equal their own floor.
      if (!std::isfinite(v) || v != std::floor(v)) return osc_fail(error_b);
      if (kind == OscSelectorKind::Id) return osc_fail(error_a);
      refs.push_back(saturated_integer_text(v));
      return {};
    };
    // The lambdas with exact types win over the generic last one, which therefore gets just the
    // remaining argument types and refuses them.
    OscStatus status = std::visit(
        Overload{[&](std::int32_t v) { return integer(v); }, [&](std::int64_t v) { return integer(v); },
                 [&](float v) { return floating(v); }, [&](double v) { return floating(v); },
                 [&](const std::string& raw) -> OscStatus {
                   const std::string s = to_valid_utf8(raw);
                   // One string may carry several names: "LX-1, ,LX-2" adds "LX-1" and "LX-2", and
                   // the blank piece is skipped.
                   if (kind == OscSelectorKind::Name) {
                     std::size_t start = 0;
                     // At the last piece comma is set to the size, so start becomes size + 1 and
                     // ends the loop. A start equal to the size is the empty piece after a
                     // trailing comma.
                     while (start <= s.size()) {
                       auto comma = s.find(',', start);
                       if (comma == std::string::npos) comma = s.size();
                       const auto piece = unicode::trim_white_space(std::string_view(s).substr(start, comma - start));
                       if (!piece.empty()) refs.emplace_back(piece);
                       start = comma + 1;
                     }
                     return {};
                   }
                   const std::string trimmed(unicode::trim_white_space(s));
                   // Checks the form only, so that the error can name the argument. For an index,
                   // "-3" passes here and is refused by the lookup as not positive.
                   const bool fits = kind == OscSelectorKind::Id ? Uuid::parse(trimmed).ok() : parse_i64(trimmed).has_value();
                   if (!fits) return osc_fail(error_b);
                   refs.push_back(trimmed);
                   return {};
                 },
                 [&](const auto&) -> OscStatus { return osc_fail(error_b); }},
        args[i].value);
    if (!status) return status.failure();
  }
  // Happens when the name strings held nothing but commas and white space.
  if (refs.empty()) return osc_fail("No cue references were supplied in the arguments");
  std::vector<std::string> ids;
  for (const auto& text : refs) {
    auto cue = resolve_cue_reference(show, ItemReference{text, kind});
    if (!cue) return cue.failure();
    ids.push_back((*cue)->id.to_string());
  }
  return ids;
}

// The argument refers to a destination saved in the show, whose address and port are both optional
// and are checked in that order.
OscResult<boost::asio::ip::udp::endpoint> resolve_subscription_destination(const ShowFile& show, const OscArg& arg) {
  auto ref = resolve_item_reference(arg, false);
  if (!ref) return ref.failure();
  auto found = find_network_destination_by_reference(show.settings.networkDestinations, *ref);
  if (!found) return found.failure();
  const NetworkDestination& d = **found;
  if (!d.ipAddress) return osc_fail("Network destination has no IP address");
  boost::system::error_code ec;
  // The error code overload reports a bad address without throwing. It parses literals only and
  // looks up no host names, so "localhost" fails.
  const auto address = boost::asio::ip::make_address(*d.ipAddress, ec);
  if (ec) return osc_fail("Network destination has an invalid IP address: invalid IP address syntax");
  if (!d.port) return osc_fail("Network destination has no port");
  return boost::asio::ip::udp::endpoint(address, *d.port);
}

// Finds the id in a value shaped like the answers of a read. A timer's answer nests the item under
// "definition", so this must change together with read_resource. Other shapes and the list
// resources give nothing.
std::optional<std::string> osc_item_id_of_value(OscResourceKind kind, const boost::json::value& value) {
  const boost::json::value* holder = &value;
  if (kind == OscResourceKind::Timer) {
    const auto* obj = value.if_object();
    holder = obj ? obj->if_contains("definition") : nullptr;
  } else if (kind != OscResourceKind::Cue && kind != OscResourceKind::CueCategory &&
             kind != OscResourceKind::NetworkDestination) {
    return std::nullopt;
  }
  if (holder == nullptr || !holder->is_object()) return std::nullopt;
  const auto* id = holder->as_object().if_contains("id");
  if (id == nullptr || !id->is_string()) return std::nullopt;
  return std::string(id->get_string());
}

// The first name that is present wins, whether or not the show has settings for it.
std::string active_osc_username(const OscUserSources& users, const ShowFile& show) {
  if (users.collaboration_username) return *users.collaboration_username;
  if (users.settings_username) return *users.settings_username;
  if (show.defaultUsername) return *show.defaultUsername;
  return "__default__";
}

// Here a name must also have settings in the show. If collaboration user A has none and default
// user B does, B's mode is used, although active_osc_username still answers A. The settings name
// is tried only when there is no collaboration name.
ShowViewMode current_user_view_mode(const OscUserSources& users, const ShowFile& show) {
  const auto& all = show.userSettingsByUsername;
  std::optional<std::string> user = users.collaboration_username ? users.collaboration_username : users.settings_username;
  auto it = user ? all.find(*user) : all.end();
  if (it == all.end() && show.defaultUsername) it = all.find(*show.defaultUsername);
  // With no usable name, the first entry of the map decides; edit mode is left for a show without
  // any user settings.
  if (it == all.end()) it = all.begin();
  if (it == all.end()) return ShowViewMode::editMode;
  return it->second.viewSettings.showViewMode;
}

}  // namespace wrenfold::osc
