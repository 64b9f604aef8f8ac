// The roots of V0_12_2 and V0_12_4 with their default users, and the records every generation
// from V0_10_2 to V0_12_4 shares: cue destinations and cues of V0_12_x, the show settings of
// each generation, network destinations, cue categories and timers, with the writers' key order.
#include <gtest/gtest.h>

#include "common/json/json_writer.hpp"
#include "common/legacy/read_check/cases.hpp"
#include "common/legacy/read_check/root_cases.hpp"
#include "common/legacy/v0_12_4/records.hpp"

namespace wrenfold::legacy::v0_12_4_shared_records_test {
namespace {

using read_check::expect_outcomes;

// Holds just the five required keys, so it also shows that disabledWarningTypes may be absent.
#define SETTINGS_12                                                                           \
  R"({"cueScale":1,"cueDestinationScale":1,"independantNumbersForCueCategories":false,)" \
  R"("networkDestinations":[],"timers":[]})"
#define POINT R"({"x":1,"y":2,"page":1})"
// Has no braces of its own, so that a row can append further keys; each use adds the opening and
// closing brace. Neighbouring string literals join into one text.
#define CUE_KEYS R"("id":1,"cueNumber":"1","cueCategory":1,"cuePosition":)" POINT R"(,"cueDescription":"")"

// One row per generation: the default user of a root without users, with its PDF export default.
TEST(V0_12_4SharedRecords, RootsAndTheirDefaultUser) {
  read_check::expect_root_rules<v0_12_2::ShowFile>(SETTINGS_12);
  read_check::expect_root_rules<v0_12_4::ShowFile>(SETTINGS_12);
  using V = v0_11_0::CueCategoryVisibility;
  // Generic because the two generations' users are different types. Only the expected print option
  // is passed in, since the other defaults must be the same for both.
  auto check_default = [](const auto& user, auto print) {
    EXPECT_EQ(user.view_settings.current_window, v0_7_1::WindowType::pdf);
    EXPECT_EQ(user.view_settings.zoom_level, 1.0);
    EXPECT_EQ(user.view_settings.table_view_options, (v0_12_2::TableViewOptions{1.0, {}}));
    EXPECT_TRUE(user.view_settings.document_window_states.empty());
    EXPECT_EQ(user.view_settings.cue_category_visibility,
              (std::map<std::uint32_t, V>{{1, V::visible}, {2, V::visible}, {3, V::visible}, {4, V::visible}}));
    EXPECT_EQ(user.view_settings.show_view_mode, v0_10_0::ShowViewMode::editMode);
    EXPECT_EQ(user.performance_layout.widgets, v0_11_0::default_widgets_v0_12());
    EXPECT_EQ(user.widgets_window_layout.widgets, v0_11_0::default_widgets_v0_12());
    EXPECT_EQ(user.pdf_export_settings.print_with_cues, print);
    EXPECT_TRUE(user.pdf_export_settings.include_only_visible_cues && user.pdf_export_settings.generate_title_page);
    EXPECT_EQ(user.csv_export_settings, v0_12_1::CsvExportSettings{});
    EXPECT_FALSE(user.disable_horizontal_snapping || user.disable_vertical_snapping);
    EXPECT_EQ(user.performance_cue_follow_mode, v0_9_4::PerformanceCueFollowMode::alwaysFollow);
    EXPECT_EQ(user.performance_cue_jump_position, 0.0);
  };
  // Leaves out userSettingsByUsername, which triggers the default user map, and cueCategories,
  // which reads as empty. A null defaultUsername reads as no name.
  const char* bare = R"({"cues":[],"defaultUsername":null,"settings":)" SETTINGS_12 "}";
  auto older = read_check::read<v0_12_2::ShowFile>(bare);
  ASSERT_TRUE(older);
  EXPECT_FALSE(older->default_username);
  EXPECT_TRUE(older->cues.empty() && older->cue_categories.empty());
  // Asserted, not just expected, because at() below would throw if the user were missing.
  ASSERT_EQ(older->user_settings_by_username.size(), 1u);
  check_default(older->user_settings_by_username.at("__default__"), v0_12_0::PrintCueOptions::seperatePageOdd);
  auto newer = read_check::read<v0_12_4::ShowFile>(bare);
  ASSERT_TRUE(newer);
  ASSERT_EQ(newer->user_settings_by_username.size(), 1u);
  // The same root text gives landscapePages here and seperatePageOdd above, so the default follows
  // the schema type it is read as.
  check_default(newer->user_settings_by_username.at("__default__"), v0_12_4::PrintCueOptions::landscapePages);
}

TEST(V0_12_4SharedRecords, CueDestinationsAndCues) {
  using Destination = v0_12_0::CueDestination;
  // The number is the index of the variant alternative: 0 for a page position, 1 for a cue link.
  // The page form is tried first. In the third row pagePosition is nested under an unknown key and
  // does not count; in the fourth it lacks y and page, so the cue form reads instead.
  const std::pair<const char*, std::size_t> read_as[] = {
      {R"({"pagePosition":{"x":10,"y":20,"page":1}})", 0},
      {R"({"pagePosition":[10.5,20,1],"highlightPosition":null})", 0},
      {R"({"cueId":7,"extra":{"pagePosition":1}})", 1},
      {R"({"cueId":7,"pagePosition":{"x":1}})", 1},
      // The page-mark form fails on its highlight, so the cue form is tried and reads.
      {R"({"pagePosition":[1,2,3],"highlightPosition":5,"cueId":7})", 1},
  };
  for (const auto& [text, alternative] : read_as) {
    auto destination = read_check::read<Destination>(text);
    ASSERT_TRUE(destination) << text;
    EXPECT_EQ(destination->value.index(), alternative) << text;
  }
  // A point may be stored as an array as well as an object, and an absent highlight reads as none.
  // The value 10.5 is exact in a float, so comparing with == is sound.
  EXPECT_EQ(std::get<v0_12_0::PagePositionDestination>(
                read_check::read<Destination>(R"({"pagePosition":[10.5,20,1]})")->value),
            (v0_12_0::PagePositionDestination{{10.5f, 20.0f, 1}, std::nullopt}));
  // When no alternative fits, the error names the whole enum and not the reason each form failed.
  // The first row has a bad highlight and no cueId to fall back on.
  expect_outcomes<Destination>({
      {R"({"pagePosition":[1,2,3],"highlightPosition":5})", "data did not match any variant of untagged enum CueDestination"},
      {R"([[1,2,3]])", "data did not match any variant of untagged enum CueDestination"},
  });
  // A cue has nine elements. Seven are enough, because the last two have defaults; ten are too
  // many, and three stop at a required element. The rows with null show that a default replaces an
  // absent key, not a null one. A page of 2.0 is refused although it is whole, because integers
  // must be stored as integers.
  expect_outcomes<v0_12_0::CueState>({
      {R"([1,"1",1,null,null,[1,2,1],"d"])", "ok"},
      {R"([1,"1",1,null,null,[1,2,1],"d",{},[],1])", "invalid length 10, expected fewer elements in array"},
      {R"([1,"1",1])", "invalid length 3, expected struct CueState with 9 elements"},
      {"{" CUE_KEYS R"(,"ignoredWarningTypes":["ObscuredCue"]})",
       "unknown variant `ObscuredCue`, expected one of `duplicateCueNumber`, `unassignedOscDestination`, "
       "`cueNumberOutOfOrder`, `incompatibleLinkedCueExtensions`, `obscuredCue`"},
      {"{" CUE_KEYS R"(,"ignoredWarningTypes":[{"obscuredCue":1}]})", "invalid type: integer `1`, expected unit"},
      {"{" CUE_KEYS R"(,"ignoredWarningTypes":[{}]})", "invalid value: map, expected map with a single key"},
      {"{" CUE_KEYS R"(,"ignoredWarningTypes":null})", "invalid type: null, expected a sequence"},
      {"{" CUE_KEYS R"(,"cueExtensions":null})", "invalid type: null, expected a map"},
      {R"({"id":1,"cueNumber":"1","cueCategory":1,"cuePosition":{"x":1,"y":2,"page":2.0}})",
       "invalid type: floating point `2.0`, expected u32"},
  });
  // A warning type can be stored as a plain string or as a map of one key with a null value. Both
  // spellings read alike, and the stored order is kept.
  auto cue = read_check::read<v0_12_0::CueState>(
      "{" CUE_KEYS R"(,"ignoredWarningTypes":["obscuredCue",{"duplicateCueNumber":null}]})");
  ASSERT_TRUE(cue);
  EXPECT_EQ(cue->ignored_warning_types,
            (std::vector{v0_12_0::WarningType::obscuredCue, v0_12_0::WarningType::duplicateCueNumber}));
  // Neither key is in the text, so both optional members must be empty.
  EXPECT_FALSE(cue->cue_notes || cue->cue_destination);
}

TEST(V0_12_4SharedRecords, ShowSettingsOfEachGenerationAndDestinations) {
  // Six elements of the V0_10_2 shape, read as each later generation.
  const char* six = R"([1,1,false,"pageByPage",[],[]])";
  EXPECT_EQ(read_check::outcome<v0_10_2::ShowFileSettings>(six), "ok");
  // Here the fifth position is the jump position, a number, but the text has the empty list of
  // network destinations there.
  EXPECT_EQ(read_check::outcome<v0_12_1::ShowFileSettings>(six), "invalid type: sequence, expected f64");
  // The follow mode is no longer among the show settings, so the fourth position is now
  // networkDestinations and the string stands where a list is expected.
  EXPECT_EQ(read_check::outcome<v0_12_2::ShowFileSettings>(six), "invalid type: string \"pageByPage\", expected a sequence");
  // Five elements read and seven are one too many for six fields. The follow keys in the fourth
  // row have values of the wrong type, yet the row reads, because unknown keys are skipped without
  // looking at their values. With several keys missing, the error names the first in field order.
  expect_outcomes<v0_12_2::ShowFileSettings>({
      {R"([1,1,false,[],[]])", "ok"},
      {R"([1,1,false,[],[],[],1])", "invalid length 7, expected fewer elements in array"},
      {R"({"cueScale":1,"cueDestinationScale":1,"independantNumbersForCueCategories":false,"networkDestinations":[],)"
       R"("timers":[],"disabledWarningTypes":null})",
       "invalid type: null, expected a sequence"},
      {R"({"cueScale":1,"cueDestinationScale":1,"independantNumbersForCueCategories":false,"networkDestinations":[],)"
       R"("timers":[],"performanceCueFollowMode":5,"performanceCueJumpPosition":"x"})",
       "ok"},
      {R"({"timers":[]})", "missing field `cueScale`"},
  });
  EXPECT_TRUE(read_check::read<v0_12_2::ShowFileSettings>(R"([1,1,false,[],[]])")->disabled_warning_types.empty());
  // The text has four elements, but the error says 5. The fifth, the jump position, has a default
  // and is passed over, so the count reported is the position at which the first required element
  // is missing.
  expect_outcomes<v0_12_1::ShowFileSettings>({
      {R"([1,1,false,"pageByPage"])", "invalid length 5, expected struct ShowFileSettings with 7 elements"},
  });
  // The numbers sit on the edges of their types: 2147483648 is one above the i32 maximum, and
  // 65535 is the largest u16. An object may omit ipAddress and port, but an array must hold them,
  // if only as null. So [1] passes over the defaulted name and fails with length 2, where
  // ipAddress should stand.
  expect_outcomes<v0_9_6::NetworkDestination>({
      {R"({"id":1,"name":null})", "invalid type: null, expected a string"},
      {R"({"id":-5,"name":"","ipAddress":"stage-left.local"})", "ok"},
      {R"({"id":1.0})", "invalid type: floating point `1.0`, expected i32"},
      {R"({"id":2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"id":1,"port":0})", "ok"},
      {R"({"id":1,"port":65535,"ipAddress":null})", "ok"},
      {R"({"id":1,"port":65536})", "invalid value: integer `65536`, expected u16"},
      {R"({"id":1,"port":-1})", "invalid value: integer `-1`, expected u16"},
      {R"({"id":1,"ipAddress":5})", "invalid type: integer `5`, expected a string"},
      {R"({"name":"a"})", "missing field `id`"},
      {R"([1])", "invalid length 2, expected struct NetworkDestination with 4 elements"},
      {R"([1,"a",null,null])", "ok"},
      {R"([1,"a",null,null,1])", "invalid length 5, expected fewer elements in array"},
      {R"(3)", "invalid type: integer `3`, expected struct NetworkDestination"},
  });
  // An empty name that is stored is kept as an empty string.
  EXPECT_EQ(read_check::read<v0_9_6::NetworkDestination>(R"({"id":-5,"name":""})")->name, "");
}

TEST(V0_12_4SharedRecords, CategoriesAndTimersReadAndWriteBack) {
  // The settings as a whole may be absent, but once present each of the five flags is required, so
  // {} fails on the first. The id runs up to 4294967295, the u32 maximum, and one more is refused.
  expect_outcomes<v0_10_2::CueCategory>({
      {R"({"id":3,"fullName":"L","shortHand":"LX","color":"#","settings":{}})", "missing field `arrowsHidden`"},
      {R"({"id":3,"fullName":"L","shortHand":"LX","color":"#","settings":null})",
       "invalid type: null, expected struct CueCategorySettings"},
      {R"([3,"L","LX"])", "invalid length 3, expected struct CueCategory with 6 elements"},
      {R"([3,"L","LX","#",[false,false,true,true,true],[],1])", "invalid length 7, expected fewer elements in array"},
      {R"([3,"L","LX","#",[false,false,true,true]])",
       "invalid length 4, expected struct CueCategorySettings with 5 elements"},
      {R"([4294967295,"L","LX","#"])", "ok"},
      {R"([4294967296,"L","LX","#"])", "invalid value: integer `4294967296`, expected u32"},
      {R"([3.0,"L","LX","#"])", "invalid type: floating point `3.0`, expected u32"},
      {R"({"id":3,"fullName":"L","shortHand":"LX","color":"#","defaultCueExtensions":[1]})",
       "invalid type: integer `1`, expected a string"},
      {R"({"id":3,"fullName":"L","shortHand":"LX","color":"#","defaultCueExtensions":null})",
       "invalid type: null, expected a sequence"},
      {R"(true)", "invalid type: boolean `true`, expected struct CueCategory"},
  });
  const char* lighting = R"({"id":3,"fullName":"Lighting","shortHand":"LX","color":"#f5b342"})";
  auto category = read_check::read<v0_10_2::CueCategory>(lighting);
  ASSERT_TRUE(category);
  // An unknown key and a different key order must make no difference to the result.
  EXPECT_EQ(read_check::read<v0_10_2::CueCategory>(R"({"visible":true,"id":3,"fullName":"Lighting","shortHand":"LX",)"
                                                   R"("color":"#f5b342"})"),
            category);
  // The array form with its last two elements left out gives the same category, defaults included.
  EXPECT_EQ(read_check::read<v0_10_2::CueCategory>(R"([3,"Lighting","LX","#f5b342"])"), category);
  const boost::json::value written = write_value(*category);
  // Comparing text instead of values also pins the key order. The input had neither settings nor
  // defaultCueExtensions, so this shows that defaults are written out: the two page label flags
  // true, the other three false.
  EXPECT_EQ(wrenfold::json::to_compact_text(written),
            R"({"id":3,"fullName":"Lighting","shortHand":"LX","color":"#f5b342","settings":{"arrowsHidden":false,)"
            R"("hidePageLabel":false,"notesHidden":false,"pageLabelNumber":true,"pageLabelCategory":true},)"
            R"("defaultCueExtensions":[]})");
  EXPECT_EQ(read_value<v0_10_2::CueCategory>(written).value(), *category);
  auto extensions = read_check::read<v0_10_2::CueCategory>(
      R"({"id":3,"fullName":"L","shortHand":"LX","color":"#","defaultCueExtensions":["flag","osc2","flag"]})");
  ASSERT_TRUE(extensions);
  // The list keeps its order and its repeated "flag"; it is not treated as a set.
  EXPECT_EQ(extensions->default_cue_extensions, (std::vector<std::string>{"flag", "osc2", "flag"}));

  // Variant names are case-sensitive, so countdown is not countDown. The startingAt value
  // 9223372036854775808 is one above the i64 maximum, and 1500.0 is refused for being a floating
  // point number. An array needs at least three elements, as the three after color have defaults,
  // and may hold at most six.
  expect_outcomes<v0_10_2::TimerDefinition>({
      {R"({"id":1,"name":"Show","color":"#","direction":"countdown"})",
       "unknown variant `countdown`, expected `countUp` or `countDown`"},
      {R"({"id":1,"name":"Show","color":"#","direction":null})", "invalid type: null, expected string or map"},
      {R"({"id":1,"name":"Show","color":"#","startingAt":1500.0})", "invalid type: floating point `1500.0`, expected i64"},
      {R"({"id":1,"name":"Show","color":"#","startingAt":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"id":1,"name":"Show","color":"#","allowNegative":null})", "invalid type: null, expected a boolean"},
      {R"([1,"Show"])", "invalid length 2, expected struct TimerDefinition with 6 elements"},
      {R"([1,"Show","#","countUp",0,false,1])", "invalid length 7, expected fewer elements in array"},
      {R"({"id":1,"name":"Show"})", "missing field `color`"},
      {R"({"color":"#"})", "missing field `id`"},
      {R"(null)", "invalid type: null, expected struct TimerDefinition"},
  });
  // The key startingat differs in case from startingAt, so it is skipped as unknown and the start
  // stays 0 instead of becoming 5.
  auto plain = read_check::read<v0_10_2::TimerDefinition>(R"({"id":1,"name":"Show","color":"#f5b342","startingat":5})");
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, (v0_10_2::TimerDefinition{1, "Show", "#f5b342", v0_9_4::TimerDirection::countUp, 0, false}));
  EXPECT_EQ(read_check::read<v0_10_2::TimerDefinition>(R"([1,"Show","#f5b342"])"), plain);
  // Gives each of the three defaulted members a value other than its default, so a member lost in
  // reading or writing would show. A negative start is kept as it is.
  auto down = read_check::read<v0_10_2::TimerDefinition>(
      R"({"id":1,"name":"Show","color":"#f5b342","direction":"countDown","startingAt":-60000,"allowNegative":true})");
  ASSERT_TRUE(down);
  const boost::json::value timer = write_value(*down);
  // The written text equals the text that was read, so the key order is checked along with the
  // values.
  EXPECT_EQ(wrenfold::json::to_compact_text(timer),
            R"({"id":1,"name":"Show","color":"#f5b342","direction":"countDown","startingAt":-60000,"allowNegative":true})");
  EXPECT_EQ(read_value<v0_10_2::TimerDefinition>(timer).value(), *down);
}

}  // namespace
}  // namespace wrenfold::legacy::v0_12_4_shared_records_test

// These files can share a unity batch with other generations' reader tests.
#undef SETTINGS_12
#undef POINT
#undef CUE_KEYS
