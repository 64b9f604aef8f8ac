// Shared pieces of the transform tests: JSON literals read by our own reader (so number kinds
// are the ones real states have), compact text, and the failure check every transform test
// makes (the error text, and the caller's own state left as it was).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "common/json/json_writer.hpp"
#include "common/json/text_reader.hpp"
#include "common/transforms/transform_result.hpp"

namespace wrenfold::transforms::testing {

inline boost::json::value J(std::string_view text) {
  auto value = json::parse_json_text(text);
  if (!value) {
    ADD_FAILURE() << "bad test literal " << text << ": " << value.error().text();
    return nullptr;
  }
  return std::move(*value);
}
inline Arguments A(std::string_view text) {
  auto value = J(text);
  return value.is_array() ? value.get_array() : Arguments();
}
inline std::string compact(const boost::json::value& value) { return json::to_compact_text(value); }

// Equality of the compact texts: sees member order and tells 0 from 0.0.
inline ::testing::AssertionResult same_value(const boost::json::value& expected, const boost::json::value& actual) {
  const auto e = compact(expected);
  const auto a = compact(actual);
  if (e == a) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << e << "\n    actual " << a;
}

// Runs a transform on a duplicate of the state and expects it to fail with the text; the
// caller's own state must come out deep-equal to what it was.
template <class Transform>
void expect_failure(Transform transform, const boost::json::value& state, std::string_view expected_error) {
  const std::string before = compact(state);
  auto result = transform(boost::json::value(state));
  ASSERT_FALSE(result.ok()) << "expected failure: " << expected_error << "\n  got " << compact(*result);
  EXPECT_EQ(result.error(), expected_error);
  EXPECT_EQ(compact(state), before);
}

}  // namespace wrenfold::transforms::testing
