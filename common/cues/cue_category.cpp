/*
 * Ties the two category structs to JSON through field tables, supplies the default categories and
 * checks parsed values against the category record. The tables stand ahead of the WF_JSON_RECORD
 * lines because a template specialisation has to be declared before its first use.
 */
#include "common/cues/cue_category.hpp"

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct RecordTraits<CueCategorySettings> {
  static constexpr std::string_view name = "CueCategorySettings";
  // A settings object has to be complete once it is present: {"arrowsHidden":true} fails on
  // hidePageLabel, and the struct's initial values do not fill the gap.
  static constexpr auto fields = std::make_tuple(
      required("arrowsHidden", &CueCategorySettings::arrowsHidden),
      required("hidePageLabel", &CueCategorySettings::hidePageLabel),
      required("notesHidden", &CueCategorySettings::notesHidden),
      required("pageLabelNumber", &CueCategorySettings::pageLabelNumber),
      required("pageLabelCategory", &CueCategorySettings::pageLabelCategory));
};
template <>
struct RecordTraits<CueCategory> {
  static constexpr std::string_view name = "CueCategory";
  // The order matters, since a category can also be read from an array by position. Four elements
  // are enough because the last two entries have defaults; three are an error.
  static constexpr auto fields = std::make_tuple(
      required("id", &CueCategory::id), required("fullName", &CueCategory::fullName),
      required("shortHand", &CueCategory::shortHand), required("color", &CueCategory::color),
      defaulted("settings", &CueCategory::settings),
      defaulted("defaultCueExtensions", &CueCategory::defaultCueExtensions));
};
}  // namespace wrenfold::json

namespace wrenfold {

WF_JSON_RECORD(CueCategorySettings)
WF_JSON_RECORD(CueCategory)

CueCategorySettings get_default_cue_category_settings() { return CueCategorySettings{}; }

std::vector<CueCategory> get_default_cue_categories() {
  struct Default {
    const char* id;
    const char* full_name;
    const char* short_hand;
    const char* color;
  };
  static constexpr Default kDefaults[] = {
      {"00000000-0000-4000-8000-000000000101", "Lighting", "LX", "#f5b342"},
      {"00000000-0000-4000-8000-000000000102", "Sound", "SX", "#f54242"},
      {"00000000-0000-4000-8000-000000000103", "Audio Visual", "AV", "#9942f5"},
      {"00000000-0000-4000-8000-000000000104", "Stage Management", "SM", "#4287f5"},
  };
  std::vector<CueCategory> categories;
  for (const auto& d : kDefaults) {
    // The values follow the member order of CueCategory. Three neighbouring members are strings,
    // so swapping them in the struct would still compile and put the texts in the wrong places.
    categories.push_back(CueCategory{Uuid::from_literal(d.id), d.full_name, d.short_hand, d.color,
                                     get_default_cue_category_settings(), {"flag"}});
  }
  return categories;
}

base::Result<void, std::string> validate_cue_category_value(std::string_view kind, std::string_view id,
                                                            const boost::json::value& value) {
  return json::check_json_value<CueCategory>(kind, id, value);
}

}  // namespace wrenfold
