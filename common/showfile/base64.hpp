// Standard base64 (alphabet A-Z a-z 0-9 + /, "=" padding) for the PDF inside a show file.
//
// Decoding is strict: the length must be a multiple of four, padding only at the end, no
// whitespace, and the unused bits of the last character must be zero; a fault is described
// ("Invalid symbol 10, offset 4.", "Invalid input length.", "Invalid last symbol 66, offset
// 3.", "Invalid padding.").
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace wrenfold {

std::string base64_encode(std::string_view bytes);
base::Result<std::string, std::string> base64_decode(std::string_view text);

}  // namespace wrenfold
