// The cases every five-member envelope shares (V0_7_5 and V0_8_5 to V0_10_1): the minimal
// fixture's object form, its positional forms, and the failures of each position.
#pragma once

#include <gtest/gtest.h>

#include "common/json/json_writer.hpp"
#include "common/legacy/read_check/read_check.hpp"
#include "common/showfile/envelope.hpp"

namespace wrenfold::legacy::read_check {

// `minimal` is an object envelope without backend data; `show_key` its show member's key.
template <class Envelope>
void expect_envelope_forms(const boost::json::value& minimal, std::string_view show_key) {
  // The fixture has to be an object: as_object() and at() throw when the kind or a key is wrong,
  // so a broken fixture ends the test here.
  const auto& object = minimal.as_object();
  const boost::json::value show = object.at(show_key);
  const boost::json::value pdf = object.at("pdf");
  // The version member's spelling follows the show member's: "show_file" goes with "app_version",
  // and another show key goes with "appVersion".
  const boost::json::value app_version = object.at(show_key == "show_file" ? "app_version" : "appVersion");

  auto read = read_value<Envelope>(minimal);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->backend_data, default_backend_data());
  EXPECT_NE(read->schema_version, kCurrentSchemaVersion);  // the fixture names its own version

  // The positional form cannot leave out a middle element, so the backend data is written out as
  // JSON to fill the third place.
  const boost::json::value backend = write_value(default_backend_data());
  // Without a fifth element the version falls back to the current one. The fixture names another,
  // so the two reads are compared by show and not by whole envelope.
  auto four = read_value<Envelope>(boost::json::array{show, pdf, backend, app_version});
  ASSERT_TRUE(four) << four.error();
  EXPECT_EQ(four->schema_version, kCurrentSchemaVersion);
  EXPECT_EQ(four->show_file, read->show_file);

  struct Row {
    boost::json::value input;
    std::string expected;
  };
  // Too short an array is reported by the zero-based place of the first element that has no
  // default. `[show, pdf]` lacks places 2 and 3; backend data (2) can be defaulted, the app
  // version (3) cannot, hence "invalid length 3". Too long an array is reported by its full size,
  // here 6.
  const Row rows[] = {
      {boost::json::array{show, pdf}, "invalid length 3, expected struct EncodedWfxFile with 5 elements"},
      {boost::json::array{show, 5, backend, app_version}, "invalid type: integer `5`, expected a string"},
      {boost::json::array{show, pdf, nullptr, app_version}, "invalid type: null, expected struct BackendData"},
      {boost::json::array{show, pdf, backend, app_version, "V0_13_0", 1},
       "invalid length 6, expected fewer elements in array"},
      {boost::json::array{show, pdf, backend, app_version, "V0_99_0"},
       "unknown variant `V0_99_0`, expected one of `V0_13_0`, `V0_12_4`, `V0_12_2`, `V0_12_1`, `V0_12_0`, "
       "`V0_11_0`, `V0_10_3`, `V0_10_2`, `V0_10_1`, `V0_10_0`, `V0_9_6`, `V0_9_5`, `V0_9_4`, `V0_9_3`, "
       "`V0_9_2`, `V0_8_5`, `V0_8_3`, `V0_7_5`, `V0_7_1`"},
      {boost::json::value("text"), "invalid type: string \"text\", expected struct EncodedWfxFile"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(wrenfold::json::to_compact_text(row.input));
    auto result = read_value<Envelope>(row.input);
    // This stops the test when a bad input reads, because the next line needs an error to look at.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), row.expected);
  }
}

}  // namespace wrenfold::legacy::read_check
