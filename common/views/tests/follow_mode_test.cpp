// The follow mode of the performance view, read from a borrowed JSON value.
#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "common/json/record_codec.hpp"
#include "common/views/user_settings.hpp"

namespace wrenfold {
namespace {

TEST(FollowMode, ReadsTheNameOrAOneKeyObject) {
  // The second column is the name the mode is written back as, or the error text. A bare name and
  // a one-key object holding null give the same mode; two keys or a payload of 0 are errors.
  const std::pair<const char*, const char*> rows[] = {
      {R"("alwaysFollow")", "alwaysFollow"},
      {R"("manualScrolling")", "manualScrolling"},
      {R"({"pageByPage": null})", "pageByPage"},
      {R"({"jumpWhenOffScreen": null})", "jumpWhenOffScreen"},
      {R"({"pageByPage": null, "alwaysFollow": null})", "invalid value: map, expected map with a single key"},
      {R"({"pageByPage": 0})", "invalid type: integer `0`, expected unit"},
      {R"("AlwaysFollow")",
       "unknown variant `AlwaysFollow`, expected one of `manualScrolling`, `jumpWhenOffScreen`, `pageByPage`, "
       "`alwaysFollow`"},
      {"3", "invalid type: integer `3`, expected string or map"},
  };
  for (const auto& [text, expected] : rows) {
    SCOPED_TRACE(text);
    const boost::json::value value = boost::json::parse(text);
    auto read = json::read_json_value<PerformanceCueFollowMode>(value);
    // Success and failure share one column, so a read that succeeds where an error is expected
    // gives the mode's name and fails the comparison.
    EXPECT_EQ(read ? std::string(to_json_value(*read).as_string()) : read.error(), expected);
    EXPECT_EQ(value, boost::json::parse(text));  // the value stays with its owner, unchanged
  }
}

}  // namespace
}  // namespace wrenfold
