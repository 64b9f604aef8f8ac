/*
 * Pins how loosely typed cue IDs become strings, and how page points and output cues look as text.
 * The cases compare exact strings, error positions included, so a changed wording or column fails
 * here.
 */
#include "common/show/show_conversions.hpp"

#include <gtest/gtest.h>

#include "common/json/record_codec.hpp"

namespace wrenfold {
namespace {

TEST(ShowConversionsTest, CueIdFromAnyValue) {
  struct Case {
    const char* json;
    const char* result;
  };
  // A number without a fraction gives integer digits even when spelled 12.0 or 7e0, and one beyond
  // the int64 range is clamped, so 1e300 ends as 9223372036854775807. 12.5 has a fraction and is
  // refused.
  const Case cases[] = {
      {"\"12\"", "ok: 12"},
      {"12", "ok: 12"},
      {"12.0", "ok: 12"},
      {"7e0", "ok: 7"},
      {"-3", "ok: -3"},
      {"1e300", "ok: 9223372036854775807"},
      {"-1e300", "ok: -9223372036854775808"},
      {"12.5", "cue ID must be a string, got 12.5"},
      {"null", "cue ID must be a string, got null"},
      {"true", "cue ID must be a string, got true"},
      {"[1,2]", "cue ID must be a string, got [1,2]"},
  };
  for (const auto& c : cases) {
    auto value = json::parse_json_text(c.json);
    ASSERT_TRUE(value.ok()) << c.json;
    auto id = cue_id_from_json_value(*value);
    EXPECT_EQ(id ? "ok: " + *id : id.error(), c.result) << c.json;
  }
}

TEST(ShowConversionsTest, PagePointAndOutputCueText) {
  std::string point;
  // Written straight from the float, 0.1f stays 0.1 instead of showing the digits of its double.
  write_page_point_json(PagePoint{0.1f, 2, 3}, point);
  EXPECT_EQ(point, R"({"x":0.1,"y":2.0,"page":3})");

  std::string cue;
  write_output_cue_json(OutputCue{"c1", "1A", PagePoint{1.5f, 2, 1}, std::nullopt, std::nullopt, false}, cue);
  EXPECT_EQ(cue, R"({"id":"c1","cueNumber":"1A","cuePosition":{"x":1.5,"y":2.0,"page":1},"pagePosition":null,"pagePosition2":null,"fullyMigrated":false})");

  struct Case {
    const char* text;
    const char* result;
  };
  // The parser reads one value and leaves what follows to the caller, so the comma after the first
  // object is no error. In [1,2,3,4] the fourth element is one, at column 8.
  const Case cases[] = {
      {R"({"x":1,"y":2,"page":3} ,)", "ok"},
      {R"({"x":1,"x":2,"y":2,"page":3})", "duplicate field `x` at line 1 column 10"},
      {"[1,2]", "invalid length 2, expected struct PagePoint with 3 elements at line 1 column 5"},
      {"[1,2,3,4]", "trailing characters at line 1 column 8"},
      {R"({"x":1,"y":2})", "missing field `page` at line 1 column 13"},
  };
  for (const auto& c : cases) {
    json::TextReader reader(c.text);
    auto p = parse_page_point_json(reader);
    EXPECT_EQ(p ? std::string("ok") : p.error().text(), c.result) << c.text;
  }
}

}  // namespace
}  // namespace wrenfold
