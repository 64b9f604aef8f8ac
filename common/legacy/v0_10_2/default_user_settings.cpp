/*
 * Supplies the defaults of this schema. The per-user map is forwarded, while the built-in
 * categories are assembled here from literals.
 */
#include "common/legacy/v0_10_2/types.hpp"

namespace wrenfold::legacy::v0_10_2 {

// V0_10_2 keeps the V0_10_0 defaults unchanged.
std::map<std::string, UserSettings> default_user_settings_by_username() {
  return v0_10_0::default_user_settings_by_username_v0_10_0();
}

}  // namespace wrenfold::legacy::v0_10_2

namespace wrenfold::legacy::v0_10_2 {

std::vector<CueCategory> get_default_cue_categories() {
  auto category = [](std::uint32_t id, const char* name, const char* short_hand, const char* color) {
    CueCategory out;
    out.id = id;
    out.full_name = name;
    out.short_hand = short_hand;
    out.color = color;
    out.default_cue_extensions = {"flag"};
    return out;
  };
  // The ids 1 to 4 are the ones the default user's visible_cue_category_ids name, so the two lists
  // have to change together.
  return {category(1, "Lighting", "LX", "#f5b342"), category(2, "Sound", "SX", "#f54242"),
          category(3, "Audio Visual", "AV", "#9942f5"), category(4, "Stage Management", "SM", "#4287f5")};
}

}  // namespace wrenfold::legacy::v0_10_2
