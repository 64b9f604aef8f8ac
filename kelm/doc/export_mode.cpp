#include "kelm/doc/export_mode.hpp"

namespace kelm {

KelmEncodeError encode_error_from_engine_error(const KelmError& error) {
  switch (error.kind()) {
    case KelmErrorKind::DecodeError: return KelmEncodeError::decode_error(error.text());
    case KelmErrorKind::NotFoundError: return KelmEncodeError::frontiers_not_found(error.text());
    case KelmErrorKind::Unknown: return KelmEncodeError::internal_error(error.text());
    case KelmErrorKind::FrontiersNotFound: return KelmEncodeError::frontiers_not_found(to_string(error.id()));
    default: return KelmEncodeError::internal_error(error.to_string());
  }
}

}  // namespace kelm
