/*
 * Checks how dispatch_session_transform keeps timer runtime records under root.timers. A record
 * holds running, startTime and stashedTime: stopping adds the time since startTime to stashedTime,
 * and starting again sets a new startTime. The tests first run one timer through two start and
 * stop rounds, then compare single records after one action, and last compare whole states to fix
 * which actions create root, timers or the default timer's record. Times are passed in as
 * arguments, so results do not depend on a clock.
 */
#include <string>
#include <vector>

#include "common/transforms/session_transforms.hpp"
#include "common/transforms/tests/transform_test_support.hpp"

namespace wrenfold::transforms {
namespace {

using testing::A;
using testing::J;
using testing::same_value;

// An ordinary timer's id, different from kDefault, whose record is seeded and protected by rules
// of its own.
constexpr const char* kT = "11111111-1111-4111-8111-111111111111";
const std::string kDefault = "00000000-0000-4000-8000-000000000001";

// A refused action records a test failure and yields null. A caller that then looks up a record in
// that null gets an exception from at(), so the test still ends as failed.
boost::json::value apply(boost::json::value state, std::string_view action, std::string_view args) {
  auto result = dispatch_session_transform(std::move(state), action, A(args));
  EXPECT_TRUE(result.ok()) << action << ": " << (result.ok() ? "" : result.error());
  return result.ok() ? std::move(*result) : boost::json::value();
}

// Returns a reference into state, so the state must outlive it; at() throws when root, timers or
// the record is missing.
const boost::json::value& record(const boost::json::value& state, const std::string& id) {
  return state.at("root").at("timers").at(id);
}

// Started at 1000 and stopped at 4000, the timer stashes 3000. Started again at 10000 and stopped
// at 12500 it adds 2500, giving 5500, so the pause from 4000 to 10000 is not counted. The
// arguments are integers but the stored times are doubles.
TEST(SessionTimers, StartThenStopAccumulatesWithFloatTimes) {
  auto state = apply(J("{}"), "startTimer", std::string("[\"") + kT + "\", 1000]");
  state = apply(std::move(state), "stopTimer", std::string("[\"") + kT + "\", 4000]");
  EXPECT_TRUE(same_value(J(R"({"running":false,"startTime":1000.0,"stashedTime":3000.0})"), record(state, kT)));
  EXPECT_TRUE(record(state, kT).at("stashedTime").is_double());
  state = apply(std::move(state), "startTimer", std::string("[\"") + kT + "\", 10000]");
  state = apply(std::move(state), "stopTimer", std::string("[\"") + kT + "\", 12500]");
  EXPECT_TRUE(same_value(J("5500.0"), record(state, kT).at("stashedTime")));
  // The default timer's record was seeded first, with integer zeros.
  const auto& timers = state.at("root").at("timers").as_object();
  // Two records, though the actions named only kT: the first start also seeded the default timer,
  // and it comes first in member order.
  ASSERT_EQ(timers.size(), 2u);
  EXPECT_EQ(timers.begin()->key(), kDefault);
  EXPECT_TRUE(timers.begin()->value().at("startTime").is_uint64());
}

// Each row applies one action to one record. Only running being the boolean true lets a stop count
// time, so "yes" leaves the record as it was. Starting a running timer moves startTime to 900
// without stashing the time run so far, and resetting a running timer clears stashedTime but keeps
// it running.
TEST(SessionTimers, StateMachineRows) {
  struct Row {
    const char* name;
    const char* before;  // the record of kT before, or "" for none
    const char* action;
    const char* args;
    const char* after;   // the record of kT after
  };
  // A missing startTime counts as 0 on stop: 200 + (4000 - 0) = 4200, and no startTime is added.
  // In setTimerRuntime a running value that is not a boolean becomes false, while a time that is
  // not a number keeps the stored one, here 1.0. A record that is not an object, such as 17, is
  // not repaired.
  const Row rows[] = {
      {"stop when not running", R"({"running":false,"startTime":5.0,"stashedTime":7.0})", "stopTimer", "[4000]",
       R"({"running":false,"startTime":5.0,"stashedTime":7.0})"},
      {"stop without record creates default", "", "stopTimer", "[4000]",
       R"({"running":false,"startTime":0,"stashedTime":0})"},
      {"stop without startTime", R"({"running":true,"stashedTime":200.0})", "stopTimer", "[4000]",
       R"({"running":false,"stashedTime":4200.0})"},
      {"stop with running as text", R"({"running":"yes","startTime":1.0,"stashedTime":2.0})", "stopTimer", "[9]",
       R"({"running":"yes","startTime":1.0,"stashedTime":2.0})"},
      {"start while running", R"({"running":true,"startTime":100.0,"stashedTime":50.0})", "startTimer", "[900]",
       R"({"running":true,"startTime":900.0,"stashedTime":50.0})"},
      {"reset while running", R"({"running":true,"startTime":100.0,"stashedTime":50.0})", "resetTimer", "[700]",
       R"({"running":true,"startTime":700.0,"stashedTime":0})"},
      {"set time", R"({"running":true,"startTime":1.0,"stashedTime":2.0})", "setTimerTime", "[10, 20]",
       R"({"running":true,"startTime":10.0,"stashedTime":20.0})"},
      {"runtime with text running and text time", R"({"running":true,"startTime":1.0,"stashedTime":2.0})",
       "setTimerRuntime", R"([{"running":"x","startTime":"later","stashedTime":3}])",
       R"({"running":false,"startTime":1.0,"stashedTime":3.0})"},
      {"empty runtime creates default", "", "setTimerRuntime", "[{}]",
       R"({"running":false,"startTime":0,"stashedTime":0})"},
      {"record that is a number is left alone", "17", "startTimer", "[5]", "17"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto state = J(R"({"root":{"timers":{}}})");
    // An empty before text is not valid JSON and stands for no record at all, so it must not reach
    // J.
    if (*row.before) state.at("root").at("timers").as_object()[kT] = J(row.before);
    // Puts the timer id in front of the row's arguments by dropping their opening bracket: "[10,
    // 20]" becomes the id, then 10 and 20. The rows must therefore start with a bracket and hold
    // at least one argument.
    std::string args = std::string("[\"") + kT + "\", " + std::string(row.args).substr(1);
    state = apply(std::move(state), row.action, args);
    EXPECT_TRUE(same_value(J(row.after), record(state, kT)));
  }
}

// 1.7e308 - (-1.7e308) is 3.4e308, above the largest double of about 1.8e308, so the sum is
// infinite. JSON has no infinity, and null is stored instead.
TEST(SessionTimers, NonFiniteComputedTimeIsNull) {
  auto state = J(R"({"root":{"timers":{"t":{"running":true,"startTime":-1.7e308,"stashedTime":0}}}})");
  state = apply(std::move(state), "stopTimer", "[\"t\", 1.7e308]");
  EXPECT_TRUE(record(state, "t").at("stashedTime").is_null());
}

// These rows compare the whole state, which also shows what an action must not create: deleting an
// unknown runtime or setting a null one leaves {} as it is, without a root.
TEST(SessionTimers, WholeStateRows) {
  struct Row {
    const char* name;
    const char* before;
    const char* action;
    const char* args;
    const char* after;
  };
  // The default timer is seeded when root or timers is absent, not when timers is there but empty;
  // so stop-and-reset-all on {} gives one record with startTime 250, and on an empty timers object
  // nothing. Deleting b from a, b, c, d moves d into its place. Deleting the default timer's
  // runtime does nothing, even when the stored value is odd. A root or timers of the wrong type is
  // kept and the action still succeeds.
  const Row rows[] = {
      {"start on empty object seeds the default timer first", "{}", "startTimer",
       R"(["t", 5])",
       R"({"root":{"timers":{"00000000-0000-4000-8000-000000000001":{"running":false,"startTime":0,"stashedTime":0},)"
       R"("t":{"running":true,"startTime":5.0,"stashedTime":0}}}})"},
      {"null state becomes an object with root", "null", "resetTimer", R"(["00000000-0000-4000-8000-000000000001", 3])",
       R"({"root":{"timers":{"00000000-0000-4000-8000-000000000001":{"running":false,"startTime":3.0,"stashedTime":0}}}})"},
      {"delete default timer runtime changes nothing", R"({"root":{"timers":{"00000000-0000-4000-8000-000000000001":1}}})",
       "deleteTimerRuntime", R"(["00000000-0000-4000-8000-000000000001"])",
       R"({"root":{"timers":{"00000000-0000-4000-8000-000000000001":1}}})"},
      {"delete unknown runtime creates no root", "{}", "deleteTimerRuntime", R"(["x"])", "{}"},
      {"delete is a swap removal", R"({"root":{"timers":{"a":1,"b":2,"c":3,"d":4}}})", "deleteTimerRuntime",
       R"(["b"])", R"({"root":{"timers":{"a":1,"d":4,"c":3}}})"},
      {"runtime null changes nothing and creates nothing", "{}", "setTimerRuntime", R"(["t", null])", "{}"},
      {"stop and reset all without root", "{}", "stopAndResetAllTimers", "[250]",
       R"({"root":{"timers":{"00000000-0000-4000-8000-000000000001":{"running":false,"startTime":250.0,"stashedTime":0}}}})"},
      {"stop and reset all with empty timers seeds nothing", R"({"root":{"timers":{}}})", "stopAndResetAllTimers",
       "[250]", R"({"root":{"timers":{}}})"},
      {"stop and reset all keeps order and fields", R"({"root":{"timers":{"b":{"running":true,"startTime":1.0,"stashedTime":9.0},"a":{}}}})",
       "stopAndResetAllTimers", "[7]",
       R"({"root":{"timers":{"b":{"running":false,"startTime":7.0,"stashedTime":0},"a":{"running":false,"stashedTime":0,"startTime":7.0}}}})"},
      {"extra arguments are ignored", "{}", "deleteTimerRuntime", R"(["x", 1, 2, 3])", "{}"},
      {"root that is a string is left alone", R"({"root":"odd"})", "startTimer", R"(["t", 1])", R"({"root":"odd"})"},
      {"timers that is an array is left alone", R"({"root":{"timers":[]}})", "stopAndResetAllTimers", "[1]",
       R"({"root":{"timers":[]}})"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A mismatch only records a failure, so the remaining rows still run; the trace names the row.
    EXPECT_TRUE(same_value(J(row.after), apply(J(row.before), row.action, row.args)));
  }
}

}  // namespace
}  // namespace wrenfold::transforms
