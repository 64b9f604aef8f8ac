/*
 * Checks that one DebugForm tree gives the expected one-line text from plain() and the expected
 * indented text from pretty().
 */
#include "kelm/core/debug_form.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

using F = DebugForm;

TEST(DebugForm, PlainAndPretty) {
  struct Case {
    F form;
    const char* plain;
    const char* pretty;
  };
  // Pretty text puts each element on its own line, four spaces deeper per level and with a comma
  // after the last one too. Forms without elements print the same both ways.
  const Case cases[] = {
      {F::record("TreeID", {{"peer", F::number(1)}, {"counter", F::number(2)}}), "TreeID { peer: 1, counter: 2 }",
       "TreeID {\n    peer: 1,\n    counter: 2,\n}"},
      {F::record("StyleEnd", {}), "StyleEnd", "StyleEnd"},
      {F::some(F::quoted("a\"b")), "Some(\"a\\\"b\")", "Some(\n    \"a\\\"b\",\n)"},
      {F::none(), "None", "None"},
      {F::list({}), "[]", "[]"},
      {F::list({F::boolean(true), F::unsigned_number(7)}), "[true, 7]", "[\n    true,\n    7,\n]"},
      {F::map({{F::quoted("k"), F::list({F::number(-1)})}}), "{\"k\": [-1]}", "{\n    \"k\": [\n        -1,\n    ],\n}"},
      {F::map({}), "{}", "{}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.form.plain(), c.plain);
    EXPECT_EQ(c.form.pretty(), c.pretty);
  }
}

}  // namespace
}  // namespace kelm
