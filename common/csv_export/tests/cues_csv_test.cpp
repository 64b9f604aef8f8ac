// The CSV cases of tests/data/csv_cases.json, the same table the web module's Node test runs:
// each case gives its arguments as JSON values and expects the CSV text, the ETC problem (a
// text or null) and/or the error text.
#include "common/csv_export/cues_csv.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <boost/json.hpp>

namespace wrenfold {
namespace {

boost::json::array load_cases() {
  std::ifstream in(std::string(WF_TEST_DATA_DIR) + "/csv_cases.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return boost::json::parse(text.str()).as_array();
}

TEST(CuesCsv, CasesGiveTheirTextsProblemsAndErrors) {
  const boost::json::array cases = load_cases();
  ASSERT_FALSE(cases.empty());
  for (const auto& entry : cases) {
    const auto& c = entry.as_object();
    SCOPED_TRACE(std::string(c.at("name").as_string()));
    const std::string cues = boost::json::serialize(c.at("cues"));
    const std::string categories = boost::json::serialize(c.at("categories"));
    const std::string visible = boost::json::serialize(c.at("visible"));
    const std::string options = boost::json::serialize(c.at("options"));
    const auto csv = cues_to_csv_string_json(cues, categories, visible, options);
    if (const auto* error = c.if_contains("error")) {
      ASSERT_FALSE(csv.ok());
      EXPECT_EQ(csv.error(), std::string(error->as_string()));
      continue;
    }
    ASSERT_TRUE(csv.ok()) << csv.error();
    if (const auto* expected = c.if_contains("csv")) EXPECT_EQ(*csv, std::string(expected->as_string()));
    if (const auto* expected = c.if_contains("etcProblem")) {
      const auto problem = etc_eos_export_problem_json(cues, visible, options);
      ASSERT_TRUE(problem.ok()) << problem.error();
      if (expected->is_null()) {
        EXPECT_EQ(*problem, std::nullopt);
      } else {
        EXPECT_EQ(*problem, std::optional<std::string>(std::string(expected->as_string())));
      }
    }
  }
}

}  // namespace
}  // namespace wrenfold
