/*
 * Converts the users of a show against its categories and passes cues and settings on untouched.
 * carry_forward runs this step and hands the result to the overload for V0_11_0, so the record
 * type selects the next step.
 */
#include "common/migrations/v0_10_3_to_v0_11_0.hpp"

#include "common/migrations/show_conversion.hpp"
#include "common/migrations/v0_11_0_to_v0_12_0.hpp"

namespace wrenfold::migrations {

using namespace legacy;

v0_11_0::ShowFile migrate_v0_10_3_to_v0_11_0(v0_10_3::ShowFile show) {
  // A copy, because the show is moved into convert_show while convert_user still refers to the
  // categories.
  const auto categories = show.cue_categories;
  auto convert_user = [&](v0_10_2::UserSettings user) {
    return v0_11_0::convert_user_settings_v0_10_2_to_v0_11_0(std::move(user), categories);
  };
  return convert_show<v0_11_0::ShowFile>(std::move(show), Unchanged{}, convert_user, Unchanged{});
}

CurrentShow carry_forward(v0_10_3::ShowFile show) { return carry_forward(migrate_v0_10_3_to_v0_11_0(std::move(show))); }

}  // namespace wrenfold::migrations
