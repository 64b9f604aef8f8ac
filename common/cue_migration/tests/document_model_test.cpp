/*
 * Runs JSON texts through the readers of the document model records and compares the record
 * written back, or the exact error, with the expected text. It then checks line_text and
 * effective_page on a line built by hand.
 */
#include "common/cue_migration/document_model.hpp"

#include <gtest/gtest.h>

#include "common/json/json_test_support.hpp"

namespace wrenfold {
namespace {

// The form a word is written back in: fields in this order and whole floats with a decimal, so an
// input of 12 is expected as 12.0.
const std::string kWord = R"({"text":"Exit","page":2,"x":12.0,"y":3.5,"x2":30.0,"y2":12.0,"baselineY":10.0})";

TEST(DocumentModelTest, RecordRules) {
  json::expect_record_cases<ExtractedWord>({
      {kWord, "ok: " + kWord, ""},
      {R"(["Exit",2,12,3.5,30,12,10])", "ok: " + kWord, ""},
      {R"({"text":"Exit","page":2,"x":12,"y":3.5,"x2":30,"y2":12,"baselineY":10,"font":"x"})", "ok: " + kWord, ""},
      {R"({"text":"Exit","page":-1,"x":12,"y":3.5,"x2":30,"y2":12,"baselineY":10})",
       "invalid value: integer `-1`, expected u32", ""},
      {R"({"text":"Exit","page":1.5,"x":12,"y":3.5,"x2":30,"y2":12,"baselineY":10})",
       "invalid type: floating point `1.5`, expected u32", ""},
      {R"(["Exit",2,12])", "invalid length 3, expected struct ExtractedWord with 7 elements", ""},
      {R"({"text":"Exit","page":2,"x":12,"y":3.5,"x2":30,"y2":12})", "missing field `baselineY`", ""},
      {"7", "invalid type: integer `7`, expected struct ExtractedWord", ""},
  });
  json::expect_record_cases<ExtractedLine>({
      {R"({"page":2,"words":[]})", R"(ok: {"page":2,"words":[]})", ""},
      {R"([2])", "invalid length 1, expected struct ExtractedLine with 2 elements", ""},
      {R"({"words":[]})", "missing field `page`", ""},
  });
  // The page given here is no field of PageModel, so it is skipped and missing from the output.
  json::expect_record_cases<PageModel>({
      {R"({"page":4,"lines":[]})", R"(ok: {"lines":[]})", ""},
      {R"([])", "invalid length 0, expected struct PageModel with 1 element", ""},
  });
  // The innermost array is the lines of a page that is itself written as a one-element array.
  json::expect_record_cases<DocumentModel>({
      {R"({"pages":[[[]]]})", R"(ok: {"pages":[{"lines":[]}]})", ""},
      {R"([])", "invalid length 0, expected struct DocumentModel with 1 element", ""},
      {R"("x")", "invalid type: string \"x\", expected struct DocumentModel", ""},
  });
}

TEST(DocumentModelTest, TrailingCharactersAndLineText) {
  auto model = parse_document_model_json(R"({"pages":[]} x)");
  ASSERT_FALSE(model);
  EXPECT_EQ(json::without_position(model.error()), "trailing characters");
  // Without words the line's own page 3 counts; once words on page 4 are added, theirs wins.
  ExtractedLine line{3, {}};
  EXPECT_EQ(line_text(line), "");
  EXPECT_EQ(effective_page(line), 3u);
  line.words = {ExtractedWord{"To", 4}, ExtractedWord{"be", 4}};
  EXPECT_EQ(line_text(line), "To be");
  EXPECT_EQ(effective_page(line), 4u);
}

}  // namespace
}  // namespace wrenfold
