/*
 * Checks the reading of cues from JSON in three ways: single records against the expected output
 * or error, whole lists against a cue count or an error with its position, and one list field by
 * field. The first two share a sample cue, whose length fixes some of the columns expected in the
 * list errors.
 */
#include "common/cue_migration/input_cue.hpp"

#include <gtest/gtest.h>

#include "common/json/json_test_support.hpp"

namespace wrenfold {
namespace {

const std::string kPos = R"({"x":1.5,"y":2.0,"page":3})";
const std::string kCue = R"({"id":"c1","cueNumber":"1A","cuePosition":)" + kPos + "}";
// Both optional positions are written as null when absent, so leaving them out and giving null
// expect the same text.
const std::string kCueOut = R"(ok: {"id":"c1","cueNumber":"1A","cuePosition":)" + kPos +
                            R"(,"pagePosition":null,"pagePosition2":null})";

// One cue, read straight from its text and from its parsed value.
TEST(InputCueTest, RecordRules) {
  // A third string is given where the parsed value yields another result than the text. The text
  // reader refuses a second id, while the parsed value has kept the last one, c2; six elements are
  // trailing characters in the text but a wrong length once parsed. As an array, a cue needs its
  // first three elements and may leave out the two optional positions.
  json::expect_record_cases<InputCue>({
      {kCue, kCueOut, ""},
      {R"({"id":"c1","cueNumber":"1A","cuePosition":[1.5,2,3],"pagePosition":null,"pagePosition2":null})", kCueOut, ""},
      {R"(["c1","1A",[1.5,2,3]])", kCueOut, ""},
      {R"(["c1","1A",[1.5,2,3],null])", kCueOut, ""},
      {R"(["c1","1A",[1.5,2,3],[0,0,1]])",
       R"(ok: {"id":"c1","cueNumber":"1A","cuePosition":)" + kPos +
           R"(,"pagePosition":{"x":0.0,"y":0.0,"page":1},"pagePosition2":null})",
       ""},
      {R"(["c1","1A"])", "invalid length 2, expected struct InputCue with 5 elements", ""},
      {R"(["c1","1A",[1.5,2,3],null,null,null])", "trailing characters",
       "invalid length 6, expected fewer elements in array"},
      {R"({"id":"c1","cueNumber":"1A","cuePosition":)" + kPos + R"(,"pagePosition2":)" + kPos + R"(,"extra":[{}]})",
       R"(ok: {"id":"c1","cueNumber":"1A","cuePosition":)" + kPos + R"(,"pagePosition":null,"pagePosition2":)" + kPos +
           "}",
       ""},
      {R"({"id":7,"cueNumber":"1A","cuePosition":)" + kPos + "}", "invalid type: integer `7`, expected a string", ""},
      {R"({"cueNumber":"1A"})", "missing field `id`", ""},
      {R"({"id":"c1"})", "missing field `cueNumber`", ""},
      {R"({"id":"c1","cueNumber":"1A"})", "missing field `cuePosition`", ""},
      {R"({"id":"c1","id":"c2","cueNumber":"1A","cuePosition":)" + kPos + "}", "duplicate field `id`",
       R"(ok: {"id":"c2","cueNumber":"1A","cuePosition":)" + kPos + R"(,"pagePosition":null,"pagePosition2":null})"},
      {R"({"id":"c1","cueNumber":"1A","cuePosition":[1,2]})",
       "invalid length 2, expected struct InputCuePosition with 3 elements", ""},
      {R"({"id":"c1","cueNumber":"1A","cuePosition":{"x":1,"y":2}})", "missing field `page`", ""},
      {R"({"id":"c1","cueNumber":"1A","cuePosition":{"x":1,"y":2,"page":3.0}})",
       "invalid type: floating point `3.0`, expected u32", ""},
      {R"({"id":"c1","cueNumber":"1A","cuePosition":{"x":1,"y":2,"page":-1}})",
       "invalid value: integer `-1`, expected u32", ""},
      {R"({"id":"c1","cueNumber":"1A","cuePosition":null})", "invalid type: null, expected struct InputCuePosition", ""},
      {R"({"id":"c1","cueNumber":"1A","cuePosition":)" + kPos + R"(,"pagePosition":"p"})",
       "invalid type: string \"p\", expected struct InputCuePosition", ""},
      {"5", "invalid type: integer `5`, expected struct InputCue", ""},
  });
}

// The list as the migration job reads it: every fault ends the read with its position.
TEST(InputCueTest, ListFromBytes) {
  struct Case {
    std::string text;
    std::string result;
  };
  // Columns count characters on the current line. kCue is 69 characters long, so the opening
  // bracket and one cue end at column 70, and a following ",null" ends at 75. A missing field
  // shows only at the closing brace, here the 17th character after the line break.
  const Case cases[] = {
      {"[]", "ok: 0 cues"},
      {" \t\r\n[] \n", "ok: 0 cues"},
      {"[" + kCue + "," + kCue + "]", "ok: 2 cues"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[] []", "trailing characters at line 1 column 4"},
      {"[" + kCue + "]\n{}", "trailing characters at line 2 column 1"},
      {"{}", "invalid type: map, expected a sequence at line 1 column 0"},
      {"null", "invalid type: null, expected a sequence at line 1 column 4"},
      {R"([{"id":7}])", "invalid type: integer `7`, expected a string at line 1 column 8"},
      {R"([{"id":"c1",)" "\n" R"("cueNumber":"1A"}])", "missing field `cuePosition` at line 2 column 17"},
      {"[" + kCue + ",null]", "invalid type: null, expected struct InputCue at line 1 column 75"},
      {"[" + kCue, "EOF while parsing a list at line 1 column 70"},
  };
  for (const auto& c : cases) {
    auto cues = parse_input_cues_json(c.text);
    // A count or an error becomes one string, so an unexpected success fails with as clear a
    // message as a wrong error text.
    EXPECT_EQ(cues ? "ok: " + std::to_string(cues->size()) + " cues" : cues.error(), c.result) << c.text;
  }
}

TEST(InputCueTest, FieldsAsRead) {
  // Mixes a cue given as an array with positions given as an array and as an object, and uses
  // 4294967295, the largest u32, as a page.
  auto cues = parse_input_cues_json(R"([["c1","7",[0.1,2,4],{"x":-1,"y":1e3,"page":4294967295}]])");
  // The two assertions end the test before front() could be called on a failed or empty list.
  ASSERT_TRUE(cues) << cues.error();
  ASSERT_EQ(cues->size(), 1u);
  const InputCue& cue = cues->front();
  EXPECT_EQ(cue.id, "c1");
  EXPECT_EQ(cue.cueNumber, "7");
  EXPECT_EQ(cue.cuePosition, (InputCuePosition{0.1f, 2.0f, 4}));
  EXPECT_EQ(cue.pagePosition, (InputCuePosition{-1.0f, 1000.0f, 4294967295u}));
  EXPECT_EQ(cue.pagePosition2, std::nullopt);
}

}  // namespace
}  // namespace wrenfold
