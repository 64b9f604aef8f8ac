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
