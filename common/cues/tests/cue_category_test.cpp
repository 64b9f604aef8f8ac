/*
 * Pins down how a cue category is read from JSON and written back, the exact error texts, and the
 * default categories. The first test runs a table of inputs built from two shared strings; the
 * second compares the defaults with their full JSON and checks the message of the validating
 * function.
 */
#include "common/cues/cue_category.hpp"

#include <gtest/gtest.h>

#include "common/json/json_test_support.hpp"

namespace wrenfold {
namespace {

// Holds the four required members without braces, so that a case can add further keys before
// closing the object.
const std::string kLx = R"("id":"00000000-0000-4000-8000-000000000101","fullName":"Lighting","shortHand":"LX","color":"#f5b342")";
// The expected result for a category with nothing but the required members: settings and
// extensions are written out even when the input lacks them. It is built from kLx, which has to be
// defined above it in this file to be initialised first.
const std::string kLxOut = "ok: {" + kLx +
                           R"(,"settings":{"arrowsHidden":false,"hidePageLabel":false,"notesHidden":false,)"
                           R"("pageLabelNumber":true,"pageLabelCategory":true},"defaultCueExtensions":[]})";

TEST(CueCategoryTest, Reading) {
  // Each case starts with the input and then the outcome, either "ok: " with the category written
  // back or the exact error. An unknown key such as "visible" is dropped, and null is refused for
  // both defaulted fields, so absent and null are not the same. The case with three extension tags
  // cuts the last three characters, []}, off kLxOut and appends its own list; a change to the end
  // of kLxOut must keep that ending. Repeated and unknown tags pass unchanged.
  json::expect_record_cases<CueCategory>({
      {"{" + kLx + "}", kLxOut, ""},
      {"{" + kLx + R"(,"visible":false})", kLxOut, ""},
      {R"(["00000000-0000-4000-8000-000000000101","Lighting","LX","#f5b342"])", kLxOut, ""},
      {R"(["00000000-0000-4000-8000-000000000101","Lighting","LX"])",
       "invalid length 3, expected struct CueCategory with 6 elements", ""},
      {"{" + kLx + R"(,"settings":{}})", "missing field `arrowsHidden`", ""},
      {"{" + kLx + R"(,"settings":{"arrowsHidden":true}})", "missing field `hidePageLabel`", ""},
      {"{" + kLx + R"(,"settings":{"arrowsHidden":true,"hidePageLabel":true,"pageLabelNumber":true,"pageLabelCategory":true}})",
       "missing field `notesHidden`", ""},
      {"{" + kLx + R"(,"settings":null})", "invalid type: null, expected struct CueCategorySettings", ""},
      {"{" + kLx + R"(,"settings":{"arrowsHidden":1}})", "invalid type: integer `1`, expected a boolean", ""},
      {"{" + kLx + R"(,"defaultCueExtensions":["flag","flag","anything"]})",
       kLxOut.substr(0, kLxOut.size() - 3) + R"(["flag","flag","anything"]})", ""},
      {"{" + kLx + R"(,"defaultCueExtensions":null})", "invalid type: null, expected a sequence", ""},
      {"{" + kLx + R"(,"defaultCueExtensions":[1]})", "invalid type: integer `1`, expected a string", ""},
      {R"({"id":"00000000-0000-4000-8000-00000000010A","fullName":"","shortHand":"","color":""})",
       R"(ok: {"id":"00000000-0000-4000-8000-00000000010a","fullName":"","shortHand":"","color":"",)"
       R"("settings":{"arrowsHidden":false,"hidePageLabel":false,"notesHidden":false,"pageLabelNumber":true,)"
       R"("pageLabelCategory":true},"defaultCueExtensions":[]})",
       ""},
      {R"({"id":5})", "invalid type: integer `5`, expected a formatted UUID string", ""},
      {R"({"id":"5"})", "UUID parsing failed: invalid length: found 1", ""},
      {R"({"id":"00000000-0000-4000-8000-000000000101"})", "missing field `fullName`", ""},
      {"\"x\"", "invalid type: string \"x\", expected struct CueCategory", ""},
  });
}

TEST(CueCategoryTest, DefaultsAndCheck) {
  const auto categories = get_default_cue_categories();
  ASSERT_EQ(categories.size(), 4u);
  // A second call has to give an equal list, which holds only because the ids are fixed and not
  // generated.
  EXPECT_EQ(categories, get_default_cue_categories());
  std::string written;
  // Every category ends with a newline, so the line breaks inside the raw string below are part of
  // the expected text, the last one included.
  for (const auto& c : categories) written += json::write_json_text(c) + "\n";
  EXPECT_EQ(written,
            R"({"id":"00000000-0000-4000-8000-000000000101","fullName":"Lighting","shortHand":"LX","color":"#f5b342","settings":{"arrowsHidden":false,"hidePageLabel":false,"notesHidden":false,"pageLabelNumber":true,"pageLabelCategory":true},"defaultCueExtensions":["flag"]}
{"id":"00000000-0000-4000-8000-000000000102","fullName":"Sound","shortHand":"SX","color":"#f54242","settings":{"arrowsHidden":false,"hidePageLabel":false,"notesHidden":false,"pageLabelNumber":true,"pageLabelCategory":true},"defaultCueExtensions":["flag"]}
{"id":"00000000-0000-4000-8000-000000000103","fullName":"Audio Visual","shortHand":"AV","color":"#9942f5","settings":{"arrowsHidden":false,"hidePageLabel":false,"notesHidden":false,"pageLabelNumber":true,"pageLabelCategory":true},"defaultCueExtensions":["flag"]}
{"id":"00000000-0000-4000-8000-000000000104","fullName":"Stage Management","shortHand":"SM","color":"#4287f5","settings":{"arrowsHidden":false,"hidePageLabel":false,"notesHidden":false,"pageLabelNumber":true,"pageLabelCategory":true},"defaultCueExtensions":["flag"]}
)");
  // With only an id present, fullName is the first required field found missing, and so the one
  // the error names.
  auto value = json::parse_json_text(R"({"id":"00000000-0000-4000-8000-000000000101"})");
  // The "x" in the expected message comes from this argument, not from the id inside the value.
  auto checked = validate_cue_category_value("Cue category", "x", *value);
  // ASSERT ends the test here if the check passes, so error() is not called on a result that has
  // none.
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error(), "Cue category with id x is invalid: missing field `fullName`");
}

}  // namespace
}  // namespace wrenfold
