/*
 * Checks how the session document root is read from JSON: which keys may be missing, how cue ids
 * are normalised, and how an array stands in for an object. A case gives the input, the expected
 * outcome and, where the two ways of reading differ, the second outcome. The last lines read one
 * document through read_session_doc_root and look at the resulting record directly.
 */
#include "common/session/session_doc.hpp"

#include <gtest/gtest.h>

#include "common/json/json_test_support.hpp"

namespace wrenfold {
namespace {

// The two required keys without outer braces, so that a case can append more keys before it closes
// the object.
const std::string kEmpty = R"("selectedCuesEditByUsername":{},"selectedCuesPerformanceByUsername":{})";
// What a document holding only the required keys writes back: the two optional fields appear with
// their defaults.
const std::string kEmptyOut = R"(ok: {"selectedCuesEditByUsername":{},"selectedCuesPerformanceByUsername":{},"cueStandbyStates":{},"root":{"timers":{}}})";

TEST(SessionDocTest, Reading) {
  // Whole numbers become id text (2.0 gives "2") while 1.5 and null are refused. In array form the
  // first two elements are required and the last two may be left off. The stray x sits at column
  // 74 because kEmpty is 70 characters, the braces add two and the space is the 73rd.
  json::expect_record_cases<SessionDocRoot>({
      {"{}", "missing field `selectedCuesEditByUsername`", ""},
      {R"({"selectedCuesEditByUsername":{}})", "missing field `selectedCuesPerformanceByUsername`", ""},
      {"{" + kEmpty + "}", kEmptyOut, ""},
      {"{" + kEmpty + R"(,"other":[1],"root":{"timers":{"t":{"running":true,"startTime":1,"stashedTime":2,"x":0}}}})",
       R"(ok: {"selectedCuesEditByUsername":{},"selectedCuesPerformanceByUsername":{},"cueStandbyStates":{},"root":{"timers":{"t":{"running":true,"startTime":1.0,"stashedTime":2.0}}}})",
       ""},
      {R"({"selectedCuesEditByUsername":{"ann":[1,"b",2.0,-4]},"selectedCuesPerformanceByUsername":{}})",
       R"(ok: {"selectedCuesEditByUsername":{"ann":["1","b","2","-4"]},"selectedCuesPerformanceByUsername":{},"cueStandbyStates":{},"root":{"timers":{}}})",
       ""},
      {R"({"selectedCuesEditByUsername":{"ann":[1.5]},"selectedCuesPerformanceByUsername":{}})",
       "cue ID must be a string, got 1.5", ""},
      {R"({"selectedCuesEditByUsername":{"ann":[null]},"selectedCuesPerformanceByUsername":{}})",
       "cue ID must be a string, got null", ""},
      {"{" + kEmpty + R"(,"root":{"timers":{"t":{"running":true,"startTime":1}}}})", "missing field `stashedTime`", ""},
      {"{" + kEmpty + R"(,"cueStandbyStates":{"c1":"Standby"}})",
       "unknown variant `Standby`, expected one of `ready`, `standby`, `complete`", ""},
      {"{" + kEmpty + R"(,"cueStandbyStates":{"c1":"standby"}})",
       R"(ok: {"selectedCuesEditByUsername":{},"selectedCuesPerformanceByUsername":{},"cueStandbyStates":{"c1":"standby"},"root":{"timers":{}}})",
       ""},
      {"[{},{}]", kEmptyOut, ""},
      {"[{}]", "invalid length 1, expected struct SessionDocRoot with 4 elements", ""},
      {"[{},{},{},{},1]", "trailing characters", "invalid length 5, expected fewer elements in array"},
      {"{" + kEmpty + "} x", "trailing characters at line 1 column 74",
       "unparsable: trailing characters at line 1 column 74"},
  });
  auto session = read_session_doc_root(R"({"selectedCuesEditByUsername":{"a":["x"]},"selectedCuesPerformanceByUsername":{}})");
  // Stops the test on failure, so the dereference below has a record to read.
  ASSERT_TRUE(session.ok());
  EXPECT_EQ(session->selectedCuesEditByUsername.at("a").at(0).text, "x");
}

}  // namespace
}  // namespace wrenfold
