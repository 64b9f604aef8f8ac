// Table rows for reader tests: an input text and the exact outcome ("ok" or the error text).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "common/legacy/read_check/read_check.hpp"

namespace wrenfold::legacy::read_check {

struct Case {
  const char* input;
  const char* expected;
};

template <class T>
void expect_outcomes(std::initializer_list<Case> cases) {
  for (const Case& row : cases) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(outcome<T>(row.input), row.expected);
  }
}

}  // namespace wrenfold::legacy::read_check
