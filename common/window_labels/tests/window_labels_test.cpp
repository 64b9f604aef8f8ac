/*
 * Pins the exact texts the label functions accept, write and fail with. The tables pair an input
 * with the text expected back, so one comparison covers a parsed value and an error alike. The
 * tests go from the text form, through the collaboration label that the plain parser refuses, to
 * the JSON record form.
 */
#include "common/window_labels/window_labels.hpp"

#include <gtest/gtest.h>

#include "common/json/json_test_support.hpp"

namespace wrenfold {
namespace {

// Folds the result into one string: the label written back after "ok: ", or the bare error.
// Writing it back shows what parsing normalised, as when "Document:007-Pdf" returns with the
// number 7.
std::string parsed(std::string_view text) {
  auto r = parse_window_label(text);
  return r ? "ok: " + window_label_text(*r) : r.error();
}

TEST(WindowLabelsTest, TextForms) {
  struct Case {
    const char* text;
    const char* result;
  };
  // The number ends at the first hyphen and is checked before the hyphen is required. So
  // "Document:-1-Pdf" fails on an empty number, not a negative one, "Document:abc" fails on its
  // digits, and "Document:12" gets as far as the format error. In "Document:1-Pdf-x" the type is
  // all of "Pdf-x".
  const Case cases[] = {
      {"Document:7-Widgets", "ok: Document:7-Widgets"},
      {"Document:007-Pdf", "ok: Document:7-Pdf"},
      {"Document:+7-Pdf", "ok: Document:7-Pdf"},
      {"Document:12", "Invalid document window label format"},
      {"Document:abc", "Failed to parse the document number: invalid digit found in string"},
      {"Document:", "Failed to parse the document number: cannot parse integer from empty string"},
      {"Document:-Pdf", "Failed to parse the document number: cannot parse integer from empty string"},
      {"Document:-1-Pdf", "Failed to parse the document number: cannot parse integer from empty string"},
      {"Document:+-Pdf", "Failed to parse the document number: invalid digit found in string"},
      {"Document:1-pdf", "Failed to parse the document type: Matching variant not found"},
      {"Document:1-Pdf-x", "Failed to parse the document type: Matching variant not found"},
      {"Document:1-", "Failed to parse the document type: Matching variant not found"},
      {"Document:2147483648-Pdf", "Failed to parse the document number: number too large to fit in target type"},
      {"Document:99999999999999999999-Pdf", "Failed to parse the document number: number too large to fit in target type"},
      {"Document:2147483647-Pdf", "ok: Document:2147483647-Pdf"},
      {"Documents", "Unknown window label: Documents"},
      {"document:1-Pdf", "Unknown window label: document:1-Pdf"},
      {"welcome", "Unknown window label: welcome"},
      {"Welcome", "ok: Welcome"},
      {"MobileMain", "ok: MobileMain"},
      // The collaboration window's label is neither a document label nor a global one.
      {"Document:1-Collaboration", "Failed to parse the document type: Matching variant not found"},
      {"Collaboration:1", "Unknown window label: Collaboration:1"},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.result) << c.text;
  // The document parser names the missing prefix itself, while parse_window_label turns the same
  // texts into "Unknown window label".
  EXPECT_EQ(parse_document_window_label("Documents").error(), "Missing `Document:` prefix");
  EXPECT_EQ(parse_document_window_label("document:1-Pdf").error(), "Missing `Document:` prefix");
  EXPECT_EQ(pdf_window_label(3), "Document:3-Pdf");
  EXPECT_EQ(*document_number_of_window("MobileMain"), 1);
  EXPECT_EQ(*document_number_of_window("Document:4-OscLog"), 4);
  EXPECT_EQ(document_number_of_window("Update").error(), "Window does not have an associated document ID");
  EXPECT_EQ(document_number_of_window("x").error(), "Unknown window label: x");
}

TEST(WindowLabelsTest, CollaborationWindowBelongsToItsDocumentOutsideTheParser) {
  EXPECT_EQ(collaboration_window_label(4), "Collaboration:4");
  struct Case {
    const char* label;
    std::optional<std::int32_t> collaboration;  // collaboration_window_document
    const char* any;                            // document_number_of_any_window
  };
  // "Collaboration:04" holds a valid number but is not the text written for document 4, so it is
  // refused, unlike the leading zeros of a document label. Whatever the collaboration reader
  // refuses falls through to the plain parser, whose errors fill the last column.
  const Case cases[] = {
      {"Collaboration:4", 4, "4"},
      {"Collaboration:04", std::nullopt, "Unknown window label: Collaboration:04"},
      {"Collaboration:", std::nullopt, "Unknown window label: Collaboration:"},
      {"Collaboration:4x", std::nullopt, "Unknown window label: Collaboration:4x"},
      {"Document:4-Collaboration", std::nullopt, "Failed to parse the document type: Matching variant not found"},
      {"Document:4-Widgets", std::nullopt, "4"},
      {"MobileMain", std::nullopt, "1"},
      {"Welcome", std::nullopt, "Window does not have an associated document ID"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(collaboration_window_document(c.label), c.collaboration) << c.label;
    auto any = document_number_of_any_window(c.label);
    EXPECT_EQ(any ? std::to_string(*any) : any.error(), c.any) << c.label;
  }
  // The narrower lookup must go on refusing the label that document_number_of_any_window accepts.
  EXPECT_EQ(document_number_of_window("Collaboration:4").error(), "Unknown window label: Collaboration:4");
}

TEST(WindowLabelsTest, RecordForm) {
  // The second text is the value written again, so a unit variant given as {"Welcome":null} is
  // accepted but comes back as the plain string.
  json::expect_record_cases<AllWindowLabels>({
      {R"({"Document":{"document_number":3,"window_type":"OscLog"}})",
       R"(ok: {"Document":{"document_number":3,"window_type":"OscLog"}})", ""},
      {R"({"Global":"Documentation"})", R"(ok: {"Global":"Documentation"})", ""},
      {R"({"Global":{"Welcome":null}})", R"(ok: {"Global":"Welcome"})", ""},
      {R"({"Document":{"document_number":3,"window_type":"pdf"}})",
       "unknown variant `pdf`, expected one of `Pdf`, `Widgets`, `OscLog`, `OutgoingOscLog`", ""},
      // The collaboration window is no document window of the show's.
      {R"({"Document":{"document_number":3,"window_type":"Collaboration"}})",
       "unknown variant `Collaboration`, expected one of `Pdf`, `Widgets`, `OscLog`, `OutgoingOscLog`", ""},
      {R"("Global")", "invalid type: unit variant, expected newtype variant", ""},
  });
  // Reads the record form and prints the text form, which ties the two to the same value.
  auto label = json::read_json_text<AllWindowLabels>(R"({"Document":{"document_number":3,"window_type":"OscLog"}})");
  EXPECT_EQ(window_label_text(*label), "Document:3-OscLog");
}

}  // namespace
}  // namespace wrenfold
