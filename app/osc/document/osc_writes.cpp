// The write side of the OSC API. Every request is planned in full first: the transforms run on
// JSON values of the show and session, the show is repaired, and only then is anything written
// into the document, so a request that fails at any step changes nothing.
//
// A cue written over OSC names its category (`cueCategory`) and its destination cue
// (`cueDestination.cueId`) in the canonical id form, whatever form of the UUID the client sent,
// although the cue commands store such texts as given: ids are compared as exact texts
// everywhere (the windows look categories and cues up by them, and deleting a category finds
// its cues by them), so "0A1B…" for the category "0a1b…" would leave the cue without its
// category in every window and keep it when the category is deleted.
//
// A write keeps the document's own order of cues where the show commands sort the cues they
// move or add (every read sorts them anyway): a cue moved in the list would reach every window
// and peer as a cue deleted and inserted again, which a concurrent edit of that cue would lose.
// And once the show is written, its mark as unsaved, its distribution to the windows and peers
// and the subscribers' notices follow even when the session's write then fails: the show has
// changed, and leaving it unmarked or unsent would let a close go without the save question and
// the windows show a show the document no longer holds.
//
// The repair's warnings name the OSC handling's own target, "handle_osc_messages", like every
// other line the OSC handling logs; the repair's description puts them under
// "app_lib::state::handle_osc_messages" instead, and the two cannot both hold.
#include <algorithm>

#include "app/osc/api/osc_resolve.hpp"
#include "app/osc/document/osc_extension.hpp"
#include "app/osc/document/osc_log_target.hpp"
#include "common/cues/cue_order.hpp"
#include "common/json/json_writer.hpp"
#include "common/json/text_reader.hpp"
#include "common/repair/reference_repair.hpp"
#include "common/session/session_doc.hpp"
#include "common/transforms/session_transforms.hpp"
#include "common/transforms/show_commands.hpp"

namespace wrenfold::osc {

namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// Ids that name other items are stored in their canonical form, whatever form the client sent.
void canonicalize_id_member(object& holder, std::string_view key) {
  auto* v = holder.if_contains(key);
  if (v == nullptr || !v->is_string()) return;
  if (auto id = Uuid::parse(v->get_string())) *v = id->to_string();
}

void canonicalize_cue_payload(object& payload) {
  canonicalize_id_member(payload, "cueCategory");
  if (auto* destination = payload.if_contains("cueDestination"); destination && destination->is_object())
    canonicalize_id_member(destination->as_object(), "cueId");
}

array timer_ids(const value& show) {
  array ids;
  const auto* settings = show.as_object().if_contains("settings");
  const auto* timers = settings && settings->is_object() ? settings->as_object().if_contains("timers") : nullptr;
  if (timers && timers->is_array())
    for (const auto& t : timers->as_array())
      if (const auto* id = t.is_object() ? t.as_object().if_contains("id") : nullptr; id && id->is_string())
        ids.push_back(*id);
  return ids;
}

array string_list(const std::vector<std::string>& items) {
  array out;
  for (const auto& s : items) out.push_back(value(s));
  return out;
}

using Step = std::pair<std::string_view, array>;

OscResult<value> apply_session_steps(value session, const std::vector<Step>& steps) {
  for (const auto& [name, args] : steps) {
    auto next = transforms::dispatch_session_transform(std::move(session), name, args);
    if (!next) return next.failure();
    session = std::move(*next);
  }
  return session;
}

std::vector<Step> forget_cues_steps(const std::vector<std::string>& ids, const std::string& user) {
  return {{"deselectCuesEdit", array{string_list(ids), value(user)}},
          {"deselectCuesPerformance", array{string_list(ids), value(user)}},
          // A lone array in braces would be copied, not wrapped: name the element's type.
          {"deleteCueStandbyStates", array{value(string_list(ids))}}};
}

}  // namespace

value OscExtension::repaired_show(value show) {
  auto typed = parse_show_state_json(json::to_compact_text(show));
  if (!typed) {
    log(OscLogLevel::Warning, kOscLogTarget,
        "Could not sanitize show references after OSC write: Could not parse show state: " + typed.error());
    return show;
  }
  if (!sanitize_references_with_report(*typed)) return show;
  log(OscLogLevel::Warning, kOscLogTarget, "Repaired show file references after an OSC write.");
  value repaired = show_file_to_value(*typed);
  // Back into the document's own form: its scalars live in the member "root".
  auto& obj = repaired.as_object();
  object root;
  if (const auto* old_root = show.as_object().if_contains("root"); old_root && old_root->is_object())
    root = old_root->as_object();
  root.erase("defaultUsername");
  if (auto it = obj.find("defaultUsername"); it != obj.end()) {
    if (!it->value().is_null()) root["defaultUsername"] = it->value();
    obj.erase(it);
  }
  obj["root"] = std::move(root);
  return repaired;
}

namespace {

// The show commands sort the cues they move or add; the document keeps its own order instead
// (reads sort), so that no cue is deleted and inserted again by the write.
void keep_document_cue_order(OscDocumentHost& host, value& show) {
  auto* cues = show.is_object() ? show.as_object().if_contains("cues") : nullptr;
  if (cues == nullptr || !cues->is_array()) return;
  auto text = host.state_json(CrdtDocKind::Show);
  if (!text) return;
  auto current = json::parse_json_text(**text);
  if (!current || !current->is_object()) return;
  if (const auto* listed = current->as_object().if_contains("cues"); listed && listed->is_array())
    keep_listed_cue_order(cues->as_array(), listed->as_array());
}

}  // namespace

OscOutcome OscExtension::commit(Commit c) {
  if (c.show && c.repair) c.show = repaired_show(std::move(*c.show));
  if (c.show) {
    keep_document_cue_order(host_, *c.show);
    auto written = host_.write_state(CrdtDocKind::Show, *c.show);
    if (!written) return OscOutcome::failed(written.error());
  }
  std::optional<std::string> error;
  bool session_written = false;
  if (c.session) {
    auto written = host_.write_state(CrdtDocKind::Session, *c.session);
    if (!written) error = written.error();
    session_written = written.ok();
  }
  // What reached the document is always marked and distributed, even after a later failure.
  if (c.show && c.mark_unsaved) host_.mark_unsaved();
  if (c.show)
    if (auto d = host_.distribute(CrdtDocKind::Show); !d && !error) error = d.error();
  if (session_written)
    if (auto d = host_.distribute(CrdtDocKind::Session); !d && !error) error = d.error();
  notify_subscriptions();
  return error ? OscOutcome::failed(*error) : OscOutcome::handled();
}

OscOutcome OscExtension::resource_write(const OscMessage& message, const OscResourceRoute& route) {
  const std::string unknown = "Unknown OSC request: " + message.address;
  auto show = read_typed_show();
  if (!show) return OscOutcome::failed("Could not read show state: " + show.error());
  const auto& args = message.args;
  const auto& verb = route.verb;
  const auto kind = route.resource;
  const bool item = is_item_resource(kind);
  const ItemReference ref{route.selector_value.value_or(""), route.selector_kind.value_or(OscSelectorKind::Name)};
  const std::string user = active_osc_username(user_sources(), *show);

  auto show_value = [&]() { return read_state_value(CrdtDocKind::Show, "Could not parse show state: "); };
  auto session_value = [&]() { return read_state_value(CrdtDocKind::Session, "Could not parse session state: "); };
  auto show_command = [&](std::string_view name, array values) -> OscOutcome {
    auto state = show_value();
    if (!state) return OscOutcome::failed(state.error());
    auto next = transforms::apply_osc_set_command(name, std::move(*state), values);
    if (!next) return OscOutcome::failed(next.error());
    return commit({std::move(*next), std::nullopt, true, true});
  };
  auto session_transform = [&](std::string_view name, array values) -> OscOutcome {
    auto state = session_value();
    if (!state) return OscOutcome::failed(state.error());
    auto next = transforms::dispatch_session_transform(std::move(*state), name, values);
    if (!next) return OscOutcome::failed(next.error());
    return commit({std::nullopt, std::move(*next), false, false});
  };
  // A show command, then session steps on the ids it removed.
  auto show_then_session = [&](std::string_view name, array values, const std::vector<Step>& steps) -> OscOutcome {
    auto state = show_value();
    if (!state) return OscOutcome::failed(state.error());
    auto next = transforms::apply_osc_set_command(name, std::move(*state), values);
    if (!next) return OscOutcome::failed(next.error());
    if (steps.empty()) return commit({std::move(*next), std::nullopt, true, true});
    auto session = session_value();
    if (!session) return OscOutcome::failed(session.error());
    auto next_session = apply_session_steps(std::move(*session), steps);
    if (!next_session) return OscOutcome::failed(next_session.error());
    return commit({std::move(*next), std::move(*next_session), true, true});
  };
  auto timer_with_runtime = [&](std::string_view name, const object& definition,
                                const std::optional<object>& runtime) -> OscOutcome {
    auto state = show_value();
    if (!state) return OscOutcome::failed(state.error());
    const array before = timer_ids(*state);
    auto next = transforms::apply_osc_set_command(name, std::move(*state), array{definition});
    if (!next) return OscOutcome::failed(next.error());
    if (!runtime) return commit({std::move(*next), std::nullopt, true, true});
    std::string timer_id;
    if (const auto* id = definition.if_contains("id"); id && id->is_string()) {
      auto parsed = Uuid::parse(id->get_string());
      if (!parsed) return OscOutcome::failed("The timer definition id must be a valid UUID");
      timer_id = parsed->to_string();
    } else {
      for (const auto& id : timer_ids(*next))
        if (std::find(before.begin(), before.end(), id) == before.end()) {
          timer_id = std::string(id.get_string());
          break;
        }
      if (timer_id.empty()) return OscOutcome::failed("The timer definition id must be a string");
    }
    auto session = session_value();
    if (!session) return OscOutcome::failed(session.error());
    auto next_session =
        apply_session_steps(std::move(*session), {{"setTimerRuntime", array{value(timer_id), *runtime}}});
    if (!next_session) return OscOutcome::failed(next_session.error());
    return commit({std::move(*next), std::move(*next_session), true, true});
  };

  if (kind == OscResourceKind::SelectedCues) {
    if (verb == "delete" && !route.selector_kind) return delete_selected_cues(message);
    if (verb == "set" && route.selector_kind) {
      auto ids = resolve_cue_reference_args(args, *route.selector_kind, *show);
      if (!ids) return OscOutcome::failed(ids.error());
      const bool edit = current_user_view_mode(user_sources(), *show) == ShowViewMode::editMode;
      return session_transform(edit ? "setSelectedCuesEdit" : "setSelectedCuesPerformance",
                               array{string_list(*ids), value(user)});
    }
    return OscOutcome::failed(unknown);
  }
  if (item != route.selector_kind.has_value()) return OscOutcome::failed(unknown);

  if (item) {
    // Item routes: the checks of each verb in order, the payload before the item.
    if (kind == OscResourceKind::Cue && verb == "set-state") {
      auto payload = read_osc_json_payload(args);
      if (!payload) return OscOutcome::failed(payload.error());
      const auto* state = payload->if_contains("state");
      if (state == nullptr) return OscOutcome::failed("state is required");
      auto cue = resolve_cue_reference(*show, ref);
      if (!cue) return OscOutcome::failed(cue.error());
      return session_transform("setCueStandbyState", array{array{value((*cue)->id.to_string())}, *state});
    }
    if (kind == OscResourceKind::Cue && verb == "delete") {
      auto cue = resolve_cue_reference(*show, ref);
      if (!cue) return OscOutcome::failed(cue.error());
      const std::string id = (*cue)->id.to_string();
      return show_then_session("deleteCue", array{object{{"id", id}}}, forget_cues_steps({id}, user));
    }
    if (kind == OscResourceKind::CueCategory && verb == "set-visibility") {
      auto visibility = read_osc_visibility_arg(args);
      if (!visibility) return OscOutcome::failed(visibility.error());
      auto category = find_cue_category_by_reference(show->cueCategories, ref);
      if (!category) return OscOutcome::failed(category.error());
      return show_command("setVisibility",
                          array{value(user), object{{"categoryId", (*category)->id.to_string()}, {"visibility", *visibility}}});
    }
    if (kind == OscResourceKind::CueCategory && verb == "delete") {
      auto category = find_cue_category_by_reference(show->cueCategories, ref);
      if (!category) return OscOutcome::failed(category.error());
      std::vector<std::string> cue_ids;
      for (const auto& cue : show->cues)
        if (cue.cueCategory == (*category)->id) cue_ids.push_back(cue.id.to_string());
      return show_then_session("deleteCueCategory", array{object{{"id", (*category)->id.to_string()}}},
                               cue_ids.empty() ? std::vector<Step>{} : forget_cues_steps(cue_ids, user));
    }
    if (kind == OscResourceKind::Timer && verb == "set-time") {
      auto payload = read_osc_json_payload(args);
      if (!payload) return OscOutcome::failed(payload.error());
      const auto* time = payload->if_contains("timeMs");
      if (time == nullptr) return OscOutcome::failed("timeMs is required");
      auto timer = find_timer_by_reference(show->settings.timers, ref);
      if (!timer) return OscOutcome::failed(timer.error());
      return session_transform("setTimerTime", array{value((*timer)->id.to_string()),
                                                     static_cast<std::int64_t>(epoch_ms(host_.now())), *time});
    }
    if (kind == OscResourceKind::Timer && verb == "delete") {
      auto timer = find_timer_by_reference(show->settings.timers, ref);
      if (!timer) return OscOutcome::failed(timer.error());
      const std::string id = (*timer)->id.to_string();
      if (id == transforms::show_commands::kDefaultTimerId) return OscOutcome::failed("The default timer cannot be deleted");
      return show_then_session("deleteTimer", array{object{{"id", id}}}, {{"deleteTimerRuntime", array{value(id)}}});
    }
    if (kind == OscResourceKind::NetworkDestination && verb == "delete") {
      auto destination = find_network_destination_by_reference(show->settings.networkDestinations, ref);
      if (!destination) return OscOutcome::failed(destination.error());
      return show_command("deleteNetworkDestination", array{object{{"id", (*destination)->id.to_string()}}});
    }
    if (verb == "set" && kind != OscResourceKind::Cue && kind != OscResourceKind::CueCategory &&
        kind != OscResourceKind::Timer && kind != OscResourceKind::NetworkDestination)
      return OscOutcome::failed(unknown);
    if (verb != "set") return OscOutcome::failed(unknown);
    auto payload = read_osc_json_payload(args);
    if (!payload) return OscOutcome::failed(payload.error());
    if (kind == OscResourceKind::Timer) {
      auto split = split_timer_payload(*payload);
      if (!split) return OscOutcome::failed(split.error());
      auto id = resolve_osc_item(*show, kind, ref);
      if (!id) return OscOutcome::failed(id.error());
      auto pinned = pin_osc_payload_id(split->definition, *id);
      if (!pinned) return OscOutcome::failed(pinned.error());
      return timer_with_runtime("setTimer", *pinned, split->runtime);
    }
    auto id = resolve_osc_item(*show, kind, ref);
    if (!id) return OscOutcome::failed(id.error());
    auto pinned = pin_osc_payload_id(*payload, *id);
    if (!pinned) return OscOutcome::failed(pinned.error());
    if (kind == OscResourceKind::Cue) canonicalize_cue_payload(*pinned);
    const std::string_view name = kind == OscResourceKind::Cue           ? "setCue"
                                  : kind == OscResourceKind::CueCategory ? "setCueCategory"
                                                                         : "setNetworkDestination";
    return show_command(name, array{std::move(*pinned)});
  }

  // Collections and the warnings.
  const bool add = verb == "add";
  if ((add && (kind == OscResourceKind::Cues || kind == OscResourceKind::CueCategories || kind == OscResourceKind::Timers ||
               kind == OscResourceKind::NetworkDestinations)) ||
      (verb == "set" && kind == OscResourceKind::Warnings)) {
    auto payload = read_osc_json_payload(args);
    if (!payload) return OscOutcome::failed(payload.error());
    switch (kind) {
      case OscResourceKind::Cues:
        canonicalize_cue_payload(*payload);
        return show_command("addCue", array{std::move(*payload)});
      case OscResourceKind::CueCategories: return show_command("addCueCategory", array{std::move(*payload)});
      case OscResourceKind::NetworkDestinations: return show_command("addNetworkDestination", array{std::move(*payload)});
      case OscResourceKind::Warnings: return show_command("setWarnings", array{std::move(*payload)});
      case OscResourceKind::Timers: {
        auto split = split_timer_payload(*payload);
        if (!split) return OscOutcome::failed(split.error());
        return timer_with_runtime("addTimer", split->definition, split->runtime);
      }
      default: break;
    }
  }
  return OscOutcome::failed(unknown);
}

OscOutcome OscExtension::delete_selected_cues(const OscMessage& message) {
  if (!message.args.empty()) return OscOutcome::failed(expected_arguments_text(0));
  auto show = read_typed_show();
  if (!show) return OscOutcome::failed("Could not read show state: " + show.error());
  auto session_text = host_.state_json(CrdtDocKind::Session);
  if (!session_text) return OscOutcome::failed("Could not read session state: " + session_text.error());
  auto typed_session = read_session_doc_root(**session_text);
  if (!typed_session) return OscOutcome::failed("Could not read session state: " + typed_session.error());
  const auto users = user_sources();
  const std::string user = active_osc_username(users, *show);
  const auto& selections = current_user_view_mode(users, *show) == ShowViewMode::editMode
                               ? typed_session->selectedCuesEditByUsername
                               : typed_session->selectedCuesPerformanceByUsername;
  std::vector<std::string> selected;
  if (auto it = selections.find(user); it != selections.end())
    for (const auto& id : it->second) selected.push_back(id.text);
  auto is_selected = [&](const value& id) {
    return id.is_string() && std::find(selected.begin(), selected.end(), std::string_view(id.get_string())) != selected.end();
  };

  auto show_state = read_state_value(CrdtDocKind::Show, "Could not parse show state: ");
  if (!show_state) return OscOutcome::failed(show_state.error());
  auto session_state = read_state_value(CrdtDocKind::Session, "Could not parse session state: ");
  if (!session_state) return OscOutcome::failed(session_state.error());

  std::size_t deleted = 0;
  bool show_changed = false;
  if (auto* cues = show_state->as_object().if_contains("cues"); cues && cues->is_array()) {
    auto& list = cues->as_array();
    for (std::size_t i = list.size(); i-- > 0;) {
      auto* cue = list[i].if_object();
      const auto* id = cue ? cue->if_contains("id") : nullptr;
      if (id && is_selected(*id)) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        ++deleted;
        continue;
      }
      if (cue == nullptr) continue;
      auto* destination = cue->if_contains("cueDestination");
      if (destination && destination->is_object())
        if (const auto* target = destination->as_object().if_contains("cueId"); target && is_selected(*target)) {
          *destination = nullptr;
          show_changed = true;
        }
    }
  }
  show_changed = show_changed || deleted > 0;

  auto& session = session_state->as_object();
  for (std::string_view map : {"selectedCuesEditByUsername", "selectedCuesPerformanceByUsername"}) {
    auto& entry = session[map];
    if (!entry.is_object()) entry = object{};
    entry.as_object()[user] = array{};
  }
  if (auto* standby = session.if_contains("cueStandbyStates"); standby && standby->is_object())
    for (const auto& id : selected) standby->as_object().erase(id);

  std::optional<value> next_show;
  if (show_changed) next_show = std::move(*show_state);
  return commit({std::move(next_show), std::move(*session_state), true, true});
}

}  // namespace wrenfold::osc
