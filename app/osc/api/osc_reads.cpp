/*
 * Answers read messages from a snapshot and loads the typed show from JSON text. The address is
 * parsed and the arguments are checked before the snapshot source is called, so other messages and
 * malformed reads cost no snapshot. One switch then resolves the reference and builds the value,
 * and a failure on the way is returned with its text. The parsing functions reshape the document
 * for the typed reader and, on request, sort its cues.
 */
#include "app/osc/api/osc_reads.hpp"

#include "app/osc/api/osc_resolve.hpp"
#include "common/cues/cue_order.hpp"
#include "common/json/text_reader.hpp"

namespace wrenfold::osc {
namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

value list_entry(const Uuid& id, std::string_view name) { return object{{"id", id.to_string()}, {"name", name}}; }

template <class T, class NameOf>
value list_of(const std::vector<T>& items, NameOf name_of) {
  array out;
  out.reserve(items.size());
  for (const auto& item : items) out.push_back(list_entry(item.id, name_of(item)));
  return out;
}

// The finders return pointers into the snapshot, hence the double dereferences: one opens the
// result, the other follows the pointer.
OscResult<value> read_resource(const OscResourceRoute& route, const OscMessage& message, const OscReadSnapshot& s) {
  const ShowFile& show = s.show;
  // A route without a selector becomes an empty name reference, which the resolvers refuse with a
  // text listing the accepted forms.
  const ItemReference ref{route.selector_value.value_or(""), route.selector_kind.value_or(OscSelectorKind::Name)};
  switch (route.resource) {
    case OscResourceKind::Cue: {
      auto cue = resolve_cue_reference(show, ref);
      if (!cue) return cue.failure();
      return cue_state_to_value(**cue);
    }
    case OscResourceKind::CueCategory: {
      auto category = find_cue_category_by_reference(show.cueCategories, ref);
      if (!category) return category.failure();
      return cue_category_to_value(**category);
    }
    case OscResourceKind::Timer: {
      auto timer = find_timer_by_reference(show.settings.timers, ref);
      if (!timer) return timer.failure();
      // Runtimes are keyed by the timer's id as text. A timer without a session entry is answered
      // with the stopped default, not with an error.
      const auto& timers = s.session.root.timers;
      const auto runtime = timers.find((*timer)->id.to_string());
      return object{{"definition", to_json_value(**timer)},
                    {"runtime", runtime == timers.end() ? default_timer_runtime() : to_json_value(runtime->second)}};
    }
    case OscResourceKind::NetworkDestination: {
      auto destination = find_network_destination_by_reference(show.settings.networkDestinations, ref);
      if (!destination) return destination.failure();
      return to_json_value(**destination);
    }
    case OscResourceKind::Cues:
      return list_of(show.cues, [&](const CueState& cue) { return cue_display_name(show, cue); });
    case OscResourceKind::CueCategories: return list_of(show.cueCategories, [](const CueCategory& c) { return c.fullName; });
    case OscResourceKind::Timers: return list_of(show.settings.timers, [](const TimerDefinition& t) { return t.name; });
    case OscResourceKind::NetworkDestinations:
      return list_of(show.settings.networkDestinations, [](const NetworkDestination& d) { return d.name; });
    case OscResourceKind::SelectedCues: {
      if (route.selector_kind)
        return osc_fail("Item references are not supported for this resource: " + message.address);
      // Each view mode has its own selections by user. A user without an entry gets an empty list.
      const auto& selections = s.view_mode == ShowViewMode::editMode ? s.session.selectedCuesEditByUsername
                                                                     : s.session.selectedCuesPerformanceByUsername;
      // Stored ids that do not parse as UUIDs are skipped.
      std::vector<Uuid> selected;
      if (auto it = selections.find(s.username); it != selections.end())
        for (const auto& id : it->second)
          if (auto parsed = Uuid::parse(id.text)) selected.push_back(*parsed);
      array out;
      // Walking the cues instead of the selection gives show order, lists a cue once even if its
      // id was stored twice, and leaves out ids that no cue has.
      for (const auto& cue : show.cues)
        if (std::find(selected.begin(), selected.end(), cue.id) != selected.end())
          out.push_back(list_entry(cue.id, cue_display_name(show, cue)));
      return value(std::move(out));
    }
    case OscResourceKind::Warnings: {
      array names;
      for (const auto w : show.settings.disabledWarningTypes) names.push_back(to_json_value(w));
      return object{{"disabledWarningTypes", std::move(names)}};
    }
  }
  return osc_fail("Unknown OSC resource");
}

}  // namespace

// A defaultUsername inside root is lifted to the top level unless one is already there:
// {"root":{"defaultUsername":"A"}} becomes {"defaultUsername":"A"}. The typed reader then never
// sees root.
OscResult<ShowFile> parse_show_state_json(std::string_view text) {
  auto parsed = json::parse_json_text(text);
  if (!parsed) return osc_fail(parsed.error().text());
  if (auto* obj = parsed->if_object()) {
    if (auto it = obj->find("root"); it != obj->end()) {
      if (const auto* root = it->value().if_object())
        if (const auto* name = root->if_contains("defaultUsername"); name && !obj->contains("defaultUsername"))
          (*obj)["defaultUsername"] = *name;
      // Erased by key because the insertion above may have moved the members and invalidated the
      // iterator. A root that is not an object is dropped too.
      obj->erase("root");
    }
  }
  auto show = deserialize_show_file_from_value(*parsed);
  if (!show) return show.failure();
  return std::move(*show);
}

OscResult<ShowFile> parse_show_state_json_in_cue_order(std::string_view text) {
  auto show = parse_show_state_json(text);
  // Lists and index references follow the order of show.cues, so this sort decides which cue index
  // 1 means.
  if (show) sort_cues_by_position(show->cues);
  return show;
}

value default_timer_runtime() { return object{{"running", false}, {"startTime", 0}, {"stashedTime", 0}}; }

std::optional<OscResult<value>> get_osc_resource(const OscMessage& message, const SnapshotSource& source) {
  const auto route = parse_osc_resource_route(message.address);
  // Tested before the arguments, so a set message with arguments is passed on as not a read
  // instead of failing.
  if (!route || route->verb != "get") return std::nullopt;
  if (!message.args.empty()) return OscResult<value>(osc_fail(expected_arguments_text(0)));
  auto snapshot = source();
  if (!snapshot) return OscResult<value>(snapshot.failure());
  // The local result keeps the shared snapshot alive while the reader holds pointers into it.
  return read_resource(*route, message, **snapshot);
}

}  // namespace wrenfold::osc
