/*
 * Exercises the whole show document through both ways in, from JSON text and from a parsed value,
 * and back out again. Table cases pair short inputs with their exact outcome, while stored data
 * files fix the full byte form of a default show and of a filled one.
 */
#include "common/show/show_file.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "common/json/json_test_support.hpp"

namespace wrenfold {
namespace {

// Whole-number scales and no disabledWarningTypes, so that reading this shows both the conversion
// to 1.0 and the filled-in default of kSettingsOut. Its length of 117 characters enters fixed
// columns below, such as 142 and 311, so editing it shifts them.
const std::string kSettings =
    R"({"cueScale":1,"cueDestinationScale":1,"independantNumbersForCueCategories":true,"networkDestinations":[],"timers":[]})";
const std::string kSettingsOut =
    R"({"cueScale":1.0,"cueDestinationScale":1.0,"independantNumbersForCueCategories":true,"networkDestinations":[],"timers":[],"disabledWarningTypes":[]})";

// Built from the defaults at run time, so that changed default user settings do not touch the
// cases that merely leave the key out.
std::string default_users_text() {
  return json::write_json_text(default_user_settings_by_username());
}

std::string read_data(const std::string& name) {
  // Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty text, which
  // then fails the tests that use it.
  std::ifstream in(std::string(WF_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  // The writer's text has no final newline, so newlines at the end of a data file are cut off
  // before the bytes are compared.
  std::string text = s.str();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TEST(ShowFileTest, RootKeys) {
  const std::string minimal_out = R"(ok: {"cues":[],"cueCategories":[],"defaultUsername":null,"userSettingsByUsername":)" +
                                  default_users_text() + R"(,"settings":)" + kSettingsOut + "}";
  // Each case holds the input, the outcome of reading it as text and, where filled in, that of
  // parsing it whole first. A repeated cues key is an error in text, but the whole parse keeps its
  // last value. On 128 brackets the text reader stops at column 3 over a wrong type, while the
  // whole parse runs on to the depth limit. In the last case the show, the user map and user a
  // take three levels, so the 125th bracket is level 128, at column 186 + 125 = 311.
  json::expect_record_cases<ShowFile>({
      {R"({"cues":[],"settings":)" + kSettings + "}", minimal_out, ""},
      {R"({"settings":)" + kSettings + R"(,"cues":[],"window":{"x":[nul]}})", "expected ident", "unparsable: expected ident"},
      {R"({"settings":)" + kSettings + R"(,"cues":[],"window":{"x":1},"userSettings":5})", minimal_out, ""},
      {R"({"cues":[],"settings":)" + kSettings + R"(,"userSettingsByUsername":{}})",
       R"(ok: {"cues":[],"cueCategories":[],"defaultUsername":null,"userSettingsByUsername":{},"settings":)" + kSettingsOut + "}",
       ""},
      {R"({"cues":[],"settings":)" + kSettings + R"(,"userSettingsByUsername":null})", "invalid type: null, expected a map",
       ""},
      {R"({"cues":[],"settings":)" + kSettings + R"(,"userSettingsByUsername":{"ann":{}}})",
       "missing field `disableHorizontalSnapping`", ""},
      {R"({"cues":[],"settings":)" + kSettings + R"(,"defaultUsername":""})",
       R"(ok: {"cues":[],"cueCategories":[],"defaultUsername":"","userSettingsByUsername":)" + default_users_text() +
           R"(,"settings":)" + kSettingsOut + "}",
       ""},
      {R"({"cues":[],"settings":)" + kSettings + R"(,"cueCategories":null})", "invalid type: null, expected a sequence", ""},
      {R"({"cues":[]})", "missing field `settings` at line 1 column 11", ""},
      {R"({"cueCategories":[]})", "missing field `cues` at line 1 column 20", ""},
      {"{}", "missing field `cues` at line 1 column 2", ""},
      {"{\n  \"cues\": [],\n  \"settings\": null\n}", "invalid type: null, expected struct ShowFileSettings at line 3 column 18", ""},
      {R"({"cues":[],"cues":[],"settings":)" + kSettings + "}", "duplicate field `cues` at line 1 column 17", minimal_out},
      {"[[]]", "invalid length 4, expected struct ShowFile with 5 elements at line 1 column 4", ""},
      {R"([[],[],null,{},)" + kSettings + "]",
       R"(ok: {"cues":[],"cueCategories":[],"defaultUsername":null,"userSettingsByUsername":{},"settings":)" + kSettingsOut + "}",
       ""},
      {R"([[],[],null,{},)" + kSettings + ",1]", "trailing characters", "invalid length 6, expected fewer elements in array"},
      {"5", "invalid type: integer `5`, expected struct ShowFile at line 1 column 1", ""},
      {"", "EOF while parsing a value at line 1 column 0", "unparsable: EOF while parsing a value at line 1 column 0"},
      {R"( {"cues":[],"settings":)" + kSettings + "} \n\t", minimal_out, ""},
      {R"({"cues":[],"settings":)" + kSettings + "} x", "trailing characters at line 1 column 142",
       "unparsable: trailing characters at line 1 column 142"},
      {std::string(128, '[') + std::string(128, ']'),
       "invalid type: sequence, expected a formatted UUID string at line 1 column 3",
       "unparsable: recursion limit exceeded at line 1 column 128"},
      {R"({"cues":[],"settings":)" + kSettings + R"(,"userSettingsByUsername":{"a":{"viewSettings":)" +
           std::string(125, '[') + std::string(125, ']') + "}}}",
       "recursion limit exceeded at line 1 column 311", "unparsable: recursion limit exceeded at line 1 column 311"},
  });
}

TEST(ShowFileTest, NestingUnderAnUnknownKeyIsLimitedAsAnywhere) {
  // The show's object is the first level; the 127th array under "window" is the 128th.
  const std::string head = R"({"cues":[],"settings":)" + kSettings + R"(,"window":)";
  // Columns count from 1, so the 127th bracket stands at the length of head plus 127, here 149 +
  // 127 = 276.
  const std::string at = " at line 1 column " + std::to_string(head.size() + 127);
  json::expect_record_cases<ShowFile>({
      {head + std::string(127, '[') + std::string(127, ']') + "}", "recursion limit exceeded" + at,
       "unparsable: recursion limit exceeded" + at},
      {head + std::string(126, '[') + std::string(126, ']') + "}",
       R"(ok: {"cues":[],"cueCategories":[],"defaultUsername":null,"userSettingsByUsername":)" + default_users_text() +
           R"(,"settings":)" + kSettingsOut + "}",
       ""},
  });
}

TEST(ShowFileTest, DefaultShow) {
  const ShowFile show = default_show_file();
  EXPECT_TRUE(show.cues.empty());
  EXPECT_EQ(show.cueCategories, get_default_cue_categories());
  EXPECT_FALSE(show.defaultUsername.has_value());
  ASSERT_EQ(show.userSettingsByUsername.size(), 1u);
  const UserSettings& user = show.userSettingsByUsername.at("__default__");
  EXPECT_EQ(user.viewSettings.cueCategoryVisibility.size(), 4u);
  // With the visibility entries taken out, the user must equal the plain defaults, which shows
  // that default_show_file changes nothing else in it.
  UserSettings without_visibility = user;
  without_visibility.viewSettings.cueCategoryVisibility.clear();
  EXPECT_EQ(without_visibility, default_user_settings());
  EXPECT_EQ(show.settings, default_show_file_settings());
  std::string text;
  write_show_file_json(show, text);
  EXPECT_EQ(text, read_data("default_show.json"));
  EXPECT_EQ(*parse_show_file_json(text), show);
}

TEST(ShowFileTest, EveryOptionalFieldRoundTripsByteForByte) {
  const std::string text = read_data("full_show.json");
  auto from_text = parse_show_file_json(text);
  ASSERT_TRUE(from_text.ok()) << from_text.error();
  std::string again;
  write_show_file_json(*from_text, again);
  // Equal bytes require the data file to be in the writer's own form: compact, keys in field
  // order, users sorted by name.
  EXPECT_EQ(again, text);
  auto value = json::parse_json_text(text);
  ASSERT_TRUE(value.ok());
  auto from_value = deserialize_show_file_from_value(*value);
  ASSERT_TRUE(from_value.ok()) << from_value.error();
  EXPECT_EQ(*from_value, *from_text);
  // The generic value holds the same keys in the same order, floats widened to doubles.
  auto back = deserialize_show_file_from_value(show_file_to_value(*from_text));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, *from_text);
  // at(0) throws on an empty list, so full_show.json must hold at least one cue. The seven
  // characters compared show that id is the first key.
  EXPECT_EQ(json::to_compact_text(cue_state_to_value(from_text->cues.at(0))).substr(0, 7), R"({"id":")");
}

TEST(ShowFileTest, UnknownKeysAreDroppedAndUserOrderIsFixed) {
  // zed comes first in the input, but the map sorts by name, so amy is written first. The key
  // extra is unknown to the user record and is dropped.
  const std::string users = R"({"zed":{"disableHorizontalSnapping":true,"disableVerticalSnapping":false},)"
                            R"("amy":{"disableHorizontalSnapping":false,"disableVerticalSnapping":true,"extra":1}})";
  auto show = parse_show_file_json(R"({"cues":[],"settings":)" + kSettings + R"(,"userSettingsByUsername":)" + users + "}");
  ASSERT_TRUE(show.ok()) << show.error();
  std::string text;
  write_show_file_json(*show, text);
  EXPECT_LT(text.find("\"amy\""), text.find("\"zed\""));
  EXPECT_EQ(text.find("extra"), std::string::npos);
  std::string twice;
  write_show_file_json(*parse_show_file_json(text), twice);
  EXPECT_EQ(twice, text);
}

}  // namespace
}  // namespace wrenfold
