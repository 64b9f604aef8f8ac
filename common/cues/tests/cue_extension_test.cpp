/*
 * Checks how CueExtensionData reads from JSON and writes back, through a table of cases and a look
 * at the generic value form. A row holds an input, the outcome of reading it as text and, where
 * that differs, the outcome of reading it from an already parsed value. An outcome is either an
 * error message or "ok: " followed by the record written out again, so a passing read also pins
 * key order and defaults.
 */
#include "common/cues/cue_extension.hpp"

#include <gtest/gtest.h>

#include "common/json/json_test_support.hpp"

namespace wrenfold::cue_extension_test {
namespace {

// The id a timer is written with when its input has no timerId. An explicit null is refused
// instead of falling back to this.
const std::string kNil = "00000000-0000-0000-0000-000000000000";
// Differs from kNil, so a row using it shows that the given id was kept and not replaced by the
// default.
const std::string kTimer = "00000000-0000-4000-8000-000000000001";

// The array form is stricter than the object form about what may be left out: ["start"] fails
// although {"command":"record"} passes, and ["start",null] is enough because only timerId falls
// back to its default. Repeated keys split the two readers: text stops at the second "flagged",
// while a parsed value has kept just the last one, false. The clock rows sit on the i64 limit,
// where 9223372036854775807 passes and one more is refused.
TEST(CueExtensionTest, KindsAndRecords) {
  const std::string flag_no_note = R"(ok: {"flag":{"flagged":true,"note":null}})";
  json::expect_record_cases<CueExtensionData>({
      {R"({"flag":{"flagged":true,"note":null}})", flag_no_note, ""},
      {R"({"flag":{"flagged":true}})", flag_no_note, ""},
      {R"({"flag":[true]})", flag_no_note, ""},
      {R"({"flag":[true,null]})", flag_no_note, ""},
      {R"({"flag":{"flagged":true,"extra":[1]}})", flag_no_note, ""},
      {R"({"flag":{"note":"n"}})", "missing field `flagged`", ""},
      {R"({"flag":{"flagged":null}})", "invalid type: null, expected a boolean", ""},
      {R"({"flag":{"flagged":true,"flagged":false}})", "duplicate field `flagged`",
       R"(ok: {"flag":{"flagged":false,"note":null}})"},
      {R"({"timer":{"command":"record"}})",
       R"(ok: {"timer":{"command":"record","displayTime":null,"timerId":")" + kNil + R"("}})", ""},
      {R"({"timer":["start",null]})",
       R"(ok: {"timer":{"command":"start","displayTime":null,"timerId":")" + kNil + R"("}})", ""},
      {R"({"timer":["start"]})", "invalid length 1, expected struct TimerExtensionData with 3 elements", ""},
      {R"({"timer":{"command":{"start":null},"displayTime":-3,"timerId":")" + kTimer + R"("}})",
       R"(ok: {"timer":{"command":"start","displayTime":-3,"timerId":")" + kTimer + R"("}})", ""},
      {R"({"timer":{"command":{"start":1}}})", "invalid type: integer `1`, expected unit", ""},
      {R"({"timer":{"command":"stop"}})", "unknown variant `stop`, expected one of `start`, `pause`, `reset`, `record`",
       ""},
      {R"({"timer":{"command":null}})", "expected value", "invalid type: null, expected string or map"},
      {R"({"timer":{"command":"start","timerId":null}})",
       "invalid type: null, expected a formatted UUID string", ""},
      {R"({"timer":{"displayTime":1}})", "missing field `command`", ""},
      {R"({"osc":{"sendString":""}})", R"(ok: {"osc":{"sendString":"","networkDestinationId":null}})", ""},
      {R"({"osc":{"sendString":"/a 1","networkDestinationId":"{00000000-0000-4000-8000-00000000000A}"}})",
       R"(ok: {"osc":{"sendString":"/a 1","networkDestinationId":"00000000-0000-4000-8000-00000000000a"}})", ""},
      {R"({"osc":{"networkDestinationId":null}})", "missing field `sendString`", ""},
      {R"({"clock":{}})", R"(ok: {"clock":{"displayTime":null}})", ""},
      {R"({"clock":{"displayTime":9223372036854775807}})", R"(ok: {"clock":{"displayTime":9223372036854775807}})", ""},
      {R"({"clock":{"displayTime":9223372036854775808}})",
       "invalid value: integer `9223372036854775808`, expected i64", ""},
      {R"({"clock":{"displayTime":1.5}})", "invalid type: floating point `1.5`, expected i64", ""},
      {R"({"clock":{"displayTime":18446744073709551615}})",
       "invalid value: integer `18446744073709551615`, expected i64", ""},
      {R"({"clock":[]})", "invalid length 0, expected struct ClockExtensionData with 1 element", ""},
      {R"({"clock":[1,2]})", "trailing characters", "invalid length 2, expected fewer elements in array"},
      {R"({"clock":5})", "invalid type: integer `5`, expected struct ClockExtensionData", ""},
      {R"("flag")", "invalid type: unit variant, expected newtype variant at line 1 column 6", ""},
      {R"("banner")", "unknown variant `banner`, expected one of `flag`, `timer`, `osc`, `clock`", ""},
      {R"({"Flag":{"flagged":true}})", "unknown variant `Flag`, expected one of `flag`, `timer`, `osc`, `clock`", ""},
      {R"({})", "expected value", "invalid value: map, expected map with a single key"},
      {R"({"flag":{"flagged":true},"timer":{"command":"start"}})", "expected value",
       "invalid value: map, expected map with a single key"},
      {"[1]", "expected value", "invalid type: sequence, expected string or map"},
      {"null", "expected value", "invalid type: null, expected string or map"},
  });
}

// Pins which number kind Boost.JSON holds, which the written text can't show. It matters to
// callers because as_int64() throws on a value stored as uint64, even for a small number such as
// 5.
TEST(CueExtensionTest, GenericValueNumberForms) {
  CueExtensionData negative{ClockExtensionData{-5}};
  CueExtensionData positive{ClockExtensionData{5}};
  EXPECT_TRUE(to_json_value(negative).at("clock").at("displayTime").is_int64());
  EXPECT_TRUE(to_json_value(positive).at("clock").at("displayTime").is_uint64());
  // An unset time stays in the object as null, so at("displayTime") finds the key.
  EXPECT_TRUE(to_json_value(CueExtensionData{ClockExtensionData{}}).at("clock").at("displayTime").is_null());
}

}  // namespace
}  // namespace wrenfold::cue_extension_test
