// Shared pieces of the transform tests: JSON literals and the failure check every transform
// test makes (the error text, and the caller's own state left as it was).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "common/transforms/transform_result.hpp"

namespace wrenfold::transforms::testing {

// Test literals only; boost's own parser makes every integer a signed one.
inline boost::json::value J(std::string_view text) { return boost::json::parse(text); }
inline Arguments A(std::string_view text) { return boost::json::parse(text).as_array(); }

// Deep equality that also sees member order and tells a double from an integer (0 from 0.0);
// boost's own == ignores member order.
inline ::testing::AssertionResult same_value(const boost::json::value& expected, const boost::json::value& actual) {
  if (boost::json::serialize(expected) == boost::json::serialize(actual)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << boost::json::serialize(expected) << "\n  actual "
                                       << boost::json::serialize(actual);
}

}  // namespace wrenfold::transforms::testing
