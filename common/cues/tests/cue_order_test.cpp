// The cue order's shared cases (data/cue_order_cases.json), which the pages' tests read too: the
// same comparisons and the same output orders, natively and in WebAssembly.
#include "common/cues/cue_order.hpp"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "common/json/record_codec.hpp"
#include "common/json/text_reader.hpp"

namespace wrenfold {
namespace {

const boost::json::object& cue_order_cases() {
  static const boost::json::value parsed = [] {
    std::ifstream in(std::string(WF_TEST_DATA_DIR) + "/cue_order_cases.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto value = json::parse_json_text(text.str());
    return value ? std::move(value).value() : boost::json::value();
  }();
  EXPECT_TRUE(parsed.is_object()) << "cue_order_cases.json did not read";
  static const boost::json::object empty;
  return parsed.is_object() ? parsed.get_object() : empty;
}

std::vector<std::string> sorted_cue_ids(const boost::json::array& cues) {
  std::vector<std::string> ids;
  for (const auto& cue : cues) ids.emplace_back(cue.at("id").as_string());
  return ids;
}

std::vector<std::string> expected_cue_order(const boost::json::value& row) {
  std::vector<std::string> ids;
  for (const auto& id : row.at("order").as_array()) ids.emplace_back(id.as_string());
  return ids;
}

TEST(CueOrder, SharedComparisons) {
  const auto& rows = cue_order_cases().at("comparisons").as_array();
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const boost::json::value a = boost::json::object{{"cuePosition", row.at("a")}};
    const boost::json::value b = boost::json::object{{"cuePosition", row.at("b")}};
    const auto expected = row.at("expected").to_number<int>();
    EXPECT_EQ(compare_cue_positions(a, b), expected) << row.at("why").as_string();
    EXPECT_EQ(compare_cue_positions(b, a), -expected) << row.at("why").as_string() << " (swapped)";
  }
}

TEST(CueOrder, SharedSortsOfJsonCues) {
  const auto& rows = cue_order_cases().at("sorts").as_array();
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    boost::json::array cues = row.at("cues").as_array();
    sort_cues_by_position(cues);
    EXPECT_EQ(sorted_cue_ids(cues), expected_cue_order(row)) << row.at("why").as_string();
  }
}

// Whether a typed cue holds the place exactly: its x and y are 32-bit floats.
bool typed_place_is_exact(const boost::json::value& position, const PagePoint& typed) {
  const auto& object = position.as_object();
  return object.at("x").to_number<double>() == static_cast<double>(typed.x) &&
         object.at("y").to_number<double>() == static_cast<double>(typed.y);
}

// The typed cues of the core's reads (saving, OSC) sort as their JSON does, where they hold the
// written place exactly.
TEST(CueOrder, SharedSortsOfTypedCues) {
  std::size_t typed_rows = 0;
  for (const auto& row : cue_order_cases().at("sorts").as_array()) {
    std::vector<CueState> cues;
    std::vector<std::string> names;
    bool complete = true;
    for (const auto& cue : row.at("cues").as_array()) {
      auto position = json::read_json_value<PagePoint>(cue.as_object().contains("cuePosition")
                                                                     ? cue.at("cuePosition")
                                                                     : boost::json::value());
      if (!position || !typed_place_is_exact(cue.at("cuePosition"), *position)) {
        complete = false;
        break;
      }
      CueState typed;
      typed.cueNumber = std::string(cue.at("id").as_string());
      typed.cuePosition = *position;
      cues.push_back(std::move(typed));
    }
    if (!complete) continue;
    ++typed_rows;
    sort_cues_by_position(cues);
    for (const auto& cue : cues) names.push_back(cue.cueNumber);
    EXPECT_EQ(names, expected_cue_order(row)) << row.at("why").as_string();
  }
  EXPECT_GE(typed_rows, 8u);
}

// A sorted write goes back into the document's own order: kept cues where they were listed,
// new ones after them, removed ones gone.
TEST(CueOrder, KeepListedOrderPutsASortedWriteBack) {
  auto parsed = json::parse_json_text(
      R"({"listed":[{"id":"a"},{"id":"b"},{"id":"c"},{"id":"d"}],)"
      R"("written":[{"id":"d"},{"id":"new1"},{"id":"b","cueNotes":"edited"},{"n":"no id"},{"id":"a"},{"id":"new2"}]})");
  ASSERT_TRUE(parsed);
  boost::json::array written = parsed->at("written").as_array();
  keep_listed_cue_order(written, parsed->at("listed").as_array());
  std::string ids;
  for (const auto& cue : written) ids += cue.as_object().contains("id") ? std::string(cue.at("id").as_string()) + " " : "- ";
  EXPECT_EQ(ids, "a b d new1 - new2 ");
  EXPECT_EQ(written[1].at("cueNotes").as_string(), "edited");
}

}  // namespace
}  // namespace wrenfold
