/*
 * Decodes and encodes UTF-8 one scalar at a time, with counting, cutting, checking and repairing
 * built on the same decoder. Each walk starts at byte 0 and adds the decoded length. That length
 * is at least 1 even for an invalid byte, which is what makes the loops end. Callers must read
 * `valid` to tell a bad byte from a real U+FFFD in the text, since both carry the same scalar.
 */
#include "common/unicode/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace wrenfold::unicode {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

DecodedScalar decode_scalar(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const DecodedScalar invalid{0xFFFD, 1, false};
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length;
  char32_t scalar;
  // The smallest scalar that needs this length; a lower result means an overlong form, such as C0
  // 80 for 0.
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, scalar = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, scalar = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, scalar = lead & 0x07, minimum = 0x10000;
  } else {
    return invalid;
  }
  // Tested before the loop, so a sequence cut off at the end of the text is never read past it.
  if (text.size() - at < length) return invalid;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (!is_continuation(byte)) return invalid;
    // Six bits join per byte: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    scalar = (scalar << 6) | (byte & 0x3F);
  }
  // Overlong forms, surrogates and values beyond U+10FFFF are not scalars.
  if (scalar < minimum || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) {
    return invalid;
  }
  return {scalar, length, true};
}

// The scalar is not checked here, so a surrogate would be written as three bytes that
// decode_scalar refuses.
void append_utf8(std::string& out, char32_t scalar) {
  if (scalar < 0x80) {
    out += static_cast<char>(scalar);
  } else if (scalar < 0x800) {
    out += static_cast<char>(0xC0 | (scalar >> 6));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  } else if (scalar < 0x10000) {
    out += static_cast<char>(0xE0 | (scalar >> 12));
    out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (scalar >> 18));
    out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  }
}

std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += decode_scalar(text, at).length) ++count;
  return count;
}

std::string_view first_scalars(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) {
    at += decode_scalar(text, at).length;
  }
  // The view points into the caller's bytes and lives no longer than they do.
  return text.substr(0, at);
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    auto scalar = decode_scalar(text, at);
    if (!scalar.valid) return false;
    at += scalar.length;
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    // Replies carry long JSON texts: take runs of ASCII whole.
    std::size_t run = i;
    for (std::uint64_t word; run + 8 <= bytes.size(); run += 8) {
      std::memcpy(&word, bytes.data() + run, 8);
      // The mask holds the top bit of all eight bytes, so the test works in either byte order. The
      // byte loop below then finds the exact end of the run, also in a tail shorter than eight
      // bytes.
      if (word & 0x8080808080808080ULL) break;
    }
    while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
    if (run != i) {
      out.append(bytes.substr(i, run - i));
      i = run;
      continue;
    }
    const auto d = decode_scalar(bytes, i);
    if (d.valid) {
      out.append(bytes.substr(i, d.length));
    } else {
      // One replacement per refused byte: a lone E2 82 gives two U+FFFD, and the output can grow
      // past the reserved size.
      append_utf8(out, 0xFFFD);
    }
    i += d.length;
  }
  return out;
}

}  // namespace wrenfold::unicode
