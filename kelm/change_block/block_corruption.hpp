// The error every block reader reports for bytes that decode to something no writer makes.
#pragma once

#include "kelm/core/kelm_error.hpp"

namespace kelm {

inline KelmError block_corruption() { return KelmError::decode_data_corruption_error(); }

}  // namespace kelm
