/*
 * Checks that a V0_9_5 envelope reads in its object and positional forms and that a full file
 * fills its parts, using the minimal and the full fixture.
 */
#include <gtest/gtest.h>

#include "common/legacy/v0_9_5/envelope_reader.hpp"
#include "common/legacy/read_check/envelope_cases.hpp"
#include "common/legacy/v0_9_5/records.hpp"

namespace wrenfold::legacy {
namespace {

TEST(V0_9_5Envelope, ObjectAndPositionalForms) {
  read_check::expect_envelope_forms<v0_9_5::EncodedWfxFile>(read_check::parse_file(WF_TEST_DATA_DIR "/minimal.wfx"), "showFile");
}

TEST(V0_9_5Envelope, FullFixture) {
  auto file = deserialize_encoded_wfx_file_v0_9_5(read_check::parse_file(WF_TEST_DATA_DIR "/full.wfx"));
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->schema_version, FileSchemaVersion::V0_9_5);
  EXPECT_FALSE(file->show_file.cues.empty());
  EXPECT_FALSE(file->pdf.empty());
  // Differing from the default shows that the backend data was read and not just filled in.
  EXPECT_NE(file->backend_data, default_backend_data());
}

}  // namespace
}  // namespace wrenfold::legacy
