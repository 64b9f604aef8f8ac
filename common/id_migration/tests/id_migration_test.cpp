/*
 * Runs the identifier migration on small shows written as JSON and compares the compact text
 * afterwards, so member order and the form of numbers count as well as the values. New identifiers
 * come mostly from a counting source, which lets the expected texts also pin the order in which
 * they are handed out. One test turns numbers into UUIDs; another goes from UUIDs to numbers and
 * back, where the maps returned by the downgrade must reach the upgrade of the same show. The rest
 * cover unresolved references, odd input, the range of numeric names and the real UUID source.
 */
#include "common/id_migration/id_migration.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <set>

#include "common/json/json_writer.hpp"

namespace id_migration_test {

namespace {

using namespace wrenfold;
namespace json = boost::json;

// New identifiers in a fixed sequence: n1, n2, ...
UuidSource counting() {
  // The counter is shared because std::function may be copied: every copy must continue the same
  // sequence instead of restarting at n1.
  auto next = std::make_shared<int>(0);
  return [next] { return "n" + std::to_string(++*next); };
}

// Spelled in full because plain `json` names boost::json in this namespace.
std::string text(const json::value& v) { return wrenfold::json::to_compact_text(v); }

TEST(IdMigration, OldShowGetsUuidsWithTheFixedDefaults) {
  json::value show = json::parse(R"({
    "cues":[{"id":7,"cueCategory":3,"cueDestination":{"cueId":8},
             "cueExtensions":{"timer":[{"timer":{"timerId":0}}],"osc":[{"osc":{"networkDestinationId":1}}]}},
            {"id":8,"cueCategory":99,"cueExtensions":{}},
            {"id":8,"cueCategory":98}],
    "cueCategories":[{"id":3}],
    "userSettingsByUsername":{
      "a":{"viewSettings":{"cueCategoryVisibility":{"3":"hidden","abc":"visible","+3":"skipped"}},
           "performanceLayout":{"widgets":[{"id":3,"widgetType":{"stopwatch":{"timerId":0}}}]},
           "widgetsWindowLayout":{"widgets":[{"id":1.0}]}},
      "b":{"performanceLayout":{"widgets":[{"id":3}]}}},
    "settings":{"timers":[{"id":0}],"networkDestinations":[{"id":1}]}})");
  // Cues take n1 to n3, category 3 takes n4 and widget 3 takes n5 before the unlisted categories
  // 99 and 98 get n6 and n7. Timer 0 and destination 1 become the fixed default UUIDs and use up
  // nothing from the sequence.
  migrate_show_ids(show, counting());
  // Cue 8 appears twice: each gets its own identifier and references resolve to the later one.
  EXPECT_EQ(text(show.at("cues")),
            R"([{"id":"n1","cueCategory":"n4","cueDestination":{"cueId":"n3"},"cueExtensions":[)"
            R"({"osc":{"networkDestinationId":"00000000-0000-4000-8000-000000000002"}},)"
            R"({"timer":{"timerId":"00000000-0000-4000-8000-000000000001"}}]},)"
            R"({"id":"n2","cueCategory":"n6","cueExtensions":[]},{"id":"n3","cueCategory":"n7"}])");
  EXPECT_EQ(text(show.at("settings")),
            R"({"timers":[{"id":"00000000-0000-4000-8000-000000000001"}],)"
            R"("networkDestinations":[{"id":"00000000-0000-4000-8000-000000000002"}]})");
  // The same widget number in two users shares one identifier; a fraction is no identifier.
  const auto& users = show.at("userSettingsByUsername");
  EXPECT_EQ(text(users.at("a").at("performanceLayout")),
            R"({"widgets":[{"id":"n5","widgetType":{"stopwatch":{"timerId":"00000000-0000-4000-8000-000000000001"}}}]})");
  EXPECT_EQ(text(users.at("b").at("performanceLayout")), R"({"widgets":[{"id":"n5"}]})");
  EXPECT_EQ(text(users.at("a").at("widgetsWindowLayout")), R"({"widgets":[{"id":1.0}]})");
  // "3" and "+3" both read as category 3, so they merge under n4, at the first one's place and
  // with the later value. "abc" is no number and keeps its name.
  EXPECT_EQ(text(users.at("a").at("viewSettings").at("cueCategoryVisibility")),
            R"({"n4":"skipped","abc":"visible"})");
}

TEST(IdMigration, DowngradeAndUpgradeRestoreEveryResolvedIdentifier) {
  const json::value original = json::parse(R"({
    "cues":[{"id":"c-1","cueCategory":"k-1","cueDestination":{"cueId":"c-2"},
             "cueExtensions":[{"timer":{"timerId":"t-1"}},{"osc":{"networkDestinationId":"d-1"}},{"flag":{"flagged":true}}]},
            {"id":"c-2","cueCategory":"k-2","cueExtensions":[]}],
    "cueCategories":[{"id":"k-1"},{"id":"k-2"}],
    "userSettingsByUsername":{"a":{"viewSettings":{"cueCategoryVisibility":{"k-2":"hidden","k-1":"visible"}},
      "performanceLayout":{"widgets":[{"id":"w-1","widgetType":{"stopwatch":{"timerId":"t-1"}}},
                                      {"id":"w-2","widgetType":"oscLog"}]},
      "widgetsWindowLayout":{"widgets":[{"id":"w-1"},{"id":"w-3","widgetType":{"oscLog":null}}]}}},
    "settings":{"timers":[{"id":"t-1"}],"networkDestinations":[{"id":"d-1"}]}})");
  // The migration rewrites the show in place, so the original is kept apart to build the expected
  // result from.
  json::value show = original;
  IdMaps maps = downgrade_uuids_to_numeric_ids(show);
  // Each kind is numbered from 1 on its own, which is why c-1, k-1, t-1 and d-1 all become 1. The
  // groups follow the rows: timer, osc, flag.
  EXPECT_EQ(text(show.at("cues").at(0)),
            R"({"id":1,"cueCategory":1,"cueDestination":{"cueId":2},"cueExtensions":{"timer":[{"timer":{"timerId":1}}],)"
            R"("osc":[{"osc":{"networkDestinationId":1}}],"flag":[{"flag":{"flagged":true}}]}})");
  // w-1 is listed in both windows and gets the same number in each. The OSC log widgets w-2
  // (string form) and w-3 (object form) are removed.
  EXPECT_EQ(text(show.at("userSettingsByUsername").at("a")),
            R"({"viewSettings":{"cueCategoryVisibility":{"2":"hidden","1":"visible"}},)"
            R"("performanceLayout":{"widgets":[{"id":1,"widgetType":{"stopwatch":{"timerId":1}}}]},)"
            R"("widgetsWindowLayout":{"widgets":[{"id":1}]}})");
  EXPECT_EQ(maps.get("cueCategories", 2), std::optional<std::string>("k-2"));
  EXPECT_EQ(maps.get("nothing", 1), std::nullopt);

  // Every identifier here is in the maps, so nothing should be drawn from the counting source; an
  // "n1" in the result would mean a lost mapping.
  upgrade_synthetic_ids_to_uuids(show, maps, counting());
  json::value expected = original;
  // OSC log widgets are gone (the caller restores them) and rows come back in group order.
  expected.at("userSettingsByUsername").at("a").at("performanceLayout").at("widgets").as_array().pop_back();
  expected.at("userSettingsByUsername").at("a").at("widgetsWindowLayout").at("widgets").as_array().pop_back();
  expected.at("cues").at(0).at("cueExtensions") = json::parse(
      R"([{"flag":{"flagged":true}},{"osc":{"networkDestinationId":"d-1"}},{"timer":{"timerId":"t-1"}}])");
  // Compared as text because equality of Boost.JSON objects ignores member order.
  EXPECT_EQ(text(show), text(expected));
}

TEST(IdMigration, UnresolvedReferencesAndOddMembers) {
  json::value show = json::parse(R"({"cues":[{"id":"c","cueCategory":"gone"}],
    "userSettingsByUsername":{"a":{"viewSettings":{"cueCategoryVisibility":{"x":"hidden","y":"visible"}}}}})");
  IdMaps maps = downgrade_uuids_to_numeric_ids(show);
  // 0 stands for a reference that resolves to nothing. It cannot collide with a real identifier,
  // as numbering starts at 1.
  EXPECT_EQ(text(show.at("cues")), R"([{"id":1,"cueCategory":0}])");
  // Two unknown members merge into "0" at the first one's place with the later value.
  EXPECT_EQ(text(show.at("userSettingsByUsername").at("a").at("viewSettings").at("cueCategoryVisibility")),
            R"({"0":"visible"})");
  upgrade_synthetic_ids_to_uuids(show, maps, counting());
  // The maps hold no entry for 0, so the category gets a new identifier and "gone" does not come
  // back, while the cue's own 1 is restored to "c".
  EXPECT_EQ(text(show.at("cues")), R"([{"id":"c","cueCategory":"n1"}])");

  json::value rows = json::parse(R"({"cues":[{"cueExtensions":[5,{},{"timer":{"timerId":2}}]}]})");
  // Grouping needs a first member to name the group, so the row 5, which is no object, and the
  // empty row are dropped.
  reshape_all_cue_extensions(rows, false);
  EXPECT_EQ(text(rows), R"({"cues":[{"cueExtensions":{"timer":[{"timer":{"timerId":2}}]}}]})");
  json::value missing = json::parse(R"({"settings":3})");
  migrate_show_ids(missing, counting());
  EXPECT_EQ(text(missing), R"({"settings":3})");
  // This is the largest unsigned 64-bit number. It does not fit std::int64_t, the key type of the
  // maps, and is left as it is.
  json::value huge = json::parse(R"({"cues":[{"id":18446744073709551615}]})");
  migrate_show_ids(huge, counting());
  EXPECT_EQ(text(huge), R"({"cues":[{"id":18446744073709551615}]})");
  EXPECT_FALSE(is_downgradable_widget(json::parse(R"({"widgetType":"oscLog"})")));
  EXPECT_TRUE(is_downgradable_widget(json::parse(R"({"widgetType":{"stopwatch":{"timerId":1}}})")));
}

// A visibility member name is a category number only when a signed 64-bit decimal holds it:
// longer digit strings stay as they are, however their digits would wrap around.
TEST(IdMigration, VisibilityNamesOutsideSixtyFourBitsStayNames) {
  struct Case {
    const char* name;
    const char* migrated;
  };
  // Category 0 is listed and takes n1, so every spelling of zero gives n1 and any other number in
  // range gives n2. Two of the long names would hit category 0 if their digits wrapped:
  // 18446744073709551616 is 2^64 and 92233720368547758080 is 5 * 2^64, both 0 modulo 2^64.
  const Case cases[] = {
      {"0", "n1"},
      {"+0", "n1"},
      {"-0", "n1"},
      {"000", "n1"},
      {"9223372036854775807", "n2"},
      {"-9223372036854775808", "n2"},
      {"9223372036854775808", "9223372036854775808"},
      {"-9223372036854775809", "-9223372036854775809"},
      {"18446744073709551616", "18446744073709551616"},
      {"92233720368547758080", "92233720368547758080"},
      {"-92233720368547758080", "-92233720368547758080"},
      {"1e3", "1e3"},
      {"", ""},
      {"-", "-"},
  };
  for (const auto& c : cases) {
    json::value show = json::parse(R"({"cueCategories":[{"id":0}],"userSettingsByUsername":{"a":{}}})");
    show.at("userSettingsByUsername").at("a").as_object()["viewSettings"] =
        json::object{{"cueCategoryVisibility", json::object{{c.name, "hidden"}}}};
    migrate_show_ids(show, counting());
    const auto& visibility = show.at("userSettingsByUsername").at("a").at("viewSettings").at("cueCategoryVisibility");
    // Must stop the test here, since begin() of an empty object may not be dereferenced below.
    ASSERT_EQ(visibility.as_object().size(), 1u) << c.name;
    EXPECT_EQ(std::string(visibility.as_object().begin()->key()), c.migrated) << c.name;
  }
}

TEST(IdMigration, VersionSevenIdentifiersIncrease) {
  std::string previous = new_uuid_v7_text();
  for (int i = 0; i < 2000; ++i) {
    const std::string next = new_uuid_v7_text();
    // Plain string comparison is enough: the texts have one length and layout, so byte order is
    // the order of the values. The tight loop lets several fall within one millisecond.
    ASSERT_LT(previous, next);
    ASSERT_EQ(next.size(), 36u);
    // In the 8-4-4-4-12 layout, index 14 is the version digit and index 19 holds the variant,
    // whose top bits 10 allow only 8, 9, a and b.
    ASSERT_EQ(next[14], '7');
    ASSERT_TRUE(next[19] == '8' || next[19] == '9' || next[19] == 'a' || next[19] == 'b');
    previous = next;
  }
}

}  // namespace

}  // namespace id_migration_test
