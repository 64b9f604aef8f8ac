// The column layer's failures as the container-state decoders show them:
//
//   kelm::column_error_text(kelm::ColumnErrorKind::RleDecode, "Invalid count");
//   // "`Invalid count` during rle decoding"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelm {

enum class ColumnErrorKind : std::uint8_t {
  ColumnarDecode,   // detail: the inner message
  ColumnarEncode,   // detail: the inner message
  RleEncode,        // detail: the inner message
  RleDecode,        // detail: the inner message
  InvalidStrategy,  // detail: the strategy code
  Io,               // detail: the error
  Overflow,
  Unknown,
};

std::string column_error_text(ColumnErrorKind kind, std::string_view detail = {});

}  // namespace kelm
