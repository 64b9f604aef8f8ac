#include "common/wfx_codec/category_visibility_fixup.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "common/json/json_writer.hpp"

namespace {

namespace json = boost::json;
using wrenfold::fix_v0_10_category_visibility;

const char* kMigrated = R"({"cueCategories":[{"id":"k-1"},{"id":"k-2"}],
  "userSettingsByUsername":{"__default__":{"viewSettings":{"cueCategoryVisibility":{"k-1":"visible","k-2":"visible"}}}}})";

std::string visibility_after(const char* raw_show) {
  json::value show = json::parse(kMigrated);
  fix_v0_10_category_visibility(show, json::parse(std::string(R"({"showFile":)") + raw_show + "}"));
  return wrenfold::json::to_compact_text(
      show.at("userSettingsByUsername").at("__default__").at("viewSettings").at("cueCategoryVisibility"));
}

TEST(CategoryVisibilityFixup, CopiesTheOldFlagsByPosition) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"cueCategories":[{"visible":false},{"visible":true}],"userSettingsByUsername":{"__default__":{}}})",
       R"({"k-1":"hidden","k-2":"visible"})"},
      // "false" as text, a non-object element and a missing flag count as visible.
      {R"({"cueCategories":[{"visible":"false"},3]})", R"({"k-1":"visible","k-2":"visible"})"},
      // A user that already had a visibility member in the file keeps the migrated one.
      {R"({"cueCategories":[{"visible":false},{"visible":false}],"userSettingsByUsername":{"__default__":{"cueCategoryVisibility":{}}}})",
       R"({"k-1":"visible","k-2":"visible"})"},
      // A different number of categories changes nothing.
      {R"({"cueCategories":[{"visible":false}]})", R"({"k-1":"visible","k-2":"visible"})"},
      {R"({"cueCategories":{}})", R"({"k-1":"visible","k-2":"visible"})"},
  };
  for (const auto& [raw, expected] : cases) EXPECT_EQ(visibility_after(raw), expected) << raw;
}

}  // namespace
