// The cases every five-member show root shares (V0_10_2 to V0_12_4): the keyed and positional
// forms, wrong kinds, exact keys, and the default user that only an absent map brings.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/legacy/read_check/cases.hpp"

namespace wrenfold::legacy::read_check {

// `settings` is a valid show-settings object of the root's generation, as JSON text.
template <class Show>
void expect_root_rules(const std::string& settings) {
  // The shortest object that reads: the two members without a default and nothing else.
  const std::string with = R"({"cues":[],"settings":)" + settings + "}";
  // Puts extra members between `cues` and `settings`. The text passed in must end with its own
  // comma, as in `"defaultUsername":3,`, or the result is not JSON.
  auto keyed = [&](const char* members) { return R"({"cues":[],)" + std::string(members) + R"("settings":)" + settings + "}"; };
  struct Row {
    std::string input;
    const char* expected;
  };
  // Of the five places, only 0 (`cues`) and 4 (`settings`) lack a default. So `[]` fails at 0,
  // while `[[]]` passes 0, takes defaults for 1 to 3 and fails at 4. Keys match by exact case,
  // which makes `Cues` an unknown key and `cues` missing. The `cue_categories` row reads for the
  // same reason: its wrong kind is never looked at.
  const Row rows[] = {
      {"{}", "missing field `cues`"},
      {R"({"cues":[]})", "missing field `settings`"},
      {R"({"settings":)" + settings + "}", "missing field `cues`"},
      {R"({"Cues":[],"settings":)" + settings + "}", "missing field `cues`"},
      {"null", "invalid type: null, expected struct ShowFile"},
      {"true", "invalid type: boolean `true`, expected struct ShowFile"},
      {"3", "invalid type: integer `3`, expected struct ShowFile"},
      {"1.5", "invalid type: floating point `1.5`, expected struct ShowFile"},
      {R"("show")", "invalid type: string \"show\", expected struct ShowFile"},
      {"[]", "invalid length 0, expected struct ShowFile with 5 elements"},
      {"[[]]", "invalid length 4, expected struct ShowFile with 5 elements"},
      {"[[],[],null,{}]", "invalid length 4, expected struct ShowFile with 5 elements"},
      {"[[],[],null,{}," + settings + "]", "ok"},
      {"[[],[],null,{}," + settings + ",1]", "invalid length 6, expected fewer elements in array"},
      {keyed(R"("defaultUsername":3,)"), "invalid type: integer `3`, expected a string"},
      {keyed(R"("cueCategories":null,)"), "invalid type: null, expected a sequence"},
      {keyed(R"("cueCategories":{},)"), "invalid type: map, expected a sequence"},
      {keyed(R"("userSettingsByUsername":null,)"), "invalid type: null, expected a map"},
      {keyed(R"("cue_categories":5,"window":{"x":1},)"), "ok"},
      {R"({"cues":[],"settings":{"cueScale":1}})", "missing field `cueDestinationScale`"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(outcome<Show>(row.input), row.expected);
  }
  // With the user map absent, the reader supplies one holding the single user `__default__`.
  auto minimal = read<Show>(with);
  ASSERT_TRUE(minimal);
  EXPECT_TRUE(minimal->cues.empty());
  EXPECT_TRUE(minimal->cue_categories.empty());
  EXPECT_FALSE(minimal->default_username);
  EXPECT_EQ(minimal->user_settings_by_username.size(), 1u);
  EXPECT_EQ(minimal->user_settings_by_username.count("__default__"), 1u);
  // An empty map that is present is kept empty, and a null user name reads as no name. Null is
  // accepted for the name but not for the map, as the rows above show.
  auto empty_users = read<Show>(keyed(R"("userSettingsByUsername":{},"defaultUsername":null,)"));
  ASSERT_TRUE(empty_users);
  EXPECT_TRUE(empty_users->user_settings_by_username.empty());
  EXPECT_FALSE(empty_users->default_username);
  // An empty name is still a name: it must not turn into "none".
  EXPECT_EQ(read<Show>(keyed(R"("defaultUsername":"",)"))->default_username, std::optional<std::string>(""));
}

}  // namespace wrenfold::legacy::read_check
