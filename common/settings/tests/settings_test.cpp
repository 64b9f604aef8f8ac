/*
 * Pins the JSON behaviour of the settings records and the timer runtime by feeding tables of
 * inputs to the shared record checker and comparing exact output or error text. Expected outputs
 * are assembled from a few shared strings, so a change to a default value shows up in several
 * tests at once. Later tests cover the elapsed time arithmetic and the writing of times that are
 * not finite.
 */
#include <gtest/gtest.h>

#include <limits>

#include "common/json/json_test_support.hpp"
#include "common/settings/show_file_settings.hpp"
#include "common/settings/timer_runtime.hpp"

namespace wrenfold::settings_test {
namespace {

// Must equal the identifier that default_network_destination sets, since the default settings test
// compares against text built from it.
const std::string kDest = "00000000-0000-4000-8000-000000000002";
// Must equal the text of default_timer_id for the same reason.
const std::string kTimer = "00000000-0000-4000-8000-000000000001";
// Other expectations cut this string by length: the last five characters are "null}", which the
// port cases replace, and the first four are "ok: ", which the default settings test drops. Keep
// port last and the prefix unchanged.
const std::string kDestOut = R"(ok: {"id":")" + kDest + R"(","name":"Device 1","ipAddress":null,"port":null})";
// Carries the same four-character prefix, and shows the three optional timer fields at their
// defaults.
const std::string kTimerOut =
    R"(ok: {"id":")" + kTimer + R"(","name":"Show","color":"#7033FF","direction":"countUp","startingAt":0,"allowNegative":false})";

// An object may omit everything but the id, whereas an array may not omit the address or port.
// With one element the name takes its default and the address is the first gap, at index 2, hence
// "invalid length 2" for both the one-element and the two-element array.
TEST(NetworkDestinationTest, Reading) {
  // The second case shows that a braced UUID is accepted and written in lower case without braces,
  // and that keys match by exact case: "Port" is an unknown key, so port stays null. The port must
  // be an integer from 0 to 65535; 8000.0 and 8e3 are refused as floating point although their
  // value is whole. A null name is refused, because a default covers only an omitted key.
  json::expect_record_cases<NetworkDestination>({
      {R"({"id":")" + kDest + R"("})", kDestOut, ""},
      {R"({"id":"{00000000-0000-4000-8000-00000000000A}","Port":5,"color":"x"})",
       R"(ok: {"id":"00000000-0000-4000-8000-00000000000a","name":"Device 1","ipAddress":null,"port":null})", ""},
      {R"({"id":7})", "invalid type: integer `7`, expected a formatted UUID string", ""},
      {R"({"id":"7"})", "UUID parsing failed: invalid length: found 1", ""},
      {R"({"name":"a","ipAddress":null,"port":1})", "missing field `id`", ""},
      {R"({"id":")" + kDest + R"(","port":0})", kDestOut.substr(0, kDestOut.size() - 5) + "0}", ""},
      {R"({"id":")" + kDest + R"(","port":65535})", kDestOut.substr(0, kDestOut.size() - 5) + "65535}", ""},
      {R"({"id":")" + kDest + R"(","port":65536})", "invalid value: integer `65536`, expected u16", ""},
      {R"({"id":")" + kDest + R"(","port":-1})", "invalid value: integer `-1`, expected u16", ""},
      {R"({"id":")" + kDest + R"(","port":8000.0})", "invalid type: floating point `8000.0`, expected u16", ""},
      {R"({"id":")" + kDest + R"(","port":8e3})", "invalid type: floating point `8000.0`, expected u16", ""},
      {R"({"id":")" + kDest + R"(","port":"8000"})", "invalid type: string \"8000\", expected u16", ""},
      {R"({"id":")" + kDest + R"(","ipAddress":""})",
       R"(ok: {"id":")" + kDest + R"(","name":"Device 1","ipAddress":"","port":null})", ""},
      {R"({"id":")" + kDest + R"(","ipAddress":10})", "invalid type: integer `10`, expected a string", ""},
      {R"({"id":")" + kDest + R"(","name":null})", "invalid type: null, expected a string", ""},
      {R"([")" + kDest + R"(","D","10.0.0.1",53000])",
       R"(ok: {"id":")" + kDest + R"(","name":"D","ipAddress":"10.0.0.1","port":53000})", ""},
      {R"([")" + kDest + R"(","Device 1",null,null])", kDestOut, ""},
      {R"([")" + kDest + R"("])", "invalid length 2, expected struct NetworkDestination with 4 elements", ""},
      {R"([")" + kDest + R"(","a"])", "invalid length 2, expected struct NetworkDestination with 4 elements", ""},
      {"[]", "invalid length 0, expected struct NetworkDestination with 4 elements", ""},
      {R"([")" + kDest + R"(","a",null])", "invalid length 3, expected struct NetworkDestination with 4 elements", ""},
      {R"([")" + kDest + R"(","a",null,null,1])", "trailing characters",
       "invalid length 5, expected fewer elements in array"},
      {"true", "invalid type: boolean `true`, expected struct NetworkDestination", ""},
  });
  // The text is valid JSON, so parsing succeeds and the mistake surfaces only when the value is
  // read as a destination.
  auto bad = json::parse_json_text(R"({"id":")" + kDest + R"(","port":"x"})");
  // The kind and id arguments only label the message: "abc" is not the id inside the value, and it
  // is the one reported.
  auto checked = deserialize_network_destination(*bad, "Network destination", "abc");
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error(), "Network destination with id abc is invalid: invalid type: string \"x\", expected u16");
}

// The first three fields are required and the last three have defaults, so a three-element array
// reads and a two-element one stops at index 2, the color.
TEST(TimerDefinitionTest, Reading) {
  // Object body with the required fields and no braces, so each case can add the one key it is
  // about.
  const std::string base = R"("id":")" + kTimer + R"(","name":"Show","color":"#7033FF")";
  // Missing fields are reported in table order, so an object with only a name complains about id,
  // not color. A value of the wrong type is reported before the absent fields, as with the id of
  // 3. The direction may also be written as a one-key map with a null value, and its spelling is
  // case-sensitive. A negative start value is allowed; 9223372036854775808 is 2^63, one more than
  // an i64 can hold.
  json::expect_record_cases<TimerDefinition>({
      {"{" + base + "}", kTimerOut, ""},
      {R"({"id":")" + kTimer + R"(","name":"Show"})", "missing field `color`", ""},
      {R"({"id":")" + kTimer + R"("})", "missing field `name`", ""},
      {R"({"name":"Show"})", "missing field `id`", ""},
      {"{" + base + R"(,"direction":"down"})", "unknown variant `down`, expected `countUp` or `countDown`", ""},
      {"{" + base + R"(,"direction":"CountDown"})", "unknown variant `CountDown`, expected `countUp` or `countDown`",
       ""},
      {"{" + base + R"(,"direction":null})", "expected value", "invalid type: null, expected string or map"},
      {"{" + base + R"(,"direction":{"countDown":null},"startingAt":-5000})",
       R"(ok: {"id":")" + kTimer + R"(","name":"Show","color":"#7033FF","direction":"countDown","startingAt":-5000,"allowNegative":false})",
       ""},
      {"{" + base + R"(,"startingAt":1500.0})", "invalid type: floating point `1500.0`, expected i64", ""},
      {"{" + base + R"(,"startingAt":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64", ""},
      {"{" + base + R"(,"allowNegative":1})", "invalid type: integer `1`, expected a boolean", ""},
      {R"({"id":3})", "invalid type: integer `3`, expected a formatted UUID string", ""},
      {R"({"id":")" + kTimer + R"(","name":"Show","Color":"x"})", "missing field `color`", ""},
      {"{" + base + R"(,"ipAddress":"x"})", kTimerOut, ""},
      {R"([")" + kTimer + R"(","Show","#7033FF"])", kTimerOut, ""},
      {R"([")" + kTimer + R"(","Show","#7033FF","countDown"])",
       R"(ok: {"id":")" + kTimer + R"(","name":"Show","color":"#7033FF","direction":"countDown","startingAt":0,"allowNegative":false})",
       ""},
      {R"([")" + kTimer + R"(","Show"])", "invalid length 2, expected struct TimerDefinition with 6 elements", ""},
      {R"([")" + kTimer + R"(","Show","#7033FF","countUp",0,false,1])", "trailing characters",
       "invalid length 7, expected fewer elements in array"},
  });
  // As with destinations, well-formed text whose field has the wrong type, so the error comes from
  // the record reader and carries the label.
  auto bad = json::parse_json_text("{" + base + R"(,"startingAt":"x"})");
  auto checked = deserialize_timer_definition(*bad, "Timer", "t1");
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error(), "Timer with id t1 is invalid: invalid type: string \"x\", expected i64");
  // The accepting path: the same function succeeds with the same labels, so they play no part in
  // the decision.
  EXPECT_TRUE(deserialize_timer_definition(*json::parse_json_text("{" + base + "}"), "Timer", "t1").ok());
}

// Five fields are required here and only the list of disabled warnings may be absent, which is why
// a four-element array fails at index 4, the timers.
TEST(ShowFileSettingsTest, Reading) {
  // Shared by the object and the array case, and both leave out the disabled warnings to show that
  // they come back as an empty list.
  const std::string out = R"(ok: {"cueScale":1.0,"cueDestinationScale":1.0,"independantNumbersForCueCategories":true,"networkDestinations":[],"timers":[],"disabledWarningTypes":[]})";
  // An integer is accepted for a scale and written back as a double, so 1 becomes 1.0. Scales have
  // no range check: -2 and 0 are kept. Unknown keys are dropped on writing. Where both
  // cueDestinationScale and timers are missing, the error names cueDestinationScale, the earlier
  // entry in the table.
  json::expect_record_cases<ShowFileSettings>({
      {R"({"cueScale":1,"cueDestinationScale":1.0,"independantNumbersForCueCategories":true,"networkDestinations":[],"timers":[]})",
       out, ""},
      {"[1,1,true,[],[]]", out, ""},
      {"[1,1,true,[]]", "invalid length 4, expected struct ShowFileSettings with 6 elements", ""},
      {"[1,1,true,[],[],[],7]", "trailing characters", "invalid length 7, expected fewer elements in array"},
      {R"({"cueScale":-2,"cueDestinationScale":0,"independantNumbersForCueCategories":false,"networkDestinations":[],"timers":[],"disabledWarningTypes":["obscuredCue"],"scrollOnGoNextCue":true})",
       R"(ok: {"cueScale":-2.0,"cueDestinationScale":0.0,"independantNumbersForCueCategories":false,"networkDestinations":[],"timers":[],"disabledWarningTypes":["obscuredCue"]})",
       ""},
      {R"({"cueScale":"1"})", "invalid type: string \"1\", expected f64", ""},
      {R"({"cueScale":null})", "invalid type: null, expected f64", ""},
      {R"({"independantNumbersForCueCategories":1})", "invalid type: integer `1`, expected a boolean", ""},
      {R"({"cueScale":1,"independantNumbersForCueCategories":true,"networkDestinations":[]})",
       "missing field `cueDestinationScale`", ""},
      {R"({"cueScale":1,"cueDestinationScale":1,"independantNumbersForCueCategories":true,"timers":[]})",
       "missing field `networkDestinations`", ""},
      {R"({"CueScale":1,"cueDestinationScale":1,"independantNumbersForCueCategories":true,"networkDestinations":[],"timers":[]})",
       "missing field `cueScale`", ""},
      {R"({"disabledWarningTypes":null})", "invalid type: null, expected a sequence", ""},
      {"\"s\"", "invalid type: string \"s\", expected struct ShowFileSettings", ""},
  });
  // Ties the default settings to the destination and timer defaults tested above: substr(4) strips
  // "ok: " from each expected text so that it can be nested in the lists.
  EXPECT_EQ("ok: " + json::write_json_text(default_show_file_settings()),
            R"(ok: {"cueScale":1.0,"cueDestinationScale":1.0,"independantNumbersForCueCategories":true,"networkDestinations":[)" +
                kDestOut.substr(4) + "],\"timers\":[" + kTimerOut.substr(4) + "],\"disabledWarningTypes\":[]}");
}

// Covers the runtime document, whose timers field may be omitted, and the timer entries inside it,
// whose three fields are all required.
TEST(TimerRuntimeTest, ReadingAndElapsedTime) {
  // Duplicates behave differently by level. A repeated key inside the timers map is accepted and
  // the last entry wins, so "x" ends as false, 3, 4. A repeated record field is an error when read
  // from text, but passes when read from a parsed value, where an object holds a key once. Map
  // keys are plain text here: "x" is accepted though it is no UUID.
  json::expect_record_cases<SessionDocRuntime>({
      {R"({"timers":{")" + kTimer + R"(":{"running":true,"startTime":100000,"stashedTime":2500}}})",
       R"(ok: {"timers":{")" + kTimer + R"(":{"running":true,"startTime":100000.0,"stashedTime":2500.0}}})", ""},
      {"{}", R"(ok: {"timers":{}})", ""},
      {"[]", R"(ok: {"timers":{}})", ""},
      {R"({"timers":{},"pauseTime":1})", R"(ok: {"timers":{}})", ""},
      {R"({"timers":null})", "invalid type: null, expected a map", ""},
      {"null", "invalid type: null, expected struct SessionDocRuntime", ""},
      {R"({"timers":{"x":[true,1,2],"x":[false,3,4]}})",
       R"(ok: {"timers":{"x":{"running":false,"startTime":3.0,"stashedTime":4.0}}})", ""},
      {R"({"timers":{},"timers":{}})", "duplicate field `timers`", R"(ok: {"timers":{}})"},
      {R"([{},1])", "trailing characters", "invalid length 2, expected fewer elements in array"},
      {R"({"timers":{"x":{"running":true,"startTime":1}}})", "missing field `stashedTime`", ""},
      {R"({"timers":{"x":{}}})", "missing field `running`", ""},
      {R"({"timers":{"x":{"running":1}}})", "invalid type: integer `1`, expected a boolean", ""},
      {R"({"timers":{"x":{"running":"true"}}})", "invalid type: string \"true\", expected a boolean", ""},
      {R"({"timers":{"x":{"startTime":"0"}}})", "invalid type: string \"0\", expected f64", ""},
      {R"({"timers":{"x":{"startTime":1.5,"stashedTime":0,"running":false,"z":[]}}})",
       R"(ok: {"timers":{"x":{"running":false,"startTime":1.5,"stashedTime":0.0}}})", ""},
      {R"({"timers":{"x":[true,1000]}})", "invalid length 2, expected struct TimerStruct with 3 elements", ""},
      {R"({"timers":{"x":[true,1000,0,5]}})", "trailing characters", "invalid length 4, expected fewer elements in array"},
  });
  // Running: 2500 stashed plus 102000 - 100000 = 2000 for the current run gives 4500.
  EXPECT_EQ(elapsed_ms(TimerStruct{true, 100000, 2500}, 102000), 4500);
  // Stopped: only the stashed time counts, so neither the start time nor the far later clock
  // changes the result.
  EXPECT_EQ(elapsed_ms(TimerStruct{false, 5000, 1200}, 999999), 1200);
}

// A time that is not finite has no JSON number: both writers give null, never a number that
// would pass for a real time, and the strict reader refuses that null by name.
TEST(TimerRuntimeTest, ATimeThatIsNotFiniteIsWrittenAsNull) {
  SessionDocRuntime runtime;
  // One field per timer is not finite, NaN in one and negative infinity in the other, so the test
  // also shows that a finite neighbour is still written as a number.
  runtime.timers["x"] = TimerStruct{true, std::numeric_limits<double>::quiet_NaN(), 1500};
  runtime.timers["y"] = TimerStruct{false, 0, -std::numeric_limits<double>::infinity()};
  const std::string text = json::write_json_text(runtime);
  // The map is written in key order, which fixes x before y in the expected text.
  EXPECT_EQ(text, R"({"timers":{"x":{"running":true,"startTime":null,"stashedTime":1500.0},)"
                  R"("y":{"running":false,"startTime":0.0,"stashedTime":null}}})");
  // The writer that builds a JSON value must agree with the direct text writer down to key order,
  // as the texts are compared character by character.
  EXPECT_EQ(json::to_compact_text(to_json_value(runtime)), text);
  // Writing such a time is therefore one-way: the text is valid JSON, but reading stops at the
  // null startTime of "x".
  auto back = json::read_json_text<SessionDocRuntime>(text);
  ASSERT_FALSE(back.ok());
  // The text reader adds a line and column to its error, which are removed so that the check does
  // not depend on the layout.
  EXPECT_EQ(json::without_position(back.error()), "invalid type: null, expected f64");
}

}  // namespace
}  // namespace wrenfold::settings_test
