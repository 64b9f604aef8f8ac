/*
 * Keeps each user's selected cues, one list for editing and one for performance, and the cues'
 * standby states inside a session JSON value that is changed in place. Selection changes first
 * bring the state into the per-username layout, then work out a new list and store it under the
 * user's key. Standby changes and pruning skip that preparation. A state that is neither null nor
 * an object is left as it is.
 */
#include <algorithm>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "common/show_json_ids/show_json_ids.hpp"
#include "common/transforms/argument_readers.hpp"
#include "common/transforms/object_helpers.hpp"
#include "common/transforms/session_transforms.hpp"
#include "common/unicode/white_space.hpp"

namespace wrenfold::transforms::session_state {

using boost::json::array;
using boost::json::value;
using helpers::obj_ensure;
using helpers::obj_get;
using helpers::obj_get_mut;
using helpers::obj_set;

namespace {

constexpr std::string_view kEditMember = "selectedCuesEditByUsername";
constexpr std::string_view kPerformanceMember = "selectedCuesPerformanceByUsername";

std::string_view selection_member(SelectionMode mode) {
  return mode == SelectionMode::edit ? kEditMember : kPerformanceMember;
}


bool is_string_equal_to(const value& element, std::string_view id) {
  return element.is_string() && element.get_string() == id;
}

void ensure_member_exists(value& state, std::string_view member) {
  // A null member counts as missing and is replaced by an empty object; a null state becomes an
  // object too.
  if (!state.is_object() || helpers::non_null_member(state, member) == nullptr) obj_set(state, member, boost::json::object());
}

// Moves a selection of the earlier single-selection layout into the "__default__" entry.
void move_earlier_layout(value& state, std::string_view earlier, std::string_view member) {
  const auto* old = helpers::non_null_member(state, earlier);
  if (old == nullptr) return;
  // The copy is needed because obj_ensure may add a member to state, which can leave old dangling.
  value moved = *old;
  auto* map = obj_ensure(state, member);
  // An entry already there wins, so the earlier list does not overwrite a newer selection.
  if (map != nullptr && map->is_object() && !map->get_object().contains(kDefaultUserKey)) {
    map->get_object()[kDefaultUserKey] = std::move(moved);
  }
}

void ensure_user_entry(value& state, std::string_view member, const std::string& key) {
  auto* map = obj_ensure(state, member);
  if (map != nullptr && map->is_object() && !map->get_object().contains(key)) {
    map->get_object()[key] = array();
  }
}

// The last step of every selection operation: store the user's new selection.
void write_selection(value& state, std::string_view member, const std::string& key, array selection) {
  if (!state.is_object()) return;
  // obj_set would turn a null map into an object, so null is excluded here; it leaves other
  // non-objects alone.
  if (auto* map = obj_get_mut(state, member); map != nullptr && !map->is_null()) obj_set(*map, key, std::move(selection));
}

array strings_as_array(const IdList& ids) {
  array out;
  for (const auto& id : ids) out.emplace_back(id);
  return out;
}

// Runs one selection operation: ensure the maps, compute from the current entry, write back.
template <class Compute>
void edit_selection(value& state, SelectionMode mode, const OptionalUser& username, Compute compute) {
  ensure_selection_maps(state, username);
  const std::string key = user_key(username);
  const auto member = selection_member(mode);
  const value current = user_selection(state, member, key);
  write_selection(state, member, key, compute(current));
}

}  // namespace

std::string user_key(const OptionalUser& username) {
  // Trimming only decides whether the name is blank. A name with text is used untrimmed, so " op1
  // " and "op1" have separate entries.
  if (!username || unicode::trim_white_space(*username).empty()) return std::string(kDefaultUserKey);
  return *username;
}

void ensure_selection_maps(value& state, const OptionalUser& username) {
  const std::string key = user_key(username);
  ensure_member_exists(state, kEditMember);
  ensure_member_exists(state, kPerformanceMember);
  // The moves must come before the user entries are added: with no username, ensure_user_entry
  // would put an empty list under the default key and the earlier selection would not be moved.
  // For {"selectedCuesEdit": ["a"]} and user "op1", the default edit entry gets ["a"] and the one
  // for op1 gets [].
  move_earlier_layout(state, "selectedCuesEdit", kEditMember);
  move_earlier_layout(state, "selectedCuesPerformance", kPerformanceMember);
  ensure_user_entry(state, kEditMember, key);
  ensure_user_entry(state, kPerformanceMember, key);
  // Removed only after the moves have read them, so a later call finds nothing to move.
  helpers::obj_remove(state, "selectedCuesEdit");
  helpers::obj_remove(state, "selectedCuesPerformance");
}

void set_selected_cues_transform(value& state, SelectionMode mode, const IdList& ids, const OptionalUser& username) {
  // The current selection is ignored; the ids are stored in the given order, repetitions included.
  edit_selection(state, mode, username, [&](const value&) { return strings_as_array(ids); });
}

void toggle_select_cue_transform(value& state, SelectionMode mode, std::string_view id,
                                 const OptionalUser& username) {
  edit_selection(state, mode, username, [&](const value& current) {
    array next;
    if (!current.is_array()) {
      next.emplace_back(id);
      return next;
    }
    const auto& items = current.get_array();
    // Decided over the whole list before copying, so deselecting takes out every occurrence:
    // toggling "a" in ["a", "b", "a"] gives ["b"], and toggling "c" gives ["a", "b", "a", "c"].
    const bool selected =
        std::any_of(items.begin(), items.end(), [&](const value& e) { return is_string_equal_to(e, id); });
    for (const auto& element : items) {
      if (!selected || !is_string_equal_to(element, id)) next.push_back(element);
    }
    if (!selected) next.emplace_back(id);
    return next;
  });
}

void deselect_cues_transform(value& state, SelectionMode mode, const IdList& ids, const OptionalUser& username) {
  edit_selection(state, mode, username, [&](const value& current) {
    return current.is_array() ? without_strings_in(current.get_array(), ids) : array();
  });
}

namespace {

// The string elements of a list that are among the ids, in list order with repetitions.
array strings_among(array items, const IdList& ids) {
  // items is this function's own copy, so a caller may assign the result over the list it passed
  // in.
  keep_strings_in(items, ids);
  return items;
}

}  // namespace

void deselect_all_cues_except_transform(value& state, SelectionMode mode, const IdList& keep,
                                        const OptionalUser& username) {
  edit_selection(state, mode, username, [&](const value& current) {
    return current.is_array() ? strings_among(current.get_array(), keep) : array();
  });
}

void clear_all_cue_selections_transform(value& state, const OptionalUser& username) {
  ensure_selection_maps(state, username);
  const std::string key = user_key(username);
  write_selection(state, kEditMember, key, array());
  write_selection(state, kPerformanceMember, key, array());
}

void set_cue_standby_state_transform(value& state, const IdList& ids, std::string_view standby) {
  // This runs even for an empty id list, which then still leaves an empty cueStandbyStates object
  // if there was none.
  ensure_member_exists(state, "cueStandbyStates");
  for (const auto& id : ids) {
    if (!state.is_object()) return;
    if (auto* states = obj_get_mut(state, "cueStandbyStates"); states != nullptr && !states->is_null()) {
      obj_set(*states, id, value(standby));
    }
  }
}

void delete_cue_standby_states(value& state, const IdList& ids) {
  auto* states = obj_get_mut(state, "cueStandbyStates");
  if (states == nullptr) return;
  for (const auto& id : ids) helpers::obj_remove(*states, id);
}

void prune_cue_references_transform(value& state, const IdList& valid_ids) {
  if (!state.is_object()) return;
  // Goes through every user's entry in both maps, and adds neither map when it is missing. Lists
  // still in the earlier single-selection layout are not pruned here.
  for (auto member : {kEditMember, kPerformanceMember}) {
    auto* map = obj_get_mut(state, member);
    if (map == nullptr || !map->is_object()) continue;
    for (auto& entry : map->get_object()) {
      if (entry.value().is_array()) entry.value() = strings_among(entry.value().get_array(), valid_ids);
    }
  }
  auto* states = obj_get_mut(state, "cueStandbyStates");
  if (states == nullptr || !states->is_object()) return;
  keep_members_named(states->get_object(), valid_ids);
}

}  // namespace wrenfold::transforms::session_state
