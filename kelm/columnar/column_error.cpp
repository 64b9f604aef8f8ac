/*
 * Builds the message for a column failure from its kind and detail, quoting the detail in
 * backticks except for io errors; overflow and unknown failures ignore it.
 */
#include "kelm/columnar/column_error.hpp"

#include <cstdint>

namespace kelm {

std::string column_error_text(ColumnErrorKind kind, std::string_view detail) {
  const std::string quoted = "`" + std::string(detail) + "`";
  switch (kind) {
    case ColumnErrorKind::ColumnarDecode: return quoted + " during columnar decoding";
    case ColumnErrorKind::ColumnarEncode: return quoted + " during columnar encoding";
    case ColumnErrorKind::RleEncode: return quoted + " during rle encoding";
    case ColumnErrorKind::RleDecode: return quoted + " during rle decoding";
    case ColumnErrorKind::InvalidStrategy: return "invalid strategy code " + quoted;
    case ColumnErrorKind::Io: return "\nio error: " + std::string(detail);
    case ColumnErrorKind::Overflow: return "overflow error";
    // Leaves the switch for the final return, which also catches a value outside the enumerators.
    case ColumnErrorKind::Unknown: break;
  }
  return "unknown data store error";
}

}  // namespace kelm
