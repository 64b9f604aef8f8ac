// Walking UTF-8 text scalar by scalar.
//
//   scalar_count("Ω1")          -> 2
//   first_scalars("Überlänge", 6) -> "Überlä"   (never cut inside a scalar)
//
// Text from the JSON reader is valid UTF-8; other text is handled without failing: each byte
// that starts no valid sequence counts as one scalar (U+FFFD) and is kept as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wrenfold::unicode {

struct DecodedScalar {
  char32_t scalar = 0;     // U+FFFD for an invalid byte
  std::size_t length = 0;  // bytes taken from the text (1 for an invalid byte)
  bool valid = false;
};

// Decodes the scalar that starts at byte `at` (which must be inside the text).
DecodedScalar decode_scalar(std::string_view text, std::size_t at);
void append_utf8(std::string& out, char32_t scalar);

bool is_valid_utf8(std::string_view text);
// Valid UTF-8, every invalid sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);
std::size_t scalar_count(std::string_view text);
// The text up to and excluding its (count + 1)th scalar; the whole text when it is shorter.
std::string_view first_scalars(std::string_view text, std::size_t count);

}  // namespace wrenfold::unicode
