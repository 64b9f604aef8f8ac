// Standard base64 (alphabet A-Z a-z 0-9 + /, "=" padding) for the PDF inside a show file.
//
// Decoding is strict: the length must be a multiple of four, padding only at the end, no
// whitespace, and the unused bits of the last character must be zero; a fault is described
// ("Invalid symbol 10, offset 4.", "Invalid last symbol 66, offset 3.", "Invalid padding.",
// "Invalid input length. 6 characters, not a multiple of 4; the last block, from offset 4, has
// 2 of 4 characters." or, when a character outside the alphabet comes first, "... ; the first
// character outside the alphabet is symbol 10 at offset 4.").
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace wrenfold {

std::string base64_encode(std::string_view bytes);
std::string base64_encode(std::span<const std::uint8_t> bytes);
// The same text handed to `sink` in pieces of at most 256 KiB.
void base64_encode_pieces(std::string_view bytes, const std::function<void(std::string_view)>& sink);
base::Result<std::string, std::string> base64_decode(std::string_view text);

}  // namespace wrenfold
