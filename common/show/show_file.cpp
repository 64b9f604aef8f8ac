/*
 * Ties the show document to the JSON codec through one table of its members, shared by reading and
 * writing, as text and as generic values. The functions below it are thin entry points over that
 * codec, apart from the builder of a new show, which puts one together from the defaults of its
 * parts.
 */
#include "common/show/show_file.hpp"

#include "common/json/record_codec.hpp"
#include "common/json/text_reader.hpp"

namespace wrenfold::json {
template <>
struct RecordTraits<ShowFile> {
  static constexpr std::string_view name = "ShowFile";
  // The order here is the key order on output and the position order when a show comes as an
  // array, so in [[],[],null,{},{...}] the null is defaultUsername.
  static constexpr auto fields = std::make_tuple(
      required("cues", &ShowFile::cues), defaulted("cueCategories", &ShowFile::cueCategories),
      defaulted("defaultUsername", &ShowFile::defaultUsername),
      defaulted("userSettingsByUsername", &ShowFile::userSettingsByUsername), required("settings", &ShowFile::settings));
};
}  // namespace wrenfold::json

namespace wrenfold {

WF_JSON_RECORD(ShowFile)

ShowFile default_show_file() {
  ShowFile show;
  show.cueCategories = get_default_cue_categories();
  UserSettings user = default_user_settings();
  // The default user settings hold no visibility entries, so each category id gets one here,
  // before user is moved into the show.
  for (const auto& category : show.cueCategories) {
    user.viewSettings.cueCategoryVisibility[category.id] = CueCategoryVisibility::visible;
  }
  show.userSettingsByUsername = {{std::string(kDefaultUsername), std::move(user)}};
  show.settings = default_show_file_settings();
  return show;
}

base::Result<ShowFile, std::string> parse_show_file_json(std::string_view text) {
  return json::read_json_text<ShowFile>(text);
}

base::Result<ShowFile, std::string> deserialize_show_file_from_value(const boost::json::value& value) {
  return json::read_json_value<ShowFile>(value);
}

base::Result<ShowFile, std::string> read_show_file_value(std::string_view text) {
  auto value = json::parse_json_text(text);
  if (!value) return base::Err(value.error().text());
  return deserialize_show_file_from_value(*value);
}

void write_show_file_json(const ShowFile& show, std::string& out) {
  json::JsonWriter w(out);
  write_json(w, show);
}

boost::json::value show_file_to_value(const ShowFile& show) { return to_json_value(show); }
boost::json::value cue_state_to_value(const CueState& cue) { return to_json_value(cue); }
boost::json::value cue_category_to_value(const CueCategory& category) { return to_json_value(category); }

}  // namespace wrenfold
