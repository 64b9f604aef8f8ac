/*
 * Checks how the theme choices, the manual's page names and the documentation window's geometry
 * are read and written as JSON, down to the exact error texts. Most cases are tables of an input
 * and its expected outcome, where "ok: " marks success and other text is the error itself. The
 * enumeration tests also tie names to numbers, since the name tables are matched to the
 * enumerators by position alone.
 */
#include <gtest/gtest.h>

#include "common/json/json_test_support.hpp"
#include "common/preferences/documentation_pages.hpp"
#include "common/preferences/theme_preference.hpp"

namespace wrenfold {
namespace {

TEST(ThemePreferenceTest, EachEnumerationReadsWithItsOwnNames) {
  // The last two inputs carry two expected texts, because the message for a wrong kind of value
  // depends on how the value is read. The object form with a null is accepted like the plain name,
  // and case counts: "Dark" is refused.
  json::expect_record_cases<UserThemePreference>({
      {R"("system")", R"(ok: "system")", ""},
      {R"("light")", R"(ok: "light")", ""},
      {R"({"dark":null})", R"(ok: "dark")", ""},
      {R"("followAppTheme")", "unknown variant `followAppTheme`, expected one of `system`, `light`, `dark`", ""},
      {R"("Dark")", "unknown variant `Dark`, expected one of `system`, `light`, `dark`", ""},
      {"light", "expected value at line 1 column 1", "unparsable: expected value at line 1 column 1"},
      {"1", "expected value", "invalid type: integer `1`, expected string or map"},
  });
  json::expect_record_cases<PdfContentThemePreference>({
      {R"("followAppTheme")", R"(ok: "followAppTheme")", ""},
      {R"("system")", "unknown variant `system`, expected one of `light`, `followAppTheme`, `dark`", ""},
  });
  // A reordered name table would still read and write every name without error, so the numbers are
  // checked too.
  EXPECT_EQ(static_cast<int>(*json::read_json_text<UserThemePreference>(R"("light")")), 1);
  EXPECT_EQ(static_cast<int>(*json::read_json_text<PdfContentThemePreference>(R"("light")")), 0);
  // Braces without a value give enumerator 0, so these two lines pin the first name of each table.
  EXPECT_EQ(theme_preference_name(UserThemePreference{}), "system");
  EXPECT_EQ(theme_preference_name(PdfContentThemePreference{}), "light");
  EXPECT_EQ(json::write_json_text(PdfContentThemePreference::dark), R"("dark")");
}

// Starts at "one of" so that the tests can put "unknown variant ..., expected " before it. It
// repeats the name table in order, so a new page has to be added here as well.
const std::string kAllPages =
    "one of `Overview`, `FileManagement`, `Cues`, `CueCategories`, `GoToCue`, `Find`, `Annotation`, `TableView`, "
    "`AboutFile`, `EditMode`, `PerformanceMode`, `PerformanceModeControls`, `Warnings`, `ImportingNewPdf`, "
    "`PerformanceViewCustomization`, `Widgets`, `PdfExport`, `CsvExport`, `MergingShows`, `CueExtensions`, "
    "`CueFlags`, `ShowTimer`, `OscApi`, `Osc`, `OscControl`, `OscReferences`, `OscResources`, `OscResourceCues`, "
    "`OscResourceCueCategories`, `OscResourceTimers`, `OscResourceNetworkDestinations`, `OscResourceWarnings`, "
    "`Clock`, `CopyPaste`, `RenumberCues`";

TEST(DocumentationPagesTest, NamesAndNumbers) {
  EXPECT_EQ(documentation_page_name(DocumentationWindowPages::Overview), "Overview");
  EXPECT_EQ(static_cast<int>(DocumentationWindowPages::RenumberCues), 34);
  // Runs over all 35 pages, 0 to 34. A name listed twice would come back as the earlier page and
  // fail here.
  for (int i = 0; i <= 34; ++i) {
    const auto page = static_cast<DocumentationWindowPages>(i);
    auto back = documentation_page_from_name(documentation_page_name(page));
    ASSERT_TRUE(back) << i;
    EXPECT_EQ(*back, page);
  }
  // The loop above goes from number to name and back, so it would pass with two names swapped;
  // these lines compare names with enumerators. They also show that the whole name counts, as
  // "Osc" is the beginning of "OscApi".
  EXPECT_EQ(*documentation_page_from_name("Osc"), DocumentationWindowPages::Osc);
  EXPECT_EQ(*documentation_page_from_name("OscApi"), DocumentationWindowPages::OscApi);
  EXPECT_EQ(*documentation_page_from_name("PerformanceModeControls"), DocumentationWindowPages::PerformanceModeControls);
  // Near misses: two page names run together, a wrong case, a trailing space, and a subject that
  // has no page of its own.
  for (const char* unknown : {"FindAnnotation", "overview", "", "Overview ", "Collaboration"}) {
    auto page = documentation_page_from_name(unknown);
    ASSERT_FALSE(page) << unknown;
    EXPECT_EQ(page.error(), "unknown variant `" + std::string(unknown) + "`, expected " + kAllPages);
  }
}

TEST(DocumentationPagesTest, PageTextForms) {
  json::expect_record_cases<DocumentationWindowPages>({
      {R"("OscResourceNetworkDestinations")", R"(ok: "OscResourceNetworkDestinations")", ""},
      {R"({"PdfExport":null})", R"(ok: "PdfExport")", ""},
      {R"("pdfexport")", "unknown variant `pdfexport`, expected " + kAllPages, ""},
      {"3", "expected value", "invalid type: integer `3`, expected string or map"},
      {"{}", "expected value", "invalid value: map, expected map with a single key"},
  });
}

TEST(DocumentationPagesTest, Geometry) {
  struct Case {
    std::string text;
    std::string result;
  };
  // Fields may come in any order, unknown keys such as "scale" are skipped, and an array is read
  // in the order x, y, width, height. With several fields missing, the first in that order is
  // named, so an object with only a width complains about `x`. 2147483648 is one more than an i32
  // can hold, and -5 is below the range of a u32.
  const Case cases[] = {
      {R"({"x":-1200,"y":40,"width":800,"height":600})", "ok: -1200 40 800x600"},
      {"[-1200,40,800,600]", "ok: -1200 40 800x600"},
      {R"({"scale":2,"height":600,"width":800,"y":40,"x":-1200})", "ok: -1200 40 800x600"},
      {R"({"x":-1200,"y":40,"width":800})", "missing field `height`"},
      {R"({"width":800})", "missing field `x`"},
      {R"({"x":0,"y":0,"width":-5,"height":600})", "invalid value: integer `-5`, expected u32"},
      {R"({"x":10.5,"y":0,"width":5,"height":600})", "invalid type: floating point `10.5`, expected i32"},
      {R"({"x":2147483648,"y":0,"width":5,"height":6})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"x":0,"y":0,"width":"5","height":6})", "invalid type: string \"5\", expected u32"},
      {R"({"x":null,"y":0,"width":5,"height":6})", "invalid type: null, expected i32"},
      {"[1,2,3]", "invalid length 3, expected struct DocumentationWindowGeometry with 4 elements"},
      {"[1,2,3,4,5]", "invalid length 5, expected fewer elements in array"},
      {R"("500x500")", "invalid type: string \"500x500\", expected struct DocumentationWindowGeometry"},
  };
  for (const auto& c : cases) {
    auto value = json::parse_json_text(c.text);
    ASSERT_TRUE(value) << c.text;
    auto g = deserialize_documentation_window_geometry_from_value(*value);
    // Success and failure are folded into one string, so a single comparison covers both and a
    // failure prints what was read.
    const std::string got = g ? "ok: " + std::to_string(g->x) + " " + std::to_string(g->y) + " " +
                                    std::to_string(g->width) + "x" + std::to_string(g->height)
                              : g.error();
    EXPECT_EQ(got, c.result) << c.text;
  }
  // Writing uses the declared field order, whatever order the input had.
  EXPECT_EQ(json::write_json_text(DocumentationWindowGeometry{-1200, 40, 800, 600}),
            R"({"x":-1200,"y":40,"width":800,"height":600})");
}

}  // namespace
}  // namespace wrenfold
