// ShowFile: the show document (cues, categories, default user name, per-user settings,
// show-wide settings) and its JSON forms.
//
//   auto show = parse_show_file_json(text);                 // from JSON text, errors with position
//   auto show = deserialize_show_file_from_value(value);    // from a parsed value
//   std::string out; write_show_file_json(*show, out);      // compact text, keys in order
//   boost::json::value v = show_file_to_value(*show);
//   ShowFile fresh = default_show_file();
//
// The per-user map is written in the order of its user names, so equal shows give equal bytes.
// A show given as an array too short for it fails naming the index of its first missing
// required member, as every record does (common/json/record.hpp): [[]] fails with "invalid
// length 4, expected struct ShowFile with 5 elements", the defaulted members passed over.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "base/result.hpp"
#include "common/cues/cue_category.hpp"
#include "common/cues/cue_state.hpp"
#include "common/json/codec_fwd.hpp"
#include "common/settings/show_file_settings.hpp"
#include "common/views/user_settings.hpp"

namespace wrenfold {

struct ShowFile {
  std::vector<CueState> cues;
  std::vector<CueCategory> cueCategories;  // empty when absent (not the default categories)
  std::optional<std::string> defaultUsername;
  std::map<std::string, UserSettings> userSettingsByUsername = default_user_settings_by_username();
  ShowFileSettings settings;
  friend bool operator==(const ShowFile&, const ShowFile&) = default;
};

WF_JSON_DECLARE(ShowFile)

// A new show: no cues, the default categories (each marked visible for "__default__"), no
// default user name, the default show-wide settings.
ShowFile default_show_file();

base::Result<ShowFile, std::string> parse_show_file_json(std::string_view text);
base::Result<ShowFile, std::string> deserialize_show_file_from_value(const boost::json::value& value);
// A show given as JSON text but read as the value it holds: parsed whole first (a repeated key
// keeps its last value), then read by the value rules, so only a syntax error has a position.
base::Result<ShowFile, std::string> read_show_file_value(std::string_view text);
void write_show_file_json(const ShowFile& show, std::string& out);
boost::json::value show_file_to_value(const ShowFile& show);
boost::json::value cue_state_to_value(const CueState& cue);
boost::json::value cue_category_to_value(const CueCategory& category);

}  // namespace wrenfold
