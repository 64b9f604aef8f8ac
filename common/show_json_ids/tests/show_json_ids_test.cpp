/*
 * Checks the removal helpers, the equality rule and the error texts on small literals. Array cases
 * pair a text before with a text after and run one helper in between, comparing serialized arrays
 * so that order and number kind count. Separate tests cover the copying forms, the member filter,
 * equality itself and the wording.
 */
#include "common/show_json_ids/show_json_ids.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <functional>

namespace show_json_ids_test {

namespace {

using namespace wrenfold;
namespace json = boost::json;

// Parsing throws on malformed text and as_array on any other kind, so a mistyped case ends the
// test at once.
json::array array_of(const char* text) { return json::parse(text).as_array(); }

struct ArrayCase {
  const char* name;
  const char* before;
  // Holds the call under test with its own arguments, so that helpers of different signatures
  // share one table.
  std::function<void(json::array&)> apply;
  const char* after;
};

TEST(ShowJsonIds, ArrayRemovals) {
  // The cases mix in near misses that must stay: the number 12 beside the string "12", an array
  // holding the listed string, an osc row with the same timerId. The object case drops two
  // elements that differ only in member order and leaves the one that lacks b.
  const ArrayCase cases[] = {
      {"a numeric id equal in digits stays", R"([{"id":12},{"id":"12"},{"id":"13"}])",
       [](json::array& a) { remove_items_with_id(a, "12"); }, R"([{"id":12},{"id":"13"}])"},
      {"every repeat of the id goes", R"([{"id":"a"},{"id":"b"},{"id":"a"},{"x":1},{"id":"a"}])",
       [](json::array& a) { remove_items_with_id(a, "a"); }, R"([{"id":"b"},{"x":1}])"},
      {"cues named in the list go", R"([{"id":"a"},{"id":"b"},{"id":"c"},"a"])",
       [](json::array& a) { remove_items_with_ids(a, {"c", "a"}); }, R"([{"id":"b"},"a"])"},
      {"an empty id list removes nothing", R"([{"id":"a"}])", [](json::array& a) { remove_items_with_ids(a, {}); },
       R"([{"id":"a"}])"},
      {"stopwatches of the timer go; the plain string and other timers stay",
       R"([{"id":"1","widgetType":{"stopwatch":{"timerId":"t"}}},{"id":"2","widgetType":"stopwatch"},)"
       R"({"id":"3","widgetType":{"stopwatch":{"timerId":"u"}}},{"id":"4","widgetType":"goButton"}])",
       [](json::array& a) { remove_stopwatch_widgets_of_timer(a, "t"); },
       R"([{"id":"2","widgetType":"stopwatch"},{"id":"3","widgetType":{"stopwatch":{"timerId":"u"}}},)"
       R"({"id":"4","widgetType":"goButton"}])"},
      {"timer rows of the timer go", R"([{"timer":{"timerId":"t"}},{"timer":{"timerId":"u"}},{"osc":{"timerId":"t"}},5])",
       [](json::array& a) { remove_timer_rows_of_timer(a, "t"); },
       R"([{"timer":{"timerId":"u"}},{"osc":{"timerId":"t"}},5])"},
      {"strings equal to the text go", R"(["a",1,"b","a",null])", [](json::array& a) { remove_strings(a, "a"); },
       R"([1,"b",null])"},
      {"strings in the list go", R"(["a","b","c",["a"]])", [](json::array& a) { remove_strings_in(a, {"a", "c"}); },
       R"(["b",["a"]])"},
      {"keep: only listed strings stay", R"(["a",1,"b","c",{"a":1}])",
       [](json::array& a) { keep_strings_in(a, {"a", "c"}); }, R"(["a","c"])"},
      {"keep with an empty list empties", R"(["a","b"])", [](json::array& a) { keep_strings_in(a, {}); }, "[]"},
      {"1 removes 1 and not 1.0", R"([1,1.0,"1",[1]])", [](json::array& a) { remove_equal_values(a, 1); },
       R"([1.0,"1",[1]])"},
      {"1.0 removes 1.0 and not 1", R"([1,1.0])", [](json::array& a) { remove_equal_values(a, 1.0); }, "[1]"},
      {"objects are equal whatever their member order", R"([{"a":1,"b":[true]},{"b":[true],"a":1},{"a":1}])",
       [](json::array& a) { remove_equal_values(a, json::parse(R"({"b":[true],"a":1})")); }, R"([{"a":1}])"},
      {"an empty array stays empty", "[]", [](json::array& a) { remove_items_with_id(a, "x"); }, "[]"},
  };
  for (const auto& c : cases) {
    json::array list = array_of(c.before);
    c.apply(list);
    // The expected text is parsed and serialized too, so both sides spell 1.0 the same way, while
    // the integer 1 and 1.0 still differ.
    EXPECT_EQ(json::serialize(list), json::serialize(array_of(c.after))) << c.name;
  }
}

TEST(ShowJsonIds, FilterFormsLeaveTheSourceAlone) {
  // The repeated a shows that every match is left out, not just the first.
  const json::array source = array_of(R"(["a","b","a","c"])");
  EXPECT_EQ(json::serialize(without_strings(source, "a")), R"(["b","c"])");
  EXPECT_EQ(json::serialize(without_strings_in(source, {"a", "b"})), R"(["c"])");
  EXPECT_EQ(json::serialize(source), R"(["a","b","a","c"])");
}

TEST(ShowJsonIds, KeepMembersNamed) {
  json::object standby = json::parse(R"({"a":"standby","b":"complete","c":null})").as_object();
  // The names come in another order than the members and zz matches none: the result still has a
  // before c.
  keep_members_named(standby, {"c", "a", "zz"});
  EXPECT_EQ(json::serialize(standby), R"({"a":"standby","c":null})");
  keep_members_named(standby, {});
  EXPECT_TRUE(standby.empty());
}

TEST(ShowJsonIds, JsonEquality) {
  // The unsigned 5 is built by hand, because parsing the text 5 gives int64 and the pair would no
  // longer mix the two kinds.
  const std::pair<json::value, json::value> equal[] = {
      {nullptr, nullptr}, {json::value(std::uint64_t{5}), json::value(std::int64_t{5})}, {"x", "x"},
      {json::parse(R"({"a":[1,{"b":2}]})"), json::parse(R"({"a":[1,{"b":2}]})")}};
  for (const auto& [a, b] : equal) EXPECT_TRUE(json_values_equal(a, b)) << a << " " << b;
  // -1 and 18446744073709551615 share the same 64 bits, so a plain cast would call them equal. 1
  // against 1.0 and true against 1 show that kinds are not converted.
  const std::pair<json::value, json::value> unequal[] = {
      {1, 1.0}, {json::value(std::int64_t{-1}), json::value(std::uint64_t{18446744073709551615ull})},
      {true, 1}, {json::parse("[1,2]"), json::parse("[2,1]")}, {json::parse(R"({"a":1})"), json::parse(R"({"a":1,"b":2})")},
      {nullptr, false}, {"1", 1}};
  for (const auto& [a, b] : unequal) EXPECT_FALSE(json_values_equal(a, b)) << a << " " << b;
}

TEST(ShowJsonIds, PayloadErrorTexts) {
  // Two fixed forms say "are" and one says "malformed", so those three texts cannot be had from
  // member_is_invalid.
  const std::pair<std::string, const char*> cases[] = {
      {ignored_warning_types_malformed("bad"), "ignoredWarningTypes is malformed: bad"},
      {disabled_warning_types_invalid("bad"), "disabledWarningTypes is invalid: bad"},
      {view_settings_invalid("bad"), "view settings are invalid: bad"},
      {settings_invalid("bad"), "settings are invalid: bad"},
      {visibility_invalid("bad"), "visibility is invalid: bad"},
      {member_is_invalid("csvExportSettings", "bad"), "csvExportSettings is invalid: bad"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

}  // namespace

}  // namespace show_json_ids_test
