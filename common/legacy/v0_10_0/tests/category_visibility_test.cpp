/*
 * Checks the category-visibility fix-up on small hand-written shows. The tests build a migrated
 * show and a raw file as JSON text, run the fix-up on the pair and compare the resulting map, or
 * the whole show where nothing may change. The raw files number their categories while the
 * migrated shows use string ids, so a correct result also proves the matching by position. Most of
 * the shows come from `migrated`, which gives them the two categories A and B.
 */
#include <gtest/gtest.h>

#include "common/json/text_reader.hpp"
#include "common/legacy/v0_10_0/category_visibility.hpp"

namespace wrenfold::legacy {
namespace {

// A and B stand at positions 0 and 1 of the migrated category list; the file's switches are
// matched in that order.
constexpr const char* kA = "00000000-0000-4000-8000-00000000000a";
constexpr const char* kB = "00000000-0000-4000-8000-00000000000b";

// Bad JSON marks the test as failed but still returns a null value. The fatal ASSERT form cannot
// be used in a function that returns a value.
boost::json::value parse(std::string_view text) {
  auto value = wrenfold::json::parse_json_text(text);
  EXPECT_TRUE(value) << value.error().text();
  return value ? std::move(value).value() : boost::json::value{};
}

// A migrated show with the two categories A and B and the given users (name -> visibility).
boost::json::value migrated(const std::string& users) {
  // `users` is pasted in as JSON text and must be a complete object, braces included.
  return parse(std::string(R"({"cues": [], "cueCategories": [{"id": ")") + kA + R"("}, {"id": ")" + kB +
               R"("}], "userSettingsByUsername": )" + users + "}");
}

// One user's entry holding just the visibility map, with `a` as the state of category A and `b` as
// that of B.
std::string user(const std::string& a, const std::string& b) {
  return std::string(R"({"viewSettings": {"cueCategoryVisibility": {")") + kA + R"(": ")" + a + R"(", ")" + kB +
         R"(": ")" + b + R"("}}})";
}

// Returns a copy; a missing level makes at() throw, which fails the test.
boost::json::value visibility_of(const boost::json::value& show, const char* name) {
  return show.at("userSettingsByUsername").at(name).at("viewSettings").at("cueCategoryVisibility");
}

// JSON objects compare equal whatever the order of their keys, so the order in which the fix-up
// inserts ids does not matter.
boost::json::value expected(const std::string& a, const std::string& b) {
  return parse(std::string("{\"") + kA + R"(": ")" + a + R"(", ")" + kB + R"(": ")" + b + "\"}");
}

// One run for the user Sam: what the file holds, the map the migration left, and the map wanted
// afterwards.
struct Row {
  const char* what;
  const char* raw_categories;
  const char* raw_user;  // the file's entry for "Sam", or "" for none
  const char* migrated_a;
  const char* migrated_b;
  const char* want_a;
  const char* want_b;
};

TEST(V0_10CategoryVisibility, OldSwitchesReplaceTheMapOfUsersWithoutTheirOwn) {
  // The first category is off and the second on, so a map taken from these switches reads A
  // hidden, B visible.
  const char* switches = R"([{"id": 5, "visible": false}, {"id": 9, "visible": true}])";
  // Rows that expect a replacement start from a map that differs from the wanted one, so a fix-up
  // that did nothing would fail them. Rows with a map of the user's own expect the starting values
  // back. The last row starts with "skipped", a state the fix-up never writes, to show that the
  // value passes through unread.
  const Row rows[] = {
      {"no saved choice", switches, R"({"currentWindow": "pdf"})", "visible", "visible", "hidden", "visible"},
      {"no entry for the user", switches, "", "hidden", "hidden", "hidden", "visible"},
      {"the user's list goes", switches, R"({"visibleCueCategoryIds": [5, 9]})", "visible", "visible", "hidden",
       "visible"},
      {"an empty list goes too", switches, R"({"visibleCueCategoryIds": []})", "hidden", "hidden", "hidden", "visible"},
      {"a text false is no switch", R"([{"id": 5, "visible": "false"}, {"id": 9, "visible": null}])", "", "hidden",
       "hidden", "visible", "visible"},
      {"a category without the key", R"([{"id": 5}, [9, "L", "L", "c"]])", "", "hidden", "hidden", "visible",
       "visible"},
      {"a positional user holds no key", switches, R"(["pdf", 1, [1], [[]], [[]], null, [5, 9]])", "visible",
       "visible", "hidden", "visible"},
      {"an empty map of its own keeps the migrated one", switches, R"({"cueCategoryVisibility": {}})", "visible",
       "hidden", "visible", "hidden"},
      {"a map of its own, with the list", switches,
       R"({"cueCategoryVisibility": {"5": "skipped"}, "visibleCueCategoryIds": [5, 9]})", "visible", "visible",
       "visible", "visible"},
      {"the key alone counts, whatever it holds", switches, R"({"cueCategoryVisibility": null})", "skipped", "hidden",
       "skipped", "hidden"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto show = migrated(std::string("{\"Sam\": ") + user(row.migrated_a, row.migrated_b) + "}");
    // An empty `raw_user` gives the file an empty user map, so Sam exists in the migrated show
    // alone.
    std::string users = *row.raw_user ? std::string(R"({"Sam": )") + row.raw_user + "}" : "{}";
    auto raw = parse(std::string(R"({"showFile": {"cueCategories": )") + row.raw_categories +
                     R"(, "userSettingsByUsername": )" + users + "}}");
    fix_v0_10_category_visibility(show, raw);
    EXPECT_EQ(visibility_of(show, "Sam"), expected(row.want_a, row.want_b));
  }
}

// Sam's map starts with an entry for B, which is not among the show's categories. Merging would
// keep it; the expected map holds A alone.
TEST(V0_10CategoryVisibility, TheMapReplacesEntriesOfCategoriesTheShowNoLongerHas) {
  auto show = parse(std::string(R"({"cueCategories": [{"id": ")") + kA +
                    R"("}], "userSettingsByUsername": {"Sam": {"viewSettings": {"cueCategoryVisibility": {")" + kB +
                    R"(": "hidden"}}}}})");
  // The file has no user map at all, which also counts as Sam having no choice of his own.
  fix_v0_10_category_visibility(show, parse(R"({"showFile": {"cueCategories": [{"id": 5, "visible": false}]}})"));
  EXPECT_EQ(visibility_of(show, "Sam"), parse(std::string("{\"") + kA + R"(": "hidden"})"));
}

TEST(V0_10CategoryVisibility, OfTwoCategoriesWithOneIdTheLaterDecides) {
  // Sam's entry is empty, so this run also covers the creation of `viewSettings`.
  auto show = parse(std::string(R"({"cueCategories": [{"id": ")") + kA + R"("}, {"id": ")" + kA +
                    R"("}], "userSettingsByUsername": {"Sam": {}}})");
  // Both entries write to A: first "hidden", then "visible", and the second stays.
  fix_v0_10_category_visibility(
      show, parse(R"({"showFile": {"cueCategories": [{"id": 1, "visible": false}, {"id": 1, "visible": true}]}})"));
  EXPECT_EQ(visibility_of(show, "Sam"), parse(std::string("{\"") + kA + R"(": "visible"})"));
}

TEST(V0_10CategoryVisibility, LeavesTheShowAloneWhenTheListsDiffer) {
  // In order: one category against the show's two, an object in place of the list, no list, a show
  // stored by position, no show, and a file that is not an object.
  const char* raws[] = {
      R"({"showFile": {"cueCategories": [{"id": 1, "visible": false}]}})",
      R"({"showFile": {"cueCategories": {"id": 1}}})",
      R"({"showFile": {"cues": []}})",
      R"({"showFile": [[], [{"id": 1, "visible": false}, {"id": 2}]]})",
      R"({"pdf": ""})",
      R"([1, 2])",
  };
  for (const char* text : raws) {
    SCOPED_TRACE(text);
    auto show = migrated(std::string("{\"Sam\": ") + user("hidden", "hidden") + "}");
    // The whole show is kept for comparison, so a stray change outside the visibility map is
    // caught as well.
    const auto before = show;
    fix_v0_10_category_visibility(show, parse(text));
    EXPECT_EQ(show, before);
  }
  // No category list in the file leaves even a show without categories as it was.
  auto empty = parse(R"({"cueCategories": [], "userSettingsByUsername": {"Sam": {"viewSettings": {}}}})");
  const auto before = empty;
  fix_v0_10_category_visibility(empty, parse(R"({"showFile": {"cues": []}})"));
  EXPECT_EQ(empty, before);
}

TEST(V0_10CategoryVisibility, DefaultUserSeesMoreThanTheBuiltInCategories) {
  // A file without user settings: the migration hid every category but the four built-in ones.
  auto show = migrated(std::string(R"({"__default__": )") + user("hidden", "hidden") + "}");
  // Category 7 has no switch and becomes visible although the migration had hidden it; 8 is
  // switched off and stays hidden.
  fix_v0_10_category_visibility(show, parse(R"({"showFile": {"cueCategories": [{"id": 7}, {"id": 8,
      "visible": false}]}})"));
  EXPECT_EQ(visibility_of(show, "__default__"), expected("visible", "hidden"));
}

}  // namespace
}  // namespace wrenfold::legacy
