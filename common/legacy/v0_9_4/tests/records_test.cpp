/*
 * Pins down which JSON the V0_9_4 readers accept and the exact error text for what they reject.
 * The tables pair a JSON text with its outcome, `ok` or a message, and hand the pairs to
 * expect_outcomes for one record type. Where `ok` says too little, a value is read and compared
 * field by field. The last test takes the show documents of two fixture files through the entry
 * reader.
 */
#include <gtest/gtest.h>

#include "common/legacy/read_check/cases.hpp"
#include "common/legacy/v0_9_4/records.hpp"
#include "common/legacy/v0_9_4/show_file_reader.hpp"

namespace wrenfold::legacy::v0_9_4_records_test {
namespace {

using read_check::expect_outcomes;
using namespace v0_9_4;

// The starting value is a u32: 4294967295 is the largest that passes, and -1 and 4294967296 lie
// just outside the range on either side.
TEST(V0_9_4Timers, DirectionStartAndNegative) {
  expect_outcomes<TimerDefinition>({
      {R"({"id": 1, "name": "a", "color": "c"})", "ok"},
      {R"([1, "a", "c"])", "ok"},
      {R"([1, "a"])", "invalid length 2, expected struct TimerDefinition with 6 elements"},
      {R"([1, "a", "c", "countDown", 4294967295, true])", "ok"},
      {R"([1, "a", "c", "countDown", -1])", "invalid value: integer `-1`, expected u32"},
      {R"([1, "a", "c", "countDown", 4294967296])", "invalid value: integer `4294967296`, expected u32"},
      {R"([1, "a", "c", "countDown", 1.5])", "invalid type: floating point `1.5`, expected u32"},
      {R"({"id": 1, "name": "a", "color": "c", "direction": null})", "invalid type: null, expected string or map"},
      {R"({"id": 1, "name": "a", "color": "c", "startingAt": null})", "invalid type: null, expected u32"},
      {R"({"id": 1, "name": "a", "color": "c", "allowNegative": null})", "invalid type: null, expected a boolean"},
  });
  // Three elements leave the other three fields at their defaults, which the `ok` above does not
  // show.
  auto timer = read_check::read<TimerDefinition>(R"([1, "a", "c"])");
  ASSERT_TRUE(timer);
  EXPECT_EQ(*timer, (TimerDefinition{1, "a", "c", TimerDirection::countUp, 0, false}));
}

// -5000 lies below zero and 5000000000 above the u32 limit of 4294967295, so both need the i64. An
// object without timerId reads, yet a null there fails, and an array with only the command is too
// short.
TEST(V0_9_4Cues, SignedDisplayTime) {
  expect_outcomes<CueExtensionData>({
      {R"({"timer": {"command": "start", "displayTime": -5000}})", "ok"},
      {R"({"timer": {"command": "start", "displayTime": 5000000000}})", "ok"},
      {R"({"timer": {"command": "start", "displayTime": 2.5}})", "invalid type: floating point `2.5`, expected i64"},
      {R"({"timer": {"command": "start", "timerId": null}})", "invalid type: null, expected u32"},
      {R"({"timer": ["pause"]})", "invalid length 1, expected struct TimerExtensionData with 3 elements"},
  });
  // A null is fine for cueNotes but not for cueDescription, and cueExtensions has to be a map even
  // when it is empty.
  expect_outcomes<CueState>({
      {R"({"id": 1, "cueNumber": "1", "cueCategory": 1, "cueNotes": null, "cuePosition": [1, 2, 3],
          "cueDescription": null})",
       "invalid type: null, expected a string"},
      {R"({"id": 1, "cueNumber": "1", "cueCategory": 1, "cuePosition": [1, 2, 3], "cueDescription": "d",
          "cueExtensions": []})",
       "invalid type: sequence, expected a map"},
  });
}

// The key scrollOnGoNextCue does not stand in for the follow mode: the object fails on the missing
// field, not on the extra key.
TEST(V0_9_4Settings, FollowModeReplacesScrolling) {
  expect_outcomes<ShowFileSettings>({
      {R"({"cueScale": 1, "cueDestinationScale": 1, "independantNumbersForCueCategories": false,
          "scrollOnGoNextCue": true, "timers": []})",
       "missing field `performanceCueFollowMode`"},
      {R"([1, 1, false, "alwaysFollow", null, null, []])", "ok"},
      {R"([1, 1, false, "AlwaysFollow", null, null, []])",
       "unknown variant `AlwaysFollow`, expected one of `manualScrolling`, `jumpWhenOffScreen`, `pageByPage`, "
       "`alwaysFollow`"},
      {R"([1, 1, false, "alwaysFollow", null, null])",
       "invalid length 6, expected struct ShowFileSettings with 7 elements"},
      {R"("settings")", "invalid type: string \"settings\", expected struct ShowFileSettings"},
  });
}

TEST(V0_9_4ShowFile, Fixtures) {
  auto full = deserialize_show_file_from_value_v0_9_4(read_check::parse_file(WF_TEST_DATA_DIR "/full.wfx").at("showFile"));
  // A fatal assertion ends the test here, before a failed result would be dereferenced.
  ASSERT_TRUE(full) << full.error();
  // The inner parentheses keep the commas of the braced initializer from splitting the macro's
  // arguments. The display time of 5000000000 would not fit a u32.
  EXPECT_EQ(full->cues[1].cue_extensions.at("timer"),
            CueExtensionData{(TimerExtensionData{TimerCommand::pause, std::int64_t{5000000000}, 1})});
  EXPECT_EQ(full->settings.performance_cue_follow_mode, PerformanceCueFollowMode::pageByPage);
  EXPECT_EQ(full->settings.timers[1],
            (TimerDefinition{1, "Countdown", "#FF0000", TimerDirection::countDown, 600000, true}));
  auto minimal =
      deserialize_show_file_from_value_v0_9_4(read_check::parse_file(WF_TEST_DATA_DIR "/minimal.wfx").at("showFile"));
  ASSERT_TRUE(minimal) << minimal.error();
  EXPECT_EQ(minimal->settings.timers.size(), 1u);
}

}  // namespace
}  // namespace wrenfold::legacy::v0_9_4_records_test
