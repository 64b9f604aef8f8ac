/*
 * Checks how dispatch_session_transform edits cue selections and standby states, and which text it
 * gives for bad arguments. Most cases are table rows of JSON texts: run_rows parses the state
 * before, applies one action and compares the whole state after, so an unexpected extra member
 * shows up as well. Selections live in two maps, one for edit and one for performance, keyed by
 * user. The last test goes through the dispatcher's refusals, timer actions included, and compares
 * complete error texts.
 */
#include <string>

#include "common/transforms/session_transforms.hpp"
#include "common/transforms/tests/transform_test_support.hpp"

namespace wrenfold::transforms {
namespace {

using testing::A;
using testing::J;
using testing::same_value;

// The members before, args and after are JSON texts; args is the action's whole argument list, so
// "[[]]" is one argument that is an empty list and "[]" is no argument.
struct Row {
  const char* name;
  const char* before;
  const char* action;
  const char* args;
  const char* after;
};

// A refused action ends this helper through ASSERT_TRUE, so the later rows of that call do not
// run. A wrong state only records a failure and the loop goes on. ASSERT_TRUE needs a function
// returning void.
void run_rows(std::initializer_list<Row> rows) {
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto result = dispatch_session_transform(J(row.before), row.action, A(row.args));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_TRUE(same_value(J(row.after), *result));
  }
}

// What ensureActiveSessionSelections makes of a null state: both maps exist and each has an empty
// list for the fallback user.
constexpr const char* kEmptyMaps =
    R"({"selectedCuesEditByUsername":{"__default__":[]},"selectedCuesPerformanceByUsername":{"__default__":[]}})";

TEST(SessionSelections, UserKeyResolution) {
  run_rows({
      {"spaces", "{}", "setSelectedCuesEdit", R"([["a"], " \u3000 "])",
       R"({"selectedCuesEditByUsername":{"__default__":["a"]},"selectedCuesPerformanceByUsername":{"__default__":[]}})"},
      {"empty", "{}", "setSelectedCuesEdit", R"([["a"], ""])",
       R"({"selectedCuesEditByUsername":{"__default__":["a"]},"selectedCuesPerformanceByUsername":{"__default__":[]}})"},
      {"not a string", "{}", "setSelectedCuesPerformance", R"([["a"], 5])",
       R"({"selectedCuesEditByUsername":{"__default__":[]},"selectedCuesPerformanceByUsername":{"__default__":["a"]}})"},
      {"missing", "null", "ensureActiveSessionSelections", "[]", kEmptyMaps},
      {"leading space is its own key", "{}", "setSelectedCuesEdit", R"([["a"], " ann"])",
       R"({"selectedCuesEditByUsername":{" ann":["a"]},"selectedCuesPerformanceByUsername":{" ann":[]}})"},
  });
}

// The rows fix how duplicates, non-string entries and odd containers fare. Toggling a on
// ["a","b","a",3] removes both copies and leaves ["b",3]; toggling c appends it. An entry that is
// the number 7 counts as an empty list. The except action keeps what is both selected and named:
// ["d","b"] against a, b, c gives ["b"], and d is not added.
TEST(SessionSelections, SelectionOperations) {
  // The duplicate a shows whether a removal takes every copy, and the 3 whether entries that are
  // not strings survive it.
  const char* ab = R"({"selectedCuesEditByUsername":{"u":["a","b","a",3]},"selectedCuesPerformanceByUsername":{"u":[]}})";
  // Set drops non-strings from its argument, while deselect leaves stored ones in place. A map
  // member that is an array is neither replaced nor written to, so that edit has no effect, though
  // the other map still gets its entry. Ensure looks only at whether the key is present, which is
  // why a null entry stays null.
  run_rows({
      {"toggle removes every copy", ab, "toggleSelectCueEdit", R"(["a", "u"])",
       R"({"selectedCuesEditByUsername":{"u":["b",3]},"selectedCuesPerformanceByUsername":{"u":[]}})"},
      {"toggle appends", ab, "toggleSelectCueEdit", R"(["c", "u"])",
       R"({"selectedCuesEditByUsername":{"u":["a","b","a",3,"c"]},"selectedCuesPerformanceByUsername":{"u":[]}})"},
      {"toggle on a number entry", R"({"selectedCuesEditByUsername":{"u":7},"selectedCuesPerformanceByUsername":{}})",
       "toggleSelectCueEdit", R"(["c", "u"])",
       R"({"selectedCuesEditByUsername":{"u":["c"]},"selectedCuesPerformanceByUsername":{"u":[]}})"},
      {"set keeps duplicates and skips non-strings", "{}", "setSelectedCuesEdit", R"([["a", 1, "a"], "u"])",
       R"({"selectedCuesEditByUsername":{"u":["a","a"]},"selectedCuesPerformanceByUsername":{"u":[]}})"},
      {"deselect keeps non-strings", ab, "deselectCuesEdit", R"([["a", "zz"], "u"])",
       R"({"selectedCuesEditByUsername":{"u":["b",3]},"selectedCuesPerformanceByUsername":{"u":[]}})"},
      {"deselect empty list", ab, "deselectCuesEdit", R"([[], "u"])", ab},
      {"except follows the selection order", R"({"selectedCuesEditByUsername":{"u":["a","b","c"]}})",
       "deselectAllCuesExceptEdit", R"([["d", "b"], "u"])",
       R"({"selectedCuesEditByUsername":{"u":["b"]},"selectedCuesPerformanceByUsername":{"u":[]}})"},
      {"clear leaves other users", R"({"selectedCuesEditByUsername":{"u":["a"],"v":["b"]},"selectedCuesPerformanceByUsername":{"v":["c"],"u":["d"]}})",
       "clearAllCueSelections", R"(["u"])",
       R"({"selectedCuesEditByUsername":{"u":[],"v":["b"]},"selectedCuesPerformanceByUsername":{"v":["c"],"u":[]}})"},
      {"earlier layout moves into __default__", R"({"selectedCuesEdit":["a","b"],"x":1})", "toggleSelectCueEdit",
       R"(["c"])",
       // Taking out the earlier member moves the last member (the performance map) into its place.
       R"({"selectedCuesPerformanceByUsername":{"__default__":[]},"x":1,"selectedCuesEditByUsername":{"__default__":["a","b","c"]}})"},
      {"a selection member that is an array stays", R"({"selectedCuesEditByUsername":[1],"selectedCuesPerformanceByUsername":{}})",
       "setSelectedCuesEdit", R"([["a"]])",
       R"({"selectedCuesEditByUsername":[1],"selectedCuesPerformanceByUsername":{"__default__":[]}})"},
      {"a null entry is kept by ensure", R"({"selectedCuesEditByUsername":{"__default__":null},"selectedCuesPerformanceByUsername":{}})",
       "ensureActiveSessionSelections", "[]",
       R"({"selectedCuesEditByUsername":{"__default__":null},"selectedCuesPerformanceByUsername":{"__default__":[]}})"},
  });
}

// Setting a standby state creates the map even for an empty id list, while deleting from an absent
// map creates nothing. Deletion moves the last member into the gap: a, b, c, d without a becomes
// d, b, c. Pruning keeps only the listed ids, so an empty list clears everything; ["c",5,"a","c"]
// pruned to a and c gives c, a, c, keeping order and duplicates but dropping the 5. An entry that
// is not a list, such as "x", is left alone.
TEST(SessionSelections, StandbyStatesAndPruning) {
  run_rows({
      {"empty list creates the map", "{}", "setCueStandbyState", R"([[], "ready"])", R"({"cueStandbyStates":{}})"},
      {"set replaces in place", R"({"cueStandbyStates":{"a":"ready","b":"ready"}})", "setCueStandbyState",
       R"([["a", "c"], "complete"])", R"({"cueStandbyStates":{"a":"complete","b":"ready","c":"complete"}})"},
      {"delete creates nothing", "{}", "deleteCueStandbyStates", R"([["a"]])", "{}"},
      {"delete is a swap removal", R"({"cueStandbyStates":{"a":"ready","b":"ready","c":"standby","d":"ready"}})",
       "deleteCueStandbyStates", R"([["a"]])", R"({"cueStandbyStates":{"d":"ready","b":"ready","c":"standby"}})"},
      {"prune with empty list", R"({"selectedCuesEditByUsername":{"u":["a"]},"cueStandbyStates":{"a":"ready"}})",
       "pruneCueReferences", "[[]]", R"({"selectedCuesEditByUsername":{"u":[]},"cueStandbyStates":{}})"},
      {"prune keeps order and skips odd members",
       R"({"selectedCuesPerformanceByUsername":{"u":["c",5,"a","c"],"v":"x"},"cueStandbyStates":{"c":"ready","b":"ready","a":"standby"}})",
       "pruneCueReferences", R"([["a", "c"]])",
       R"({"selectedCuesPerformanceByUsername":{"u":["c","a","c"],"v":"x"},"cueStandbyStates":{"c":"ready","a":"standby"}})"},
  });
}

// Arguments are checked from left to right: stopTimer with [1, 2] reports timerId. Action names
// and standby states are case-sensitive, so StartTimer and Ready are refused. A missing standby
// state reads as empty text, and the message then ends after the colon and space.
TEST(SessionDispatch, EveryArgumentErrorText) {
  struct ErrorRow {
    const char* action;
    const char* args;
    const char* error;
  };
  const ErrorRow rows[] = {
      {"startTimer", "[]", "timerId must be a string"},
      {"startTimer", R"(["t", "soon"])", "startTime must be a number"},
      {"stopTimer", R"([1, 2])", "timerId must be a string"},
      {"stopTimer", R"(["t"])", "pauseTime must be a number"},
      {"resetTimer", R"(["t", null])", "resetTime must be a number"},
      {"setTimerTime", R"(["t", 1])", "stashedTime must be a number"},
      {"setTimerTime", R"(["t", true, 1])", "startTime must be a number"},
      {"setTimerRuntime", R"(["t"])", "runtime must be an object"},
      {"deleteTimerRuntime", R"([{}])", "timerId must be a string"},
      {"stopAndResetAllTimers", R"(["1"])", "resetTime must be a number"},
      {"setCueStandbyState", R"(["a", "ready"])", "cueIds must be a string list"},
      {"setCueStandbyState", R"([["a"], "Ready"])", "invalid cue standby state: Ready"},
      {"setCueStandbyState", R"([["a"]])", "invalid cue standby state: "},
      {"deleteCueStandbyStates", "[{}]", "cueIds must be a string list"},
      {"pruneCueReferences", "[]", "validCueIds must be a string list"},
      {"setSelectedCuesEdit", "[]", "cueIds must be a string list"},
      {"setSelectedCuesPerformance", R"(["a"])", "cueIds must be a string list"},
      {"deselectCuesEdit", "[1]", "cueIds must be a string list"},
      {"deselectCuesPerformance", "[null]", "cueIds must be a string list"},
      {"deselectAllCuesExceptEdit", "[]", "cueIds must be a string list"},
      {"deselectAllCuesExceptPerformance", "[{}]", "cueIds must be a string list"},
      {"toggleSelectCueEdit", "[]", "cueId must be a string"},
      {"toggleSelectCuePerformance", R"([["a"]])", "cueId must be a string"},
      {"StartTimer", R"(["t", 1])", "unknown session transform: StartTimer"},
      {"", "[]", "unknown session transform: "},
  };
  // Const, so the rows share one starting state. Timer t is running and cue a has a standby state,
  // so the refusals come from the arguments and not from records that are absent.
  const auto original = J(R"({"root":{"timers":{"t":{"running":true,"startTime":1,"stashedTime":2}}},"cueStandbyStates":{"a":"ready"}})");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.action);
    auto result = dispatch_session_transform(original, row.action, A(row.args));
    // Stops the test if an action is accepted, since the next line reads an error that a success
    // does not hold.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), row.error);
  }
}

}  // namespace
}  // namespace wrenfold::transforms
