// Moves a show of one generation into the next (or an older) one: each member goes through the
// conversion a step gives for it, in order; users keep their names and cues their order.
#pragma once

#include <utility>

namespace wrenfold::migrations {

// A member that a step leaves as it is.
struct Unchanged {
  template <class T>
  T operator()(T value) const {
    return value;
  }
};

// The cue members every generation from V0_10_2 on holds alike.
template <class To, class From>
void move_shared_cue_members(From& from, To& to) {
  to.id = from.id;
  to.cue_number = std::move(from.cue_number);
  to.cue_category = from.cue_category;
  to.cue_notes = std::move(from.cue_notes);
  to.cue_position = from.cue_position;
  to.cue_description = std::move(from.cue_description);
}

// The show-settings members every generation from V0_10_2 on holds alike.
template <class To, class From>
To move_shared_settings(From& from, To to = {}) {
  to.cue_scale = from.cue_scale;
  to.cue_destination_scale = from.cue_destination_scale;
  to.independant_numbers_for_cue_categories = from.independant_numbers_for_cue_categories;
  to.network_destinations = std::move(from.network_destinations);
  to.timers = std::move(from.timers);
  return to;
}

template <class To, class From, class CueFn, class UserFn, class SettingsFn>
To convert_show(From show, CueFn&& convert_cue, UserFn&& convert_user, SettingsFn&& convert_settings) {
  To out;
  out.cues.reserve(show.cues.size());
  for (auto& cue : show.cues) out.cues.push_back(convert_cue(std::move(cue)));
  out.cue_categories = std::move(show.cue_categories);
  out.default_username = std::move(show.default_username);
  for (auto& [name, user] : show.user_settings_by_username)
    out.user_settings_by_username.emplace(name, convert_user(std::move(user)));
  out.settings = convert_settings(std::move(show.settings));
  return out;
}

}  // namespace wrenfold::migrations
