/*
 * Pins the exact text that column_error_text builds from an error kind and a detail string.
 */
#include "kelm/columnar/column_error.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(ColumnError, Texts) {
  struct Case {
    ColumnErrorKind kind;
    const char* detail;
    const char* text;
  };
  // The detail is expected verbatim: the first row's leading space survives right after the
  // opening backquote. The Io text starts with a newline and takes its detail without quotes. The
  // Overflow and Unknown rows pass an empty detail and expect a fixed phrase.
  const Case cases[] = {
      {ColumnErrorKind::RleDecode, " decode Rle count is too large : 2000000000",
       "` decode Rle count is too large : 2000000000` during rle decoding"},
      {ColumnErrorKind::RleDecode, "Invalid count", "`Invalid count` during rle decoding"},
      {ColumnErrorKind::ColumnarDecode, "bad column", "`bad column` during columnar decoding"},
      {ColumnErrorKind::ColumnarEncode, "bad column", "`bad column` during columnar encoding"},
      {ColumnErrorKind::RleEncode, "too long", "`too long` during rle encoding"},
      {ColumnErrorKind::InvalidStrategy, "9", "invalid strategy code `9`"},
      {ColumnErrorKind::Io, "unexpected end of file", "\nio error: unexpected end of file"},
      {ColumnErrorKind::Overflow, "", "overflow error"},
      {ColumnErrorKind::Unknown, "", "unknown data store error"},
  };
  for (const Case& c : cases) EXPECT_EQ(column_error_text(c.kind, c.detail), c.text);
}

}  // namespace
}  // namespace kelm
